// Tests that look at whole columns or rows, and the chamfer fill. See marks.h for what all tests
// share.
#pragma once

#include "base/image.h"
#include "defect/marking/marks.h"

namespace fpdcalib {

/// Marks the pixels of `area` that lie too far from the median of its column medians, in units of
/// their standard deviation. An area of less than two columns marks nothing.
int FindDefectColumnsByMedianInRects(MapView map, ConstFrameView image, const Rect& area,
                                     Factors factors);

/// The same inside `margins`.
int FindDefectColumnsByMedian(MapView map, ConstFrameView image, const Margins& margins,
                              Factors factors);

/// Tests the 18 columns 62, 188, ... 2204, as far as the frame has them, against median and
/// standard deviation of the unmarked, non-zero pixels between their neighbours in that list.
int MarkLineStatOutliersU16(MapView map, ConstFrameView image, Factors factors,
                            bool populationSigma);

struct SegmentTest {
  /// Values that differ from the image's median by more than this fraction count as the median.
  float clampFactor = 0;
  /// Limited to the length of the line; below 1 the test is rejected.
  int segmentLength = 0;
  /// The fraction by which the mean of a segment may differ from that of the image.
  float segmentFactor = 0;
};

/// Marks every row and column that has a failing segment. Unlike the other tests it counts all
/// pixels of such a line, marked before or not.
int MarkLineStatOutliersU16B(MapView map, ConstFrameView image, const SegmentTest& test);

/// The chamfer fill: gives the two triangles of side `chamferLength` in the top corners the median
/// of the row medians of `area`. Triangles and area must lie in the image.
void ComputeLineMedians(FrameView image, int chamferLength, const Rect& area);

}  // namespace fpdcalib
