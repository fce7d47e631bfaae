// Analysis filters of the least asymmetric orthogonal wavelets (I. Daubechies, Ten Lectures on
// Wavelets, chapter 8). Each synthesis filter is its analysis filter reversed.
#pragma once

#include <array>
#include <cstddef>

namespace fpdcalib::grid {

/// The high-pass filter that makes an orthogonal pair with `lowPass`.
template <size_t Taps>
constexpr std::array<double, Taps> QuadratureMirror(const std::array<double, Taps>& lowPass) {
  std::array<double, Taps> highPass{};
  // Reversal with alternating signs turns a, b, c, d into -d, c, -b, a. The products with the
  // low-pass filter then cancel in pairs: -ad + bc - cb + da = 0. This takes an even number of
  // taps, so that k and Taps - 1 - k differ in parity.
  for (size_t k = 0; k < Taps; ++k) highPass[k] = (k % 2 == 0 ? -1 : 1) * lowPass[Taps - 1 - k];
  return highPass;
}

// The order matters, since the reversed list is the synthesis filter. The taps add up to the
// square root of 2, about 1.41421.
inline constexpr std::array<double, 10> kSym5LowPass = {
    2.7333068345077982e-02, 2.9519490925774643e-02,  -3.9134249302383094e-02,
    1.9939753397739360e-01, 7.2340769040242059e-01,  6.3397896345821192e-01,
    1.6602105764522319e-02, -1.7532808990845047e-01, -2.1101834024758855e-02,
    1.9538882735286728e-02,
};
// Derived at compile time, so a change to the low-pass taps carries over.
inline constexpr auto kSym5HighPass = QuadratureMirror(kSym5LowPass);

// With 40 taps CWaveletBand puts 38 samples before a line, against 8 for the shorter filter, and
// makes 519 coefficients from 1000 samples instead of 504.
inline constexpr std::array<double, 40> kSym20LowPass = {
    3.6955374748352210e-07,  -1.9015675890554106e-07, -7.9193614119769990e-06,
    3.0256660627369661e-06,  7.9929678357724810e-05,  -1.9284123006452040e-05,
    -4.9473109156726548e-04, 7.2159911880740349e-05,  2.0889947081901982e-03,
    -3.0526283179572810e-04, -6.6065857990888609e-03, 1.4230873594621453e-03,
    1.7004049023390339e-02,  -3.3138573836233591e-03, -3.1629437144957966e-02,
    8.1232283560096815e-03,  2.5579349509413946e-02,  -7.8994344928398158e-02,
    -2.9819368880333728e-02, 4.0583144434845059e-01,  7.5116272842273002e-01,
    4.7199147510148703e-01,  -5.1088342921067398e-02, -1.6057829841525254e-01,
    3.6250951653933078e-02,  8.8919668028199561e-02,  -6.8437019650692274e-03,
    -3.5373336756604236e-02, 1.9385970672402002e-03,  1.2157040948785737e-02,
    -6.1112638579920880e-04, -3.4716478028440734e-03, 1.2544091723067259e-04,
    7.4761085978205719e-04,  -2.6615550335516086e-05, -1.1739133516291466e-04,
    4.5254222091516362e-06,  1.2287252777961200e-05,  -3.2567026420174407e-07,
    -6.3291290447763946e-07,
};
inline constexpr auto kSym20HighPass = QuadratureMirror(kSym20LowPass);

}  // namespace fpdcalib::grid
