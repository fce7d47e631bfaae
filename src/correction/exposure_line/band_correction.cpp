/*
 * Brightens the rows behind the exposure line in each whole read-out band. The three public
 * functions turn the line position into a gain for even and odd columns, held in a RowScaling, and
 * hand it to ScaleInEveryBand. That visits the same row of each band and calls ScaleRow, which
 * does groups of eight pixels with AVX2 where available and the rest one by one. The positions are
 * checked first, so a rejected call changes no pixel.
 */
#include "correction/exposure_line/band_correction.h"

#include <immintrin.h>

#include <array>
#include <span>

#include "base/saturate.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

constexpr float kSingleRowGain = 1.001F;

/// Maps v to (v - base) x gain + base, rounded and limited to 0..ceiling, with a gain and a
/// ceiling for the even columns and for the odd ones. The defaults change nothing.
struct RowScaling {
  std::array<float, 2> gains{1, 1};
  std::array<uint16_t, 2> ceilings{UINT16_MAX, UINT16_MAX};
  float base = 0;

  // A parity that is never set keeps gain 1, so its pixels come out as they went in.
  void Set(int parity, float gain, uint16_t ceiling) {
    gains[parity] = gain;
    ceilings[parity] = ceiling;
  }
};

FPDCALIB_AVX2 __m256 Alternate(float even, float odd) {
  return _mm256_setr_ps(even, odd, even, odd, even, odd, even, odd);
}

/// Returns the number of pixels done.
FPDCALIB_AVX2 size_t ScaleRowAvx2(std::span<uint16_t> row, const RowScaling& scaling) {
  // Each group of eight starts at an even column, so the even settings stay in the even places.
  const __m256 gain = Alternate(scaling.gains[0], scaling.gains[1]);
  const __m256 ceiling = Alternate(scaling.ceilings[0], scaling.ceilings[1]);
  const __m256 base = _mm256_set1_ps(scaling.base);
  size_t x = 0;
  for (; x + 8 <= row.size(); x += 8) {
    auto* pixels = reinterpret_cast<__m128i*>(&row[x]);
    __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(pixels)));
    v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(v, base), gain), base);
    v = _mm256_add_ps(v, _mm256_set1_ps(0.5F));
    // NaN passes the minimum and then converts to a negative number, which packs to 0.
    const __m256i result = _mm256_cvttps_epi32(_mm256_min_ps(ceiling, v));
    // Packing the two halves as 128-bit registers keeps the pixels in order; a 256-bit pack would
    // interleave them. It also turns negative results into 0.
    _mm_storeu_si128(pixels, _mm_packus_epi32(_mm256_castsi256_si128(result),
                                              _mm256_extracti128_si256(result, 1)));
  }
  return x;
}

void ScaleRow(std::span<uint16_t> row, const RowScaling& scaling) {
  for (size_t x = HasAvx2() ? ScaleRowAvx2(row, scaling) : 0; x < row.size(); ++x) {
    const float scaled = (row[x] - scaling.base) * scaling.gains[x % 2] + scaling.base;
    row[x] = ClampPixel(scaled + 0.5F, scaling.ceilings[x % 2]);
  }
}

/// Scales the first `width` pixels of row `rowInBand` of every whole band.
void ScaleInEveryBand(FrameView frame, int period, int rowInBand, int width,
                      const RowScaling& scaling) {
  // A band cut off by the bottom edge is left alone: with 1000 rows and a period of 300, bands
  // start at 0, 300 and 600, and rows 900 to 999 stay.
  for (int top = 0; top + period <= frame.Height(); top += period) {
    ScaleRow(frame.Row(top + rowInBand).first(width), scaling);
  }
}

}  // namespace

bool CorrectExpLineBands(FrameView frame, int16_t startRow, int16_t period, float factor,
                         uint16_t fullScale, uint16_t base) {
  // A `startRow` equal to `period` is valid and scales nothing. A period below 1 would keep the
  // loop over the bands from advancing.
  if (startRow < 0 || startRow > period || period < 1) return false;
  const RowScaling scaling{
      {1 + factor, 1 + factor}, {fullScale, fullScale}, static_cast<float>(base)};
  for (int row = startRow; row < period; ++row) {
    ScaleInEveryBand(frame, period, row, frame.Width(), scaling);
  }
  return true;
}

bool CorrectExpLineSingleRow(FrameView frame, uint16_t period, uint16_t position,
                             uint16_t fullScale) {
  if (position >= 2 * period) return false;
  RowScaling scaling;
  // Position 7 gives row 3 and parity 0, position 6 the same row and parity 1.
  scaling.Set(1 - position % 2, kSingleRowGain, fullScale);
  ScaleInEveryBand(frame, period, position / 2, frame.Width(), scaling);
  return true;
}

bool CorrectExpLineInterleaved(FrameView frame, uint16_t period, uint16_t position,
                               uint16_t fullScale, float factor) {
  if (position >= 2 * period) return false;
  // Position 6 starts at row 3, where half-row 7 alone lies behind the line; position 7 starts at
  // row 4 with both halves.
  for (int row = (position + 1) / 2; row < period; ++row) {
    RowScaling scaling;
    for (const int parity : {0, 1}) {
      const int halfRow = 2 * row + parity;
      // With period 100 and position 99, half-row 100 has t = 2 / 200 and gain 1 + 0.99 x
      // `factor`; the last one, 199, has t = 0.505 and gain 1 + 0.495 x `factor`.
      const float t = static_cast<float>(halfRow - position + 1) / static_cast<float>(2 * period);
      if (halfRow > position) scaling.Set(parity, (1 - t) * factor + 1, fullScale);
    }
    ScaleInEveryBand(frame, period, row, frame.Width() / 2 * 2, scaling);
  }
  return true;
}

}  // namespace fpdcalib
