/*
 * Turns flat fields into the planes and targets of a gain template file. The file is sized first;
 * then, point by point, the frames are averaged, the plane is raised above the one before it, a
 * target is chosen and both are stored. Each plane is the floor of the next, so the points have to
 * be built in order. A failure returns false and leaves the points stored until then in the file.
 */
#include "correction/generation/gain_template.h"

#include <algorithm>

#include "base/saturate.h"
#include "correction/statistics/image_statistics.h"

namespace fpdcalib {
namespace {

/// Values of `Cfg_CalcGainValueMethod`; any other stands for the largest grid-cell median.
enum ReferenceMethod { kKeyAreaMean = 0, kLargestBlockMedian = 2, kKeyAreaMedian = 3 };

/// Stored with every point; no correction reads it.
constexpr uint16_t kNominalPointValue = 5000;

/// The target of `plane`, the mean of `count` frames that add up to `sum`; 0 when there is none.
/// For a median the chamfer counts as 0, and the plane's chamfer then gets the target.
uint16_t ChooseTarget(FrameView plane, FrameSum sum, int count, const GainRecipe& recipe) {
  const CalibValues& config = recipe.config;
  // A fixed reference overrides every measurement, and the chamfer of the plane then stays as it
  // was averaged.
  if (config.Cfg_FixedGainReferenceVal > 0) return ClampPixel(config.Cfg_FixedGainReferenceVal);
  if (config.Cfg_CalcGainValueMethod == kKeyAreaMean) {
    return ClampPixel(ComputeRectMean(plane, config.gainKeyArea));
  }
  // `sum` is passed by value because it is altered here.
  recipe.methods.ZeroChamferPixels32(sum);
  // The median is that of the sums, so it is divided by the number of frames: 40003 over 4 frames
  // gives 10000. A failed median becomes 0, which StorePoint rejects.
  const uint16_t target = ClampPixel(ComputeReferenceMedian(sum, config).value_or(0) / count);
  recipe.methods.FillChamferPixels(plane, target);
  return target;
}

/// The gain step divides by the distance between two planes, so each must lie above the last.
void RaiseAbove(FrameView plane, ConstFrameView floor) {
  // A pixel of 480 over a floor of 500 becomes 501. The addition is done in int, so a floor of
  // 65535 is limited to 65535 and does not wrap to 0.
  std::ranges::transform(
      plane.Pixels(), floor.Pixels(), plane.Data(),
      [](uint16_t pixel, uint16_t below) { return std::max(pixel, ClampPixel(below + 1)); });
}

bool InitFile(CGainTemplateFile& file, size_t pointCount, int base, const GainRecipe& recipe) {
  const Size size = recipe.methods.Geometry().size;
  file.SetOffsetBase(static_cast<uint16_t>(base));
  file.SetPlaneCount(static_cast<uint16_t>(pointCount));
  // The plane count set in the file leaves out the extra plane, but the data needs room for it: 3
  // points with `dualFrame` take 4 planes.
  const size_t planeCount = pointCount + (recipe.dualFrame ? 1 : 0);
  return file.Init(size, planeCount * size.Area() * sizeof(uint16_t)) == ResultCode::Ok;
}

/// Stores a point; a non-empty `extraFrame` goes behind it, corrected with it.
bool StorePoint(CGainTemplateFile& file, size_t point, const Frame& plane, uint16_t target,
                ConstFrameView extraFrame, Levels levels) {
  if (target == 0 || file.SetPlane(point, plane.Bytes()) != ResultCode::Ok) return false;
  file.SetPoint(point, {kNominalPointValue, target});
  if (!extraFrame.Empty()) {
    // The slot behind a point is free only after the last one, so an extra frame may be passed
    // with that point alone.
    const FrameView extraPlane = file.GetBlocks()[0].Plane<uint16_t>(plane.GetSize(), point + 1);
    ApplyGainU16(extraPlane.Pixels(), extraFrame.Pixels(), plane.Pixels(), target, levels);
  }
  return true;
}

}  // namespace

// The result is on the scale of the sum; callers divide it by the number of frames added.
std::optional<uint32_t> ComputeReferenceMedian(const FrameSum& sum, const CalibValues& config) {
  if (config.Cfg_CalcGainValueMethod == kLargestBlockMedian) return ComputeMaxBlockMedianU32(sum);
  if (config.Cfg_CalcGainValueMethod == kKeyAreaMedian) {
    return ComputeRectMedianU32(sum, config.gainKeyArea);
  }
  CGridPartition cells;
  if (!cells.Partition(sum.GetSize(), config.effectiveMargins,
                       {config.Cfg_MedianGainGridWidth, config.Cfg_MedianGainGridHeight},
                       config.Cfg_MedianGainMaxThreads, config.Cfg_MedianGainDummyInGrid)) {
    return std::nullopt;
  }
  return ComputeMaxGridMedianU32(sum, cells);
}

bool BuildGainTemplate(CGainTemplateFile& file, const GainFrames& points,
                       const GainRecipe& recipe) {
  const int base = std::max(recipe.config.Cfg_Base, 1);
  if (!InitFile(file, points.size(), base, recipe)) return false;

  // Stands in for a plane below the first point, whose pixels therefore end up at `base` + 1 or
  // more.
  Frame previous(file.GetSize(), ClampPixel(base));
  for (size_t point = 0; point < points.size(); ++point) {
    std::span<const ConstFrameView> frames = points[point];
    ConstFrameView extraFrame;
    // The last frame of the last point is kept out of the mean. If it is the only one there,
    // nothing is left to average and the build fails.
    if (recipe.dualFrame && point + 1 == points.size() && !frames.empty()) {
      extraFrame = frames.back();
      frames = frames.first(frames.size() - 1);
    }
    if (frames.empty()) return false;

    const int count = static_cast<int>(frames.size());
    FrameSum sum = SumOf(frames);
    Frame plane = MeanOf(sum, count);
    // Has to come before ChooseTarget, whose key area mean reads the raised plane. The medians
    // read the sum, which is not raised.
    RaiseAbove(plane, previous);
    const uint16_t target = ChooseTarget(plane, std::move(sum), count, recipe);
    if (!StorePoint(file, point, plane, target, extraFrame, recipe.levels)) return false;
    previous = std::move(plane);
  }
  return true;
}

bool BuildGainTemplateFromMean(CGainTemplateFile& file, std::span<const uint16_t> planes,
                               const GainRecipe& recipe) {
  if (!InitFile(file, 1, recipe.config.Cfg_Base, recipe)) return false;
  const Size size = file.GetSize();
  Frame plane(ConstFrameView(planes.data(), size));
  // Added in 64 bits, so the largest int cannot overflow before it is limited to a pixel.
  const uint16_t floor = ClampPixel(int64_t{recipe.config.Cfg_Base} + 1);
  for (uint16_t& pixel : plane.Pixels()) pixel = std::max(pixel, floor);

  // ChooseTarget measures medians on a sum, so the plane is entered as a sum of one frame. Here
  // the medians do see the raised pixels.
  FrameSum sum(size);
  AddFrame(sum, plane);
  const uint16_t target = ChooseTarget(plane, std::move(sum), 1, recipe);
  // With `dualFrame`, `planes` must hold a second plane directly behind the first.
  const ConstFrameView extraFrame =
      recipe.dualFrame ? ConstFrameView(&planes[size.Area()], size) : ConstFrameView();
  return StorePoint(file, 0, plane, target, extraFrame, recipe.levels);
}

}  // namespace fpdcalib
