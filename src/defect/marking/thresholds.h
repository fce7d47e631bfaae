// Tests of single pixels against fixed bounds or a mean. See marks.h for what all tests share.
// Those on one `area` reject it unless it lies in the frame and has two rows and two columns.
#pragma once

#include "base/image.h"
#include "defect/marking/marks.h"
#include "defect/marking/neighbourhoods.h"

namespace fpdcalib {

/// The hard cut: marks values up to and including `low`, and above `high`. An empty image is not
/// tested.
int MarkOutOfRangePixels(MapView map, ConstFrameView light, ConstFrameView dark, const Rect& area,
                         int low, int high);

/// When a pixel counts as not responding to light.
enum class NoResponse { LightIsZero, LightBelowDark, LightNotAboveDark };

int MarkLightNotAboveDarkPixels(MapView map, ConstFrameView light, ConstFrameView dark,
                                const Rect& area, NoResponse rule);

/// Marks values below `lo` or above `hi` times the mean of the unmarked pixels, until none is left.
int MarkOutOfMeanRatioPixels(MapView map, ImageView<const float> image, const Rect& area,
                             Factors factors);

/// The same in each neighbourhood with at least kMinNeighbourhood unmarked pixels. Its strip is
/// tested against the same mean, with `edge`.
struct MeanRatioTest {
  Factors factors;
  Factors edge;
};

int MarkOutOfMeanRatioPixelsInCells(MapView map, ImageView<const float> image,
                                    const MeanRatioTest& test, Cells cells);
int MarkOutOfBlockMeanRatioPixels(MapView map, ImageView<const float> image,
                                  const BlockLayout& layout, const MeanRatioTest& test);
int RunMeanRatioCellsInThreads(MapView map, ImageView<const float> image,
                               const CGridPartition& partition, const MeanRatioTest& test);

}  // namespace fpdcalib
