#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"

namespace fpdcalib::grid {

/// One band of a single-level discrete wavelet transform, for lines of one length.
///
/// Coefficient j is the sum over k of filter[k] * x[2j + 1 - k], where the line x goes on mirrored,
/// end samples included. Synthesis takes the other band as zero, so the two bands of an orthogonal
/// pair add up to the line.
class CWaveletBand {
 public:
  /// `filter` is an analysis filter with an even number of taps, and must outlive the band.
  CWaveletBand(std::span<const double> filter, int length);

  int CoefficientCount() const { return static_cast<int>(coefficients_.size()); }

  /// The coefficients of `line`, valid until the next analysis. `Sample` is uint16_t or double.
  template <class Sample>
  std::span<const double> Analyse(std::span<const Sample> line);

  /// The part of the line that `coefficients` stand for.
  void Synthesise(std::span<const double> coefficients, std::span<double> line);

  /// Sample `position` of many lines at once. Row j of `coefficients` holds coefficient j of each.
  void SynthesiseAcross(ImageView<const double> coefficients, int position,
                        std::span<double> samples);

  /// A weight and the first of the values that it multiplies.
  struct Term {
    double weight;
    const double* values;
  };

 private:
  /// Synthesis of an even or an odd sample from the coefficients first[0], first[step], ...
  void SynthesisePhase(int parity, const double* first, ptrdiff_t step, std::span<double> samples);

  std::span<const double> filter_;
  std::vector<double> coefficients_;
  std::vector<double> extended_;
  Image<double> phases_;  ///< The even samples of a line in row 0, the odd ones in row 1.
  std::vector<Term> terms_;
};

}  // namespace fpdcalib::grid
