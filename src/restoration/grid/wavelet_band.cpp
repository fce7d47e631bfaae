// With the even and the odd samples of a line kept apart, analysis and synthesis are both weighted
// sums of contiguous runs, and one kernel serves them.
#include "restoration/grid/wavelet_band.h"

#include <immintrin.h>

#include "platform/processor.h"
#include "restoration/grid/lines.h"

namespace fpdcalib::grid {
namespace {

using Terms = std::span<const CWaveletBand::Term>;

/// Computes sums[first] and those after it.
void WeightedSumsScalar(Terms terms, size_t first, std::span<double> sums) {
  std::ranges::fill(sums.subspan(first), 0.0);
  for (const auto [weight, values] : terms) {
    for (size_t i = first; i < sums.size(); ++i) sums[i] += weight * values[i];
  }
}

/// Computes whole blocks of sums, each held in registers over all terms. Returns how many sums.
FPDCALIB_AVX2 size_t WeightedSumsAvx2(Terms terms, std::span<double> sums) {
  constexpr size_t kLanes = 4;
  constexpr size_t kVectors = 8;
  size_t i = 0;
  for (; i + kVectors * kLanes <= sums.size(); i += kVectors * kLanes) {
    __m256d block[kVectors];
    for (__m256d& sum : block) sum = _mm256_setzero_pd();
    for (const auto [weight, values] : terms) {
      for (size_t v = 0; v < kVectors; ++v) {
        const __m256d run = _mm256_loadu_pd(values + i + v * kLanes);
        block[v] = _mm256_add_pd(block[v], _mm256_mul_pd(_mm256_set1_pd(weight), run));
      }
    }
    for (size_t v = 0; v < kVectors; ++v) _mm256_storeu_pd(&sums[i + v * kLanes], block[v]);
  }
  return i;
}

/// sums[i] is the sum of weight * values[i] over the terms, in their order.
void WeightedSums(Terms terms, std::span<double> sums) {
  WeightedSumsScalar(terms, HasAvx2() ? WeightedSumsAvx2(terms, sums) : 0, sums);
}

}  // namespace

CWaveletBand::CWaveletBand(std::span<const double> filter, int length)
    : filter_(filter),
      coefficients_((length + filter.size() - 1) / 2),
      extended_(2 * coefficients_.size() + filter.size() - 2),
      phases_({static_cast<int>(extended_.size() / 2), 2}),
      terms_(filter.size()) {}

template <class Sample>
std::span<const double> CWaveletBand::Analyse(std::span<const Sample> line) {
  const int taps = static_cast<int>(filter_.size());
  ExtendLine(line, taps - 2, EdgeRule::MirrorWithEnd, std::span(extended_));
  const std::span<double> even = phases_.Row(0);
  const std::span<double> odd = phases_.Row(1);
  for (size_t i = 0; i < even.size(); ++i) {
    even[i] = extended_[2 * i];
    odd[i] = extended_[2 * i + 1];
  }
  for (int k = 0; k < taps; ++k) {
    const int position = taps - 1 - k;  // Of x[1 - k] in the extended line.
    terms_[k] = {filter_[k], &phases_(position % 2, position / 2)};
  }
  WeightedSums(terms_, coefficients_);
  return coefficients_;
}

template std::span<const double> CWaveletBand::Analyse(std::span<const uint16_t>);
template std::span<const double> CWaveletBand::Analyse(std::span<const double>);

void CWaveletBand::Synthesise(std::span<const double> coefficients, std::span<double> line) {
  const std::span<double> even = phases_.Row(0).first((line.size() + 1) / 2);
  const std::span<double> odd = phases_.Row(1).first(line.size() / 2);
  SynthesisePhase(0, coefficients.data(), 1, even);
  SynthesisePhase(1, coefficients.data(), 1, odd);
  for (size_t i = 0; i < odd.size(); ++i) {
    line[2 * i] = even[i];
    line[2 * i + 1] = odd[i];
  }
  if (line.size() % 2 != 0) line.back() = even.back();
}

void CWaveletBand::SynthesiseAcross(ImageView<const double> coefficients, int position,
                                    std::span<double> samples) {
  SynthesisePhase(position % 2, &coefficients(position / 2, 0), coefficients.Stride(), samples);
}

void CWaveletBand::SynthesisePhase(int parity, const double* first, ptrdiff_t step,
                                   std::span<double> samples) {
  const int count = static_cast<int>(filter_.size()) / 2;
  for (int t = 0; t < count; ++t) terms_[t] = {filter_[2 * t + 1 - parity], first + t * step};
  WeightedSums(std::span(terms_).first(count), samples);
}

}  // namespace fpdcalib::grid
