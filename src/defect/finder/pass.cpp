/*
 * Runs the single tests of a pass and books their results. A CPass ties a map to the thresholds
 * and the geometry of its pass, and each sigma or ratio test then takes one of two routes: over
 * the prepared partitions of the record in grid mode, or else over blocks laid out from the grid
 * length. Some block tests can also be split into four quadrants on threads. The methods are const
 * but mark into the shared map, so a test that skips marked pixels depends on those run before it.
 */
#include "defect/finder/pass.h"

#include <atomic>

#include "base/saturate.h"

namespace fpdcalib {
namespace {

BlockLayout PlainBlocks(const DefectFindConfig& cfg, LayoutIndex layout, int threads) {
  return {.margins = cfg.TestMargins(layout),
          .block = cfg.layouts[layout].gridLength,
          .threads = threads};
}

/// Unlike InnerRect, a negative margin gives a region that the tests reject.
Rect RegionInside(Size frame, const Margins& margins) {
  // The bounds are inclusive: a width of 1000 with margins of 10 left and 20 right gives columns
  // 10 to 979. The 64-bit steps keep extreme margins from overflowing before the result is
  // limited.
  return {margins.left, margins.top, SaturateCast<int>(int64_t{frame.width} - 1 - margins.right),
          SaturateCast<int>(int64_t{frame.height} - 1 - margins.bottom)};
}

}  // namespace

// The initialisers build on each other, so the order of the members in the class matters: blocks_
// reads cfg_, and region_ reads the margins of blocks_. The pass index also serves as the index of
// its layout.
CPass::CPass(const CSearch& search, int index, MapView map, BlockRules rules)
    : cfg_(search.Config()),
      index_(index),
      map_(map),
      rules_(rules),
      blocks_(PlainBlocks(cfg_, static_cast<LayoutIndex>(index), search.Threads())),
      region_(RegionInside(map.GetSize(), blocks_.margins)) {
  if (rules.edgeBlocks) {
    blocks_.firstBlockWidth = cfg_.layouts[index].gridEdge.left;
    blocks_.lastBlockWidth = cfg_.layouts[index].gridEdge.right;
  }
}

// The copy keeps its region and blocks, so `map` must have the size of the present one. Results
// are still booked in the same counters.
CPass CPass::Into(MapView map) const {
  CPass pass = *this;
  pass.map_ = map;
  return pass;
}

void CPass::Count(Step step, int frameNumber, int marked) const {
  if (marked < 0) return;
  // The counters of the second pass follow those of the first, kStepsPerPass further on.
  const int counter = index_ * kStepsPerPass + static_cast<int>(step);
  cfg_.stepCount[counter] = SaturateCast<int32_t>(int64_t{cfg_.stepCount[counter]} + marked);
  // Remembers the latest frame in which a test marked more pixels than one row holds. With a map
  // 1000 wide, 1001 marks in frame 3 store 3, while 1000 marks leave the old number.
  if (marked > map_.Width()) cfg_.stepFrame[counter] = frameNumber;
}

Factors CPass::WeakCut(int number) const {
  return {cfg_.GetWeakCut(number, index_).min, cfg_.GetWeakCut(number, index_).max};
}

Factors CPass::FirstPassWeakCut(int number) const {
  return {cfg_.GetWeakCut(number, 0).min, cfg_.GetWeakCut(number, 0).max};
}

Factors CPass::EdgeCut(int number) const {
  return {cfg_.GetWeakCut(number, index_).edgeMin, cfg_.GetWeakCut(number, index_).edgeMax};
}

const CGridPartition& CPass::PlainCells() const {
  return cfg_.partitions[IsFirst() ? kFirstPassCells : kSecondPassCells];
}

const CGridPartition& CPass::EdgeCells() const {
  if (!cfg_.fullField) return PlainCells();
  return cfg_.partitions[IsFirst() ? kFirstPassPairs : kSecondPassPairs];
}

// Works on a copy, so the other tests keep the margins of the pass.
BlockLayout CPass::EdgeBlocks() const {
  BlockLayout layout = blocks_;
  layout.edgeMode = cfg_.fullField;
  if (cfg_.fullField) layout.margins = cfg_.adjustedFullFieldEdge;
  return layout;
}

// Splitting must not move the block grid. A width of 3072 with blocks of 256 has halves of 1536,
// or 6 whole blocks, and may be split; blocks of 1024 would be cut at the middle and may not. A
// block length of 0 is ruled out before the division.
bool CPass::SplitsIntoQuadrants() const {
  const auto halvesHoldBlocks = [](int extent, int block) {
    return extent % 2 == 0 && block != 0 && extent / 2 % block == 0;
  };
  return rules_.quadrants && blocks_.margins == Margins{} && blocks_.firstBlockWidth == 0 &&
         blocks_.lastBlockWidth == 0 && halvesHoldBlocks(map_.Width(), blocks_.block.width) &&
         halvesHoldBlocks(map_.Height(), blocks_.block.height);
}

int CPass::OnBlocks(ConstFrameView image, const BlockTest& test) const {
  if (!SplitsIntoQuadrants()) return test(map_, image, blocks_);
  const Size half{map_.Width() / 2, map_.Height() / 2};
  // The quadrants do not overlap, so the threads mark different pixels and share only this count.
  std::atomic<int> marked = 0;
  const bool started = TryRunOnThreads(4, [&](int index) {
    // Index 0 and 1 are the upper quadrants, 2 and 3 the lower ones; even numbers lie on the left.
    const int left = index % 2 * half.width;
    const int top = index / 2 * half.height;
    const Rect quadrant{left, top, left + half.width - 1, top + half.height - 1};
    marked += test(map_.Sub(quadrant), image.Sub(quadrant), {.block = blocks_.block});
  });
  if (!started) throw SearchFailure{FindResult::Failed};
  return marked;
}

int CPass::HardCut(ConstFrameView light, ConstFrameView dark, bool keepMinimum) const {
  // The marking takes `low` itself as bad. A minimum of 100 marks a pixel of 100, but with
  // `keepMinimum` the bound is 99 and the pixel stays. Minimums below -1 act like -1, as no pixel
  // is negative, and the limit keeps the subtraction from overflowing.
  const int low = std::max(cfg_.hardCutMin[index_], -1) - (keepMinimum ? 1 : 0);
  return MarkOutOfRangePixels(map_, light, dark, region_, low, cfg_.hardCutMax[index_]);
}

int CPass::Response(ConstFrameView light, ConstFrameView dark, bool strict) const {
  const NoResponse raw = strict ? NoResponse::LightBelowDark : NoResponse::LightNotAboveDark;
  // In the second pass the light frame is already normalised and no longer comparable with the
  // dark one. Normalise leaves 0 where there is no gain, so 0 is what counts there, and `strict`
  // has no effect.
  return MarkLightNotAboveDarkPixels(map_, light, dark, region_,
                                     IsFirst() ? raw : NoResponse::LightIsZero);
}

int CPass::MeanRatio(ImageView<const float> image, int weakCut) const {
  const MeanRatioTest test{WeakCut(weakCut), EdgeCut(weakCut)};
  if (cfg_.enablePreGridPartition)
    return RunMeanRatioCellsInThreads(map_, image, EdgeCells(), test);
  BlockLayout layout = EdgeBlocks();
  // Drops the edge widths that the constructor may have set.
  layout.firstBlockWidth = layout.lastBlockWidth = 0;
  return MarkOutOfBlockMeanRatioPixels(map_, image, layout, test);
}

int CPass::EdgeSigma(ConstFrameView image, int weakCut) const {
  const EdgeSigmaTest test{WeakCut(weakCut), EdgeCut(weakCut), cfg_.enableOldStd};
  if (cfg_.enablePreGridPartition)
    return RunEdgeSigmaCellsInThreads(map_, image, EdgeCells(), test);
  // Full-field panels are not split, because a quadrant gets only the block size and would lose
  // the edge mode and its margins.
  if (cfg_.fullField) return MarkBlockEdgeSigmaOutliers(map_, image, EdgeBlocks(), test);
  return OnBlocks(image, [&](MapView map, ConstFrameView part, const BlockLayout& layout) {
    return MarkBlockEdgeSigmaOutliers(map, part, layout, test);
  });
}

int CPass::MedianSigma(ConstFrameView image, MedianSigmaTest test) const {
  test.populationSigma = cfg_.enableOldStd;
  if (cfg_.enablePreGridPartition) {
    return RunMedianSigmaCellsInThreads(map_, image, PlainCells(), test);
  }
  return OnBlocks(image, [&](MapView map, ConstFrameView part, const BlockLayout& layout) {
    return MarkBlockMedianSigmaOutliers(map, part, layout, test);
  });
}

// Uses margins and a block size of its own, without special edge widths, and is not split into
// quadrants.
int CPass::WeakCut6MedianSigma(ConstFrameView image, MedianSigmaTest test) const {
  test.populationSigma = cfg_.enableOldStd;
  if (cfg_.enablePreGridPartition) {
    return RunMedianSigmaCellsInThreads(map_, image, cfg_.partitions[kWeakCut6Cells], test);
  }
  const BlockLayout layout = PlainBlocks(cfg_, kWeakCut6Layout, blocks_.threads);
  return MarkBlockMedianSigmaOutliers(map_, image, layout, test);
}

// `partition` matters only in grid mode. On blocks the test takes the blocks of the pass and the
// minimum grid length.
int CPass::RobustSigma(ConstFrameView image, RobustSigmaTest test, PartitionIndex partition) const {
  test.populationSigma = cfg_.enableOldStd;
  if (cfg_.enablePreGridPartition) {
    return RunRobustSigmaCellsInThreads(map_, image, cfg_.partitions[partition], test);
  }
  return OnBlocks(image, [&](MapView map, ConstFrameView part, const BlockLayout& layout) {
    return MarkBlockRobustSigmaOutliers(map, part, layout, cfg_.gridMinLength, test);
  });
}

int CPass::TrimmedSigma(ConstFrameView image, int weakCut) const {
  const TrimmedSigmaTest test{WeakCut(weakCut), cfg_.GetWeakCut(weakCut, index_).trim,
                              cfg_.enableOldStd};
  return cfg_.enablePreGridPartition
             ? RunTrimmedSigmaCellsInThreads(map_, image, PlainCells(), test)
             : MarkBlockTrimmedSigmaOutliers(map_, image, blocks_, test);
}

// Medians run along whole columns, so no blocks are needed, only the outer bounds of the cells or
// the margins.
int CPass::ColumnMedians(ConstFrameView image, Factors factors) const {
  return cfg_.enablePreGridPartition
             ? FindDefectColumnsByMedianInRects(map_, image, PlainCells().Bounds(), factors)
             : FindDefectColumnsByMedian(map_, image, blocks_.margins, factors);
}

}  // namespace fpdcalib
