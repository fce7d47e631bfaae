/*
 * Takes the pattern of a dark frame, scaled by a coefficient, out of a light frame. When there is
 * a work frame, the dark frame first runs through offset, gain and defect correction and is
 * smoothed into the work frame; the kernel then gets that pattern, its mean and the coefficient.
 * The dark frame changes in place, so it has to be filled afresh before another such call.
 */
#include "correction/tavik.h"

#include <cmath>
#include <vector>

#include "correction/statistics/image_statistics.h"

namespace fpdcalib {
namespace {

constexpr uint16_t kPowerModel = 1;

void SmoothWithCross(FrameView dst, ConstFrameView src) {
  for (int y = 1; y < src.Height() - 1; ++y) {
    for (int x = 1; x < src.Width() - 1; ++x) {
      // The operands are promoted to int, so five 16-bit values cannot overflow.
      const int sum = src(y - 1, x) + src(y, x - 1) + src(y, x) + src(y, x + 1) + src(y + 1, x);
      dst(y, x) = static_cast<uint16_t>(sum / 5);
    }
  }
}

/// Running sums down the columns and along the row make the cost independent of the radius.
void SmoothWithSquare(FrameView dst, ConstFrameView src, int radius) {
  const int side = 2 * radius + 1;
  const uint64_t area = uint64_t{1} * side * side;
  // Each entry holds the last `side` rows of its column. For radius 255 that is at most 511 *
  // 65535, which fits 32 bits; the sum over the window does not, hence the 64 bits below.
  std::vector<uint32_t> columnSums(src.Width());
  for (int y = 0; y < src.Height(); ++y) {
    for (int x = 0; x < src.Width(); ++x) {
      // The difference may be negative; unsigned arithmetic wraps and still leaves the right sum.
      columnSums[x] += src(y, x) - (y >= side ? src(y - side, x) : 0);
    }
    if (y < side - 1) continue;
    uint64_t sum = 0;
    for (int x = 0; x < src.Width(); ++x) {
      sum += columnSums[x];
      if (x >= side) sum -= columnSums[x - side];
      // The window ends at (y, x), so its centre lies `radius` back. With radius 1 the first full
      // window ends at (2, 2) and sets (1, 1).
      if (x >= side - 1) dst(y - radius, x - radius) = static_cast<uint16_t>(sum / area);
    }
  }
}

/// Brings the dark frame to the state of a corrected light frame.
void CorrectDark(const Lanes& lanes, const TavikParams& params) {
  const PixelSpan dark = params.dark.Pixels();
  const ConstPixelSpan offset = params.offset.Pixels();
  const GainPoints& gain = params.gain;
  // Exactly one configured lane selects the two passes, which limit the pixels in between.
  const bool singleLane = lanes.setting == LaneSetting{.count = 1};
  if (!offset.empty() && gain.Count() == 1 && !singleLane) {
    ApplyOffsetGainParallel(lanes, dark, dark, offset, gain.Plane(0), gain.targets[0],
                            params.levels);
  } else {
    if (!offset.empty()) SubtractOffsetParallel(lanes, dark, dark, offset, {}, params.levels);
    ApplyMultiPointGainParallel(lanes, dark, gain, params.segmentSearch, params.levels);
  }
  // Comes last, so that the repair works on values that already have offset and gain applied.
  if (!params.defects.map.Empty()) {
    CorrectDefectPixels(params.dark, params.defects, params.levels.max);
  }
}

double ComputeCoefficient(uint16_t model, const GhostCoefficients& c, double t) {
  // With A = 100, B = -1, C = 0 and K = 1, t = 4 gives 25. A negative B needs a t above 0, as the
  // power is infinite there.
  if (model == kPowerModel) return (c.A * std::pow(t, c.B) + c.C) * c.K;
  return (c.A * std::exp(c.B * t) + c.C * std::exp(c.D * t)) * c.K;
}

}  // namespace

TavikResult ApplyTavikCorrection(const Lanes& lanes, FrameView dst, ConstFrameView src,
                                 const TavikParams& params) {
  if (dst.Empty() || src.Empty() || params.dark.Empty()) return {};
  ConstFrameView pattern = params.dark;
  if (!params.work.Empty()) {
    CorrectDark(lanes, params);
    SmoothImageU16(params.work, params.dark, params.smoothing);
    pattern = params.work;
  }
  // The mean must come from the very pattern the kernel gets: only then do the terms c * (mean -
  // pattern) nearly cancel over the frame and keep its brightness.
  const TavikResult result{ComputeCoefficient(params.model, params.coefficients, params.t),
                           static_cast<uint16_t>(ComputeImageMean(pattern))};
  ApplyTavikKernelParallel(lanes, dst.Pixels(), src.Pixels(), pattern.Pixels(), result.coefficient,
                           result.mean, params.levels.max);
  return result;
}

void SmoothImageU16(FrameView dst, ConstFrameView src, uint8_t radius) {
  // The smoothing below writes only where the window fits, so this copy supplies the margin, or
  // the whole frame when it is smaller than the window.
  CopyPixels(src, dst);
  if (radius == 0) {
    SmoothWithCross(dst, src);
  } else {
    SmoothWithSquare(dst, src, radius);
  }
}

}  // namespace fpdcalib
