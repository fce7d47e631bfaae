// The loops in this file define the results. Where the processor allows, the vector form of a
// kernel does the leading pixels, and the loop only those that are left.
#include "correction/kernels/pixel_kernels.h"

#include "correction/kernels/pixel_kernels_avx2.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

/// A 16-bit gain result is truncated, except that it becomes full scale from here on.
constexpr double kRoundsToFullScale = UINT16_MAX - 0.5;

/// A pixel that reads `gain` becomes `target`.
struct Point {
  int gain;
  int target;
};

/// The height of the line through `low` and `high`, `distance` to the right of `low`.
uint16_t Interpolate(int distance, Point low, Point high, Levels levels) {
  const int run = high.gain - low.gain;
  // A gain equal to the lower point's leaves no slope, and the division would fail. In a later
  // segment this also gives the base, not the target of `low`.
  if (run == 0) return levels.base;
  // Both factors can reach 65535 in size, and their product would overflow 32 bits.
  const int64_t product = int64_t{distance} * (high.target - low.target);
  // The quotient is cut towards zero before the target is added, so a falling line rounds up: -5 /
  // 2 + 100 gives 98, while the 16-bit path cuts 97.5 to 97.
  if (!levels.Is16Bit()) return ClampPixel(product / run + low.target, levels.max);
  const double value = static_cast<double>(product) / run + low.target;
  return value >= kRoundsToFullScale ? levels.max : ClampPixel(value);
}

}  // namespace

void SubtractOffsetU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                       ConstPixelSpan extra, Levels levels) {
  const size_t done = HasAvx2() ? avx2::SubtractOffset(dst, src, offset, extra, levels) : 0;
  // With `dst` the same as `src`, starting at 0 would correct the vector pixels twice. Of 40
  // pixels, 32 are done and 8 are left.
  for (size_t i = done; i < dst.size(); ++i) {
    const int term = extra.empty() ? 0 : static_cast<int16_t>(extra[i]);
    // The sum is signed and limited only once, so a pixel of 100 with offset 120 and base 50 still
    // gives 30.
    dst[i] = ClampPixel(src[i] - term - offset[i] + levels.base, levels.max);
  }
}

void ApplyGainU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan gain, uint16_t target,
                  Levels levels) {
  const Point origin{levels.base, levels.base};
  const size_t done = HasAvx2() ? avx2::ApplyGain(dst, src, {}, gain, target, levels) : 0;
  for (size_t i = done; i < dst.size(); ++i) {
    dst[i] = Interpolate(src[i] - levels.base, origin, {gain[i], target}, levels);
  }
}

void ApplyOffsetGainU16(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan offset,
                        ConstPixelSpan gain, uint16_t target, Levels levels) {
  const Point origin{levels.base, levels.base};
  const size_t done = HasAvx2() ? avx2::ApplyGain(dst, src, offset, gain, target, levels) : 0;
  for (size_t i = done; i < dst.size(); ++i) {
    // The base is not added to the difference, since the line through `origin` brings it in.
    dst[i] = Interpolate(src[i] - offset[i], origin, {gain[i], target}, levels);
  }
}

void ApplyMultiPointGainU16(PixelSpan image, const GainPoints& points, SegmentSearch search,
                            Levels levels) {
  // The code below reads the first point unconditionally.
  if (points.Count() == 0 || points.stride == 0) return;
  if (points.Count() == 1) {
    ApplyGainU16(image, image, points.Plane(0), points.targets[0], levels);
    return;
  }
  const bool byTarget = search == SegmentSearch::ByTarget;
  const Point origin{levels.base, levels.base};
  const size_t done = HasAvx2() ? avx2::ApplyMultiPointGain(image, points, search, levels) : 0;
  for (size_t i = done; i < image.size(); ++i) {
    const int value = image[i];
    Point low = origin;
    Point high{points.Plane(0)[i], points.targets[0]};
    // With base 0, gains 800 and 2600 and targets 1000 and 3000, a pixel of 900 is past the first
    // gain but not the first target. By gain it becomes 100 * 2000 / 1800 + 1000 = 1111, by target
    // 900 * 1000 / 800 = 1125.
    for (size_t p = 1; p < points.Count() && value > (byTarget ? high.target : high.gain); ++p) {
      low = high;
      high = {points.Plane(p)[i], points.targets[p]};
    }
    // With those points, 3900 becomes 3900 * 3000 / 2600 = 4500; the last segment extended would
    // give 4444.
    if (byTarget && value > high.target) low = origin;
    image[i] = Interpolate(value - low.gain, low, high, levels);
  }
}

void ClipPixelsU16(PixelSpan dst, ConstPixelSpan src, int bitDepth, uint16_t clip) {
  const uint16_t ceiling = std::min(clip, Levels(bitDepth).max);
  const size_t done = HasAvx2() ? avx2::ClipPixels(dst, src, ceiling) : 0;
  for (size_t i = done; i < dst.size(); ++i) dst[i] = std::min(src[i], ceiling);
}

void ApplyTavikKernel(PixelSpan dst, ConstPixelSpan src, ConstPixelSpan dark, double coefficient,
                      uint16_t mean, uint16_t max) {
  for (size_t i = 0; i < dst.size(); ++i) {
    // A dark value above the mean lowers the pixel: mean 100, dark 110, coefficient 0.25 and
    // source 1000 give 997.5, stored as 997.
    dst[i] = ClampPixel((mean - dark[i]) * coefficient + src[i], max);
  }
}

}  // namespace fpdcalib
