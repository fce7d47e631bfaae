#include "correction/exposure_line/dark_drift.h"

#include <immintrin.h>

#include <algorithm>
#include <span>

#include "base/saturate.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

/// A pixel v with the dark value d becomes lift + v - d x coefficient.
struct Drift {
  double lift;
  double coefficient;
  uint16_t fullScale;
};

/// Raises every pixel to at least `floor` and returns the mean of the result.
double RaiseAndAverage(FrameView image, uint16_t floor) {
  uint64_t sum = 0;
  for (int y = 0; y < image.Height(); ++y) {
    // Enough for the longest row, and faster than 64 bits.
    uint32_t rowSum = 0;
    for (uint16_t& pixel : image.Row(y)) {
      pixel = std::max(pixel, floor);
      rowSum += pixel;
    }
    sum += rowSum;
  }
  return static_cast<double>(sum) / static_cast<double>(image.GetSize().Area());
}

FPDCALIB_AVX2 __m256d LoadFour(const uint16_t* pixels) {
  return _mm256_cvtepi32_pd(
      _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels))));
}

FPDCALIB_AVX2 __m128i CorrectFour(const uint16_t* pixels, const uint16_t* dark, Drift drift) {
  const __m256d lifted = _mm256_add_pd(_mm256_set1_pd(drift.lift), LoadFour(pixels));
  const __m256d scaledDark = _mm256_mul_pd(LoadFour(dark), _mm256_set1_pd(drift.coefficient));
  // NaN passes the minimum and then converts to a negative number, which packs to 0.
  return _mm256_cvttpd_epi32(
      _mm256_min_pd(_mm256_set1_pd(drift.fullScale), _mm256_sub_pd(lifted, scaledDark)));
}

/// Returns the number of pixels done.
FPDCALIB_AVX2 size_t CorrectRowAvx2(std::span<uint16_t> row, const uint16_t* dark,
                                    const uint8_t* saturated, Drift drift) {
  size_t x = 0;
  for (; x + 8 <= row.size(); x += 8) {
    auto* pixels = reinterpret_cast<__m128i*>(&row[x]);
    __m128i result = _mm_packus_epi32(CorrectFour(&row[x], dark + x, drift),
                                      CorrectFour(&row[x + 4], dark + x + 4, drift));
    if (saturated != nullptr) {
      const __m128i marks = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(saturated + x));
      const __m128i isFree = _mm_cmpeq_epi16(_mm_cvtepu8_epi16(marks), _mm_setzero_si128());
      result = _mm_blendv_epi8(_mm_loadu_si128(pixels), result, isFree);
    }
    _mm_storeu_si128(pixels, result);
  }
  return x;
}

/// `saturated` may be null.
void CorrectRow(std::span<uint16_t> row, const uint16_t* dark, const uint8_t* saturated,
                Drift drift) {
  for (size_t x = HasAvx2() ? CorrectRowAvx2(row, dark, saturated, drift) : 0; x < row.size();
       ++x) {
    if (saturated != nullptr && saturated[x] != 0) continue;
    row[x] = ClampPixel(drift.lift + row[x] - dark[x] * drift.coefficient, drift.fullScale);
  }
}

}  // namespace

void SubtractDarkDrift(FrameView image, FrameView dark, ConstMapView saturated, double coefficient,
                       uint16_t base, uint16_t fullScale) {
  if (image.Empty()) return;
  const Drift drift{RaiseAndAverage(dark, base) * coefficient, coefficient, fullScale};
  for (int y = 0; y < image.Height(); ++y) {
    CorrectRow(image.Row(y), dark.Row(y).data(),
               saturated.Empty() ? nullptr : saturated.Row(y).data(), drift);
  }
}

}  // namespace fpdcalib
