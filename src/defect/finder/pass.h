#pragma once

#include <functional>

#include "base/image.h"
#include "defect/finder/search.h"
#include "defect/marking/line_outliers.h"
#include "defect/marking/neighbourhoods.h"
#include "defect/marking/sigma_outliers.h"
#include "defect/marking/thresholds.h"

namespace fpdcalib {

/// The counters of a pass. The numbers appear in the log; most are the number of the step's
/// thresholds plus 2.
enum class Step {
  HardCut = 0,
  Response = 1,
  WeakCut1 = 3,
  WeakCut2 = 4,
  WeakCut3 = 5,
  WeakCut4 = 6,
  WeakCut5 = 7,
  WeakCut6 = 8,
  /// No test: methods 6 and 8 leave 10000 times the key mean here.
  KeyMean = 11,
};

/// What a find method changes about the blocks of a pass.
struct BlockRules {
  /// The grid edges size the first and the last block of a row.
  bool edgeBlocks = true;
  /// A frame without margins whose halves hold whole blocks is tested as four frames at once.
  bool quadrants = false;
};

/// The tests as one pass runs them: into its map, and on its blocks or, in grid mode, its
/// partitions. Each answers as those of defect/marking do.
class CPass {
 public:
  CPass(const CSearch& search, int index, MapView map, BlockRules rules);

  int Index() const { return index_; }
  bool IsFirst() const { return index_ == 0; }
  MapView Marks() const { return map_; }
  /// The reduced frame inside the margins of this pass.
  const Rect& Region() const { return region_; }

  /// The same pass, marking into another map.
  CPass Into(MapView map) const;

  /// Books the result of a test. A negative one is a rejection, which has marked nothing.
  void Count(Step step, int frameNumber, int marked) const;

  /// The factors of the keys numbered `number`, for this pass and for the first.
  Factors WeakCut(int number) const;
  Factors FirstPassWeakCut(int number) const;

  /// An empty `dark` is not tested. With `keepMinimum` the lower bound itself is good.
  int HardCut(ConstFrameView light, ConstFrameView dark, bool keepMinimum = false) const;
  int Response(ConstFrameView light, ConstFrameView dark, bool strict) const;

  // These two also test the edges of a full-field panel.
  int MeanRatio(ImageView<const float> image, int weakCut) const;
  int EdgeSigma(ConstFrameView image, int weakCut) const;

  // These three take `populationSigma` from the record.
  int MedianSigma(ConstFrameView image, MedianSigmaTest test) const;
  /// On the blocks or cells of WeakCut6 instead of those of the pass.
  int WeakCut6MedianSigma(ConstFrameView image, MedianSigmaTest test) const;
  int RobustSigma(ConstFrameView image, RobustSigmaTest test, PartitionIndex partition) const;

  int TrimmedSigma(ConstFrameView image, int weakCut) const;
  int ColumnMedians(ConstFrameView image, Factors factors) const;

 private:
  using BlockTest = std::function<int(MapView, ConstFrameView, const BlockLayout&)>;

  Factors EdgeCut(int number) const;
  const CGridPartition& PlainCells() const;
  const CGridPartition& EdgeCells() const;
  BlockLayout EdgeBlocks() const;
  bool SplitsIntoQuadrants() const;
  int OnBlocks(ConstFrameView image, const BlockTest& test) const;

  DefectFindConfig& cfg_;
  int index_;
  MapView map_;
  BlockRules rules_;
  BlockLayout blocks_;
  Rect region_;
};

}  // namespace fpdcalib
