// Tests that mark the pixels lying too many spreads from the median of their neighbourhood. They
// differ in how they keep the defects themselves from widening the spread. Each comes as a worker
// on some cells, over the blocks of a layout, and over a partition; see marks.h for the rest.
//
// With `populationSigma` a variance is divided by n instead of n - 1.
#pragma once

#include <mutex>

#include "base/image.h"
#include "defect/marking/marks.h"
#include "defect/marking/neighbourhoods.h"

namespace fpdcalib {

/// Standard deviation of the unmarked pixels, repeated until nothing more is marked. The strip of
/// a neighbourhood is tested with `edge`.
struct EdgeSigmaTest {
  Factors factors;
  Factors edge;
  bool populationSigma = false;
};

int MarkEdgeSigmaOutliersInCells(MapView map, ConstFrameView image, const EdgeSigmaTest& test,
                                 Cells cells);
int MarkBlockEdgeSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                               const EdgeSigmaTest& test);
int RunEdgeSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                               const EdgeSigmaTest& test);

enum class PixelChoice { All, Unmarked, NonZero };

/// Standard deviation of chosen pixels, around a median that is rounded down.
struct MedianSigmaTest {
  Factors factors;
  PixelChoice sample = PixelChoice::All;
  /// Only unmarked pixels add to the squared deviations. Mean and divisor stay those of `sample`.
  bool sigmaOverUnmarked = false;
  bool iterate = false;
  bool populationSigma = false;
};

int MarkMedianSigmaOutliersInCells(MapView map, ConstFrameView image, const MedianSigmaTest& test,
                                   Cells cells);
int MarkBlockMedianSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                 const MedianSigmaTest& test);
int RunMedianSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                                 const MedianSigmaTest& test);

/// Median absolute deviation of all pixels. Its neighbourhoods may overlap.
struct RobustSigmaTest {
  Factors factors;
  /// Doubles the factors in the two top corners of the frame.
  bool doubleAtCorners = false;
  bool populationSigma = false;
};

/// Touches the map only while it holds `mapLock`.
int MarkRobustSigmaOutliersInCells(MapView map, std::mutex& mapLock, ConstFrameView image,
                                   const RobustSigmaTest& test, Cells cells);
/// kRejected also for a `minBlock` with a side below 2.
int MarkBlockRobustSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                 Size minBlock, const RobustSigmaTest& test);
int RunRobustSigmaCellsInThreads(MapView map, ConstFrameView image, const CGridPartition& partition,
                                 const RobustSigmaTest& test);

/// Standard deviation of all pixels, those farther than `trim` from the median counting as it.
struct TrimmedSigmaTest {
  Factors factors;
  float trim = 0;
  bool populationSigma = false;
};

int MarkTrimmedSigmaOutliersInCells(MapView map, ConstFrameView image, const TrimmedSigmaTest& test,
                                    Cells cells);
int MarkBlockTrimmedSigmaOutliers(MapView map, ConstFrameView image, const BlockLayout& layout,
                                  const TrimmedSigmaTest& test);
int RunTrimmedSigmaCellsInThreads(MapView map, ConstFrameView image,
                                  const CGridPartition& partition, const TrimmedSigmaTest& test);

}  // namespace fpdcalib
