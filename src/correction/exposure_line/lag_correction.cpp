/*
 * Measures the brightness step at the exposure line per block of columns and adds a matching share
 * to the rows from the line down. EstimateLagBlockRatios compares rows above and below the line,
 * and its result is meant as the `blockRatios` of ApplyLagCorrection. The strength comes from the
 * timing: ComputeLagCount counts read-outs, and PositiveFactor turns the count into a factor by
 * the mode of the model. ComputeLagFactor gives the reciprocal of that same factor.
 */
#include "correction/exposure_line/lag_correction.h"

#include <immintrin.h>

#include <cassert>
#include <cmath>
#include <numeric>

#include "base/saturate.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

/// A row takes 2 x (`lineParam` + this) microseconds to read.
constexpr double kLineOverhead = 64.88;

/// The rows that are compared lie this far from the exposure line.
constexpr int kNearestRow = 5;
constexpr int kFarthestRow = 20;

using Block = std::span<uint16_t, kLagBlockWidth>;

std::optional<double> PositiveFactor(int rows, const LagModel& model) {
  const std::optional<int> count = ComputeLagCount(rows, model);
  if (!count) return std::nullopt;
  double factor = 0;
  if (model.mode == LagMode::Linear) factor = (2.0 - *count) * model.k + 1;
  // A count of 3 gives 1 - k in the linear mode and k in the power mode. A count of 1 takes the
  // exponent -2 instead of -1. Any other mode leaves 0, which yields no factor.
  if (model.mode == LagMode::Power) factor = std::pow(model.k, *count == 1 ? -2.0 : *count - 2.0);
  return factor > 0 ? std::optional(factor) : std::nullopt;
}

double BlockSum(ConstFrameView frame, int top, int bottom, int block) {
  // 32 bits suffice for the 16 rows of 128 pixels that are summed: 2048 x 65535 is about 134
  // million.
  uint32_t sum = 0;
  for (int y = top; y <= bottom; ++y) {
    const auto pixels = frame.Row(y).subspan(block * size_t{kLagBlockWidth}, kLagBlockWidth);
    sum = std::accumulate(pixels.begin(), pixels.end(), sum);
  }
  return sum;
}

void AddLag(Block block, double factor, double ratio) {
  for (uint16_t& pixel : block) {
    // The sum is formed in 64 bits because a lag at the 32-bit limit plus the pixel would
    // overflow.
    pixel = ClampPixel(int64_t{pixel} + SaturateCast<int32_t>(pixel * factor * ratio));
  }
}

FPDCALIB_AVX2 __m128i AddLagToFour(__m128i pixels, __m256d factor, __m256d ratio) {
  __m256d lag = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(pixels), factor), ratio);
  // NaN is unequal to itself, so the mask turns it into a lag of 0 and the pixel stays. It arises
  // from a ratio of 0 / 0, or from a pixel of 0 times an infinite ratio.
  lag = _mm256_and_pd(lag, _mm256_cmp_pd(lag, lag, _CMP_ORD_Q));
  // A lag far below 0 converts to the lowest integer, which serves as well.
  lag = _mm256_min_pd(lag, _mm256_set1_pd(UINT16_MAX));
  return _mm_add_epi32(pixels, _mm256_cvttpd_epi32(lag));
}

FPDCALIB_AVX2 void AddLagAvx2(Block block, double factor, double ratio) {
  const __m256d factors = _mm256_set1_pd(factor);
  const __m256d ratios = _mm256_set1_pd(ratio);
  const __m128i zero = _mm_setzero_si128();
  // The block width is a multiple of 8, so no pixels are left over.
  for (size_t x = 0; x < block.size(); x += 8) {
    auto* pixels = reinterpret_cast<__m128i*>(&block[x]);
    const __m128i v = _mm_loadu_si128(pixels);
    const __m128i low = AddLagToFour(_mm_unpacklo_epi16(v, zero), factors, ratios);
    const __m128i high = AddLagToFour(_mm_unpackhi_epi16(v, zero), factors, ratios);
    _mm_storeu_si128(pixels, _mm_packus_epi32(low, high));
  }
}

}  // namespace

std::optional<int> ComputeLagCount(int rows, const LagModel& model) {
  // With `lineParam` 35 and 1000 rows a read-out takes 99.88 x 2 x 1000 = 199760 microseconds; an
  // integration of 500 ms spans 2.5 of them, and the count is 3.
  const double readOutUs = (model.lineParam + kLineOverhead) * 2.0 * rows;
  if (readOutUs <= 0) return std::nullopt;
  const auto integrationUs = static_cast<int32_t>(model.integrationMs * 1000U);
  return SaturateCast<int>(std::ceil(integrationUs / readOutUs));
}

double ComputeLagFactor(int rows, const LagModel& model) {
  return 1 / PositiveFactor(rows, model).value_or(1);
}

std::vector<double> EstimateLagBlockRatios(ConstFrameView frame, int expLine) {
  if (expLine < kFarthestRow || expLine >= frame.Height() - kFarthestRow) return {};
  std::vector<double> ratios(frame.Width() / kLagBlockWidth);
  for (int block = 0; block < std::ssize(ratios); ++block) {
    // Both sums cover equally many pixels, so their quotient is that of the means.
    ratios[block] = BlockSum(frame, expLine - kFarthestRow, expLine - kNearestRow, block) /
                    BlockSum(frame, expLine + kNearestRow, expLine + kFarthestRow, block);
  }
  return ratios;
}

std::optional<double> ApplyLagCorrection(FrameView frame, int expLine,
                                         std::span<const double> blockRatios,
                                         const LagModel& model) {
  const std::optional<double> factor = PositiveFactor(frame.Height(), model);
  if (!factor || expLine < 0 || expLine >= frame.Height() - 1) return std::nullopt;
  const size_t blocks = frame.Width() / kLagBlockWidth;
  assert(blockRatios.size() >= blocks);
  const auto addLag = HasAvx2() ? AddLagAvx2 : AddLag;
  for (int y = expLine; y < frame.Height(); ++y) {
    for (size_t block = 0; block < blocks; ++block) {
      addLag(frame.Row(y).subspan(block * kLagBlockWidth).first<kLagBlockWidth>(), *factor,
             blockRatios[block]);
    }
  }
  return factor;
}

}  // namespace fpdcalib
