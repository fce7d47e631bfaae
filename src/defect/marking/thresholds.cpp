/*
 * Marks single pixels in a defect map by comparing them with fixed bounds, with the dark frame or
 * with a mean. The map is input as well as output: pixels already marked stay out of the mean. The
 * mean tests all end in MarkMeanRatioInCell; the block and thread variants only choose how cells
 * are handed to it.
 */
#include "defect/marking/thresholds.h"

#include <functional>
#include <optional>

namespace fpdcalib {
namespace {

bool Accepts(ConstMapView map, const Rect& area) {
  // Right and bottom belong to the area, so left 5 with right 5 is a single column and is
  // rejected.
  return map.Bounds().Contains(area) && area.left < area.right && area.top < area.bottom;
}

/// Nothing when `area` has fewer than `minCount` unmarked pixels.
std::optional<double> UnmarkedMean(ConstMapView map, ImageView<const float> image, const Rect& area,
                                   int minCount) {
  double sum = 0;
  int count = 0;
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      if (map(y, x) != 0) continue;
      sum += image(y, x);
      ++count;
    }
  }
  // `minCount` must be at least 1, or a fully marked area would come to 0/0.
  if (count < minCount) return std::nullopt;
  return sum / count;
}

int MarkBeyondRatio(MapView map, ImageView<const float> image, const Rect& area, double mean,
                    Factors factors) {
  const auto isOutside = [low = factors.lo * mean, high = factors.hi * mean](double value) {
    return value < low || value > high;
  };
  return MarkWhere(map.Sub(area), isOutside, image.Sub(area));
}

int MarkMeanRatioInCell(MapView map, ImageView<const float> image, const CGridRectPair& cell,
                        const MeanRatioTest& test, int minCount) {
  // A large outlier can hide a smaller one. Take nine pixels of 100, one of 170, one of 1000, and
  // factors 0.5 and 1.5: the first mean is 188, and only 1000 exceeds 282. The next mean is 107,
  // and now 170 exceeds 160.5.
  return MarkUntilStable([&] {
    const std::optional<double> mean = UnmarkedMean(map, image, cell, minCount);
    if (!mean) return 0;
    int marked = MarkBeyondRatio(map, image, cell, *mean, test.factors);
    if (cell.flag) marked += MarkBeyondRatio(map, image, cell.second, *mean, test.edge);
    return marked;
  });
}

}  // namespace

int MarkOutOfRangePixels(MapView map, ConstFrameView light, ConstFrameView dark, const Rect& area,
                         int low, int high) {
  if (!Accepts(map, area)) return kRejected;
  // `low` itself is to be marked, so the good range starts one higher: 100 gives 101. The clamp
  // keeps the addition from overflowing.
  const int lowestGood = std::min<int>(low, UINT16_MAX) + 1;
  int marked = 0;
  for (const ConstFrameView image : {light, dark}) {
    if (!image.Empty()) marked += MarkOutside(map, image, area, lowestGood, high);
  }
  return marked;
}

int MarkLightNotAboveDarkPixels(MapView map, ConstFrameView light, ConstFrameView dark,
                                const Rect& area, NoResponse rule) {
  if (!Accepts(map, area)) return kRejected;
  // Only 0 lies outside this range. The dark frame is not read here.
  if (rule == NoResponse::LightIsZero) return MarkOutside(map, light, area, 1, UINT16_MAX);
  return rule == NoResponse::LightBelowDark
             ? MarkWhere(map.Sub(area), std::less{}, light.Sub(area), dark.Sub(area))
             : MarkWhere(map.Sub(area), std::less_equal{}, light.Sub(area), dark.Sub(area));
}

int MarkOutOfMeanRatioPixels(MapView map, ImageView<const float> image, const Rect& area,
                             Factors factors) {
  if (!Accepts(map, area)) return kRejected;
  return MarkMeanRatioInCell(map, image, {area}, {factors, {}}, 1);
}

// Unlike the tests on one area, this does not check its rectangles: the cells must already lie
// within the map.
int MarkOutOfMeanRatioPixelsInCells(MapView map, ImageView<const float> image,
                                    const MeanRatioTest& test, Cells cells) {
  int marked = 0;
  for (const CGridRectPair& cell : cells) {
    marked += MarkMeanRatioInCell(map, image, cell, test, kMinNeighbourhood);
  }
  return marked;
}

int MarkOutOfBlockMeanRatioPixels(MapView map, ImageView<const float> image,
                                  const BlockLayout& layout, const MeanRatioTest& test) {
  return RunOnBlocks(map.GetSize(), layout,
                     std::bind_front(MarkOutOfMeanRatioPixelsInCells, map, image, test));
}

int RunMeanRatioCellsInThreads(MapView map, ImageView<const float> image,
                               const CGridPartition& partition, const MeanRatioTest& test) {
  return RunOnCells(partition, std::bind_front(MarkOutOfMeanRatioPixelsInCells, map, image, test));
}

}  // namespace fpdcalib
