// Sixteen pixels at a time, in unsigned 16-bit words. A mask is -1 where its condition holds.
//
// The gain kernels work in integers at every bit depth. That equals the double precision that
// defines the 16-bit result: with a divisor below 2^16, a quotient either is a multiple of one half
// or misses every such multiple by 2^-17, far more than a double is rounded by.
#include "correction/kernels/pixel_kernels_avx2.h"

#include <immintrin.h>

#include <cassert>

namespace fpdcalib::avx2 {
namespace {

using Words = __m256i;
constexpr size_t kWidth = 16;

constexpr size_t WholeVectors(size_t count) { return count - count % kWidth; }

FPDCALIB_AVX2 inline Words All(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }

FPDCALIB_AVX2 inline Words Load(ConstPixelSpan pixels, size_t i) {
  assert(i + kWidth <= pixels.size());
  return _mm256_loadu_si256(reinterpret_cast<const Words*>(pixels.data() + i));
}

/// Stores `values`, limited to `max`.
FPDCALIB_AVX2 inline void Store(PixelSpan pixels, size_t i, Words values, uint16_t max) {
  _mm256_storeu_si256(reinterpret_cast<Words*>(pixels.data() + i),
                      _mm256_min_epu16(values, All(max)));
}

FPDCALIB_AVX2 inline Words AtLeast(Words a, Words b) {
  return _mm256_cmpeq_epi16(_mm256_max_epu16(a, b), a);
}

FPDCALIB_AVX2 inline Words Select(Words mask, Words yes, Words no) {
  return _mm256_blendv_epi8(no, yes, mask);
}

/// Half of the words as 32-bit numbers, in the order that _mm256_packus_epi32 takes them back in.
template <int kHalf>
FPDCALIB_AVX2 inline __m256i Widen(Words words, Words highWords = _mm256_setzero_si256()) {
  return kHalf == 0 ? _mm256_unpacklo_epi16(words, highWords)
                    : _mm256_unpackhi_epi16(words, highWords);
}

template <int kHalf>
FPDCALIB_AVX2 inline __m256i ShiftToBase(Words src, Words offset, Words extra, Words base) {
  const __m256i signedExtra = Widen<kHalf>(extra, _mm256_srai_epi16(extra, 15));
  return _mm256_sub_epi32(_mm256_add_epi32(Widen<kHalf>(src), Widen<kHalf>(base)),
                          _mm256_add_epi32(Widen<kHalf>(offset), signedExtra));
}

/// a * b / divisor, rounded down or up. Single precision is off by less than 0.02 here.
template <int kHalf>
FPDCALIB_AVX2 inline __m256i EstimateQuotient(Words a, Words b, Words divisor) {
  const __m256 product =
      _mm256_mul_ps(_mm256_cvtepi32_ps(Widen<kHalf>(a)), _mm256_cvtepi32_ps(Widen<kHalf>(b)));
  const __m256 quotient = _mm256_div_ps(product, _mm256_cvtepi32_ps(Widen<kHalf>(divisor)));
  const __m256 limited = _mm256_min_ps(quotient, _mm256_set1_ps(UINT16_MAX));
  return _mm256_cvttps_epi32(_mm256_add_ps(limited, _mm256_set1_ps(0.5F)));
}

struct Division {
  Words quotient;
  Words remainder;
};

/// a * b / divisor, exactly. A larger quotient becomes 65535, with any remainder.
FPDCALIB_AVX2 inline Division MultiplyAndDivide(Words a, Words b, Words divisor) {
  const Words estimate =
      _mm256_packus_epi32(EstimateQuotient<0>(a, b, divisor), EstimateQuotient<1>(a, b, divisor));
  // a * b - estimate * divisor, in two words. The estimate was rounded up if the high word, after
  // the borrow, is -1.
  const Words product = _mm256_mullo_epi16(a, b);
  const Words reached = _mm256_mullo_epi16(estimate, divisor);
  const Words high =
      _mm256_sub_epi16(_mm256_mulhi_epu16(a, b), _mm256_mulhi_epu16(estimate, divisor));
  const Words roundedUp = _mm256_cmpeq_epi16(high, AtLeast(product, reached));
  const Words rest = _mm256_sub_epi16(product, reached);
  return {_mm256_add_epi16(estimate, roundedUp),
          _mm256_add_epi16(rest, _mm256_and_si256(roundedUp, divisor))};
}

/// A signed difference needs 17 bits.
struct Difference {
  Words size;
  Words notNegative;
};

FPDCALIB_AVX2 inline Difference Subtract(Words a, Words b) {
  return {_mm256_sub_epi16(_mm256_max_epu16(a, b), _mm256_min_epu16(a, b)), AtLeast(a, b)};
}

struct Point {
  Words gain;
  Words target;
};

FPDCALIB_AVX2 inline Point LoadPoint(const GainPoints& points, size_t point, size_t i) {
  return {Load(points.Plane(point), i), All(points.targets[point])};
}

FPDCALIB_AVX2 inline Point Select(Words mask, const Point& yes, const Point& no) {
  return {Select(mask, yes.gain, no.gain), Select(mask, yes.target, no.target)};
}

/// `value` is a sum with a truncated quotient. At 16 bits the sum is truncated instead, except that
/// it rounds up from 65534.5 on.
FPDCALIB_AVX2 inline Words RoundAs16Bit(Words value, Words upward, Words remainder, Words divisor) {
  const Words excess = _mm256_andnot_si256(upward, _mm256_min_epu16(remainder, All(1)));
  const Words floor = _mm256_subs_epu16(value, excess);
  const Words nearlyFull = _mm256_cmpeq_epi16(floor, All(UINT16_MAX - 1));
  if (_mm256_movemask_epi8(nearlyFull) == 0) return floor;

  const Words fraction =
      Select(_mm256_cmpeq_epi16(excess, All(0)), remainder, _mm256_sub_epi16(divisor, remainder));
  const Words fromHalfOn = AtLeast(fraction, _mm256_sub_epi16(divisor, fraction));
  return _mm256_or_si256(floor, _mm256_and_si256(nearlyFull, fromHalfOn));
}

/// The height of the line through `low` and `high`, `distance` to the right of `low`.
FPDCALIB_AVX2 inline Words Interpolate(const Difference& distance, const Point& low,
                                       const Point& high, Levels levels) {
  const Difference rise = Subtract(high.target, low.target);
  const Difference run = Subtract(high.gain, low.gain);
  const Words upward =
      _mm256_xor_si256(_mm256_xor_si256(distance.notNegative, run.notNegative), rise.notNegative);
  // Never 0, for the host may run with floating-point traps on.
  const Words divisor = _mm256_max_epu16(run.size, All(1));
  const Division step = MultiplyAndDivide(distance.size, rise.size, divisor);
  Words value = Select(upward, _mm256_adds_epu16(low.target, step.quotient),
                       _mm256_subs_epu16(low.target, step.quotient));
  if (levels.Is16Bit()) value = RoundAs16Bit(value, upward, step.remainder, divisor);
  return Select(_mm256_cmpeq_epi16(high.gain, low.gain), All(levels.base), value);
}

}  // namespace

FPDCALIB_AVX2 size_t SubtractOffset(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                                    ConstPixelSpan extra, Levels levels) {
  const Words base = All(levels.base);
  const size_t end = WholeVectors(dst.size());
  for (size_t i = 0; i < end; i += kWidth) {
    const Words light = Load(src, i);
    const Words dark = Load(offset, i);
    const Words term = extra.empty() ? All(0) : Load(extra, i);
    const Words value = _mm256_packus_epi32(ShiftToBase<0>(light, dark, term, base),
                                            ShiftToBase<1>(light, dark, term, base));
    Store(dst, i, value, levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ApplyGain(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                               ConstPixelSpan gain, uint16_t target, Levels levels) {
  const Words base = All(levels.base);
  const size_t end = WholeVectors(dst.size());
  for (size_t i = 0; i < end; i += kWidth) {
    const Difference signal = Subtract(Load(src, i), offset.empty() ? base : Load(offset, i));
    const Point point{Load(gain, i), All(target)};
    Store(dst, i, Interpolate(signal, {base, base}, point, levels), levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ApplyMultiPointGain(PixelSpan image, const GainPoints& points,
                                         SegmentSearch search, Levels levels) {
  const bool byTarget = search == SegmentSearch::ByTarget;
  const Point origin{All(levels.base), All(levels.base)};
  const size_t end = WholeVectors(image.size());
  for (size_t i = 0; i < end; i += kWidth) {
    const Words value = Load(image, i);
    Point low = origin;
    Point high = LoadPoint(points, 0, i);
    // A pixel that has found its segment keeps `high`, and so finds it again in every later round.
    for (size_t p = 1; p < points.Count(); ++p) {
      const Words found = AtLeast(byTarget ? high.target : high.gain, value);
      if (_mm256_movemask_epi8(found) == -1) break;
      low = Select(found, low, high);
      high = Select(found, high, LoadPoint(points, p, i));
    }
    if (byTarget) low = Select(AtLeast(high.target, value), low, origin);
    Store(image, i, Interpolate(Subtract(value, low.gain), low, high, levels), levels.max);
  }
  return end;
}

FPDCALIB_AVX2 size_t ClipPixels(PixelSpan dst, ConstPixelSpan src, uint16_t ceiling) {
  const size_t end = WholeVectors(dst.size());
  for (size_t i = 0; i < end; i += kWidth) Store(dst, i, Load(src, i), ceiling);
  return end;
}

}  // namespace fpdcalib::avx2
