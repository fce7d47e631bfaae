// Eight pixels at a time, widened to 32 bits.
//
// The gain kernels divide in double precision at every bit depth. That also gives the integer
// quotient of the lower depths exactly: the product is below 2^32, so the rounding error of the
// division is far smaller than the 2^-16 by which a quotient that is no integer misses one.
#include "correction/kernels/pixel_kernels_avx2.h"

#include <immintrin.h>

#include <cassert>

namespace fpdcalib::avx2 {
namespace {

constexpr size_t kWidth = 8;

constexpr size_t WholeVectors(size_t count, size_t width = kWidth) { return count - count % width; }

FPDCALIB_AVX2 inline __m128i LoadWords(ConstPixelSpan pixels, size_t i) {
  assert(i + kWidth <= pixels.size());
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + i));
}

FPDCALIB_AVX2 inline __m256i Load(ConstPixelSpan pixels, size_t i) {
  return _mm256_cvtepu16_epi32(LoadWords(pixels, i));
}

/// Stores `values` limited to 0..`max`.
FPDCALIB_AVX2 inline void Store(PixelSpan pixels, size_t i, __m256i values, uint16_t max) {
  const __m128i words =
      _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels.data() + i),
                   _mm_min_epu16(words, _mm_set1_epi16(static_cast<int16_t>(max))));
}

struct Point {
  __m256i gain;
  __m256i target;
};

FPDCALIB_AVX2 inline Point LoadPoint(const GainPoints& points, size_t point, size_t i) {
  return {Load(points.Plane(point), i), _mm256_set1_epi32(points.targets[point])};
}

/// `yes` where `mask` is set, else `no`.
FPDCALIB_AVX2 inline Point Select(__m256i mask, const Point& yes, const Point& no) {
  return {_mm256_blendv_epi8(no.gain, yes.gain, mask),
          _mm256_blendv_epi8(no.target, yes.target, mask)};
}

template <int kHalf>
FPDCALIB_AVX2 inline __m256d ToDouble(__m256i values) {
  return _mm256_cvtepi32_pd(_mm256_extracti128_si256(values, kHalf));
}

/// distance * rise / run + start for the lower or upper four pixels. Whatever lies above full scale
/// comes back as 65535, and whatever lies below 0 as some negative number.
template <int kHalf>
FPDCALIB_AVX2 inline __m128i InterpolateHalf(__m256i distance, __m256i rise, __m256i run,
                                             __m256i start, bool is16Bit) {
  const __m256d product = _mm256_mul_pd(ToDouble<kHalf>(distance), ToDouble<kHalf>(rise));
  __m256d quotient = _mm256_div_pd(product, ToDouble<kHalf>(run));
  if (!is16Bit) quotient = _mm256_round_pd(quotient, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d value = _mm256_add_pd(quotient, ToDouble<kHalf>(start));
  const __m256d full = _mm256_cmp_pd(value, _mm256_set1_pd(kRoundsToFullScale), _CMP_GE_OQ);
  return _mm256_cvttpd_epi32(_mm256_blendv_pd(_mm256_max_pd(value, _mm256_setzero_pd()),
                                              _mm256_set1_pd(UINT16_MAX), full));
}

/// The height of the line through `low` and `high`, `distance` to the right of `low`.
FPDCALIB_AVX2 inline __m256i Interpolate(__m256i distance, const Point& low, const Point& high,
                                         Levels levels) {
  const __m256i rise = _mm256_sub_epi32(high.target, low.target);
  const __m256i vertical = _mm256_cmpeq_epi32(high.gain, low.gain);
  // Never 0, for the host may run with floating-point traps on.
  const __m256i run = _mm256_or_si256(_mm256_sub_epi32(high.gain, low.gain), vertical);
  const __m256i value =
      _mm256_set_m128i(InterpolateHalf<1>(distance, rise, run, low.target, levels.Is16Bit()),
                       InterpolateHalf<0>(distance, rise, run, low.target, levels.Is16Bit()));
  return _mm256_blendv_epi8(value, _mm256_set1_epi32(levels.base), vertical);
}

}  // namespace

FPDCALIB_AVX2 size_t SubtractOffset(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                                    ConstPixelSpan extra, Levels levels) {
  const __m256i base = _mm256_set1_epi32(levels.base);
  const size_t end = WholeVectors(dst.size());
  for (size_t i = 0; i < end; i += kWidth) {
    __m256i value = _mm256_add_epi32(_mm256_sub_epi32(Load(src, i), Load(offset, i)), base);
    if (!extra.empty()) value = _mm256_sub_epi32(value, _mm256_cvtepi16_epi32(LoadWords(extra, i)));
    Store(dst, i, value, levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ApplyGain(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                               ConstPixelSpan gain, uint16_t target, Levels levels) {
  const __m256i base = _mm256_set1_epi32(levels.base);
  const Point origin{base, base};
  const size_t end = WholeVectors(dst.size());
  for (size_t i = 0; i < end; i += kWidth) {
    const __m256i signal = _mm256_sub_epi32(Load(src, i), offset.empty() ? base : Load(offset, i));
    const Point point{Load(gain, i), _mm256_set1_epi32(target)};
    Store(dst, i, Interpolate(signal, origin, point, levels), levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ApplyMultiPointGain(PixelSpan image, const GainPoints& points,
                                         SegmentSearch search, Levels levels) {
  const bool byTarget = search == SegmentSearch::ByTarget;
  const __m256i base = _mm256_set1_epi32(levels.base);
  const Point origin{base, base};
  const size_t end = WholeVectors(image.size());
  for (size_t i = 0; i < end; i += kWidth) {
    const __m256i value = Load(image, i);
    Point low = origin;
    Point high = LoadPoint(points, 0, i);
    // A pixel that has found its segment keeps `high`, and so never compares as beyond it again.
    for (size_t p = 1; p < points.Count(); ++p) {
      const __m256i beyond = _mm256_cmpgt_epi32(value, byTarget ? high.target : high.gain);
      if (_mm256_testz_si256(beyond, beyond) != 0) break;
      low = Select(beyond, high, low);
      high = Select(beyond, LoadPoint(points, p, i), high);
    }
    if (byTarget) low = Select(_mm256_cmpgt_epi32(value, high.target), origin, low);
    Store(image, i, Interpolate(_mm256_sub_epi32(value, low.gain), low, high, levels), levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ClipPixels(PixelSpan dst, ConstPixelSpan src, uint16_t ceiling) {
  assert(src.size() >= dst.size());
  constexpr size_t kWords = 16;
  const __m256i limit = _mm256_set1_epi16(static_cast<int16_t>(ceiling));
  const size_t end = WholeVectors(dst.size(), kWords);
  for (size_t i = 0; i < end; i += kWords) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src.data() + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst.data() + i), _mm256_min_epu16(words, limit));
  }
  return end;
}

}  // namespace fpdcalib::avx2
