/*
 * Tests the marking functions one by one on frames small enough to work out by hand: pixel tests,
 * block layouts, edge strips, sample statistics, sigma tests and line tests. The functions set
 * pixels in a map passed to them and return a count, or kRejected for arguments they do not
 * accept. Marks already in the map matter, since they can keep pixels out of the statistics and
 * are not counted again, so many tests start from a fresh map.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "defect/marking/line_outliers.h"
#include "defect/marking/sample.h"
#include "defect/marking/sigma_outliers.h"
#include "defect/marking/thresholds.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// A frame of `values`, row by row.
Frame FrameOf(Size size, const std::vector<int>& values) {
  // The list must hold width * height values, as a shorter one would be read past its end.
  return MakeImage(size, [&](int y, int x) { return values[y * size.width + x]; });
}

/// 99 and 101 in turns: median 100, and both sigma and median deviation 1.
Frame Checkerboard(Size size) {
  return MakeImage(size, [](int y, int x) { return (x + y) % 2 == 0 ? 99 : 101; });
}

/// The values of the marked pixels, row by row.
template <class T>
std::vector<T> MarkedValues(const Map& map, const Image<T>& image) {
  std::vector<T> values;
  for (size_t i = 0; i < map.Pixels().size(); ++i) {
    if (map.Pixels()[i] == kMarked) values.push_back(image.Pixels()[i]);
  }
  return values;
}

// Records the cells in the order they are handed over. A layout without a region gives an empty
// list.
std::vector<CGridRectPair> BlocksOf(Size frame, const BlockLayout& layout, Size minBlock = {}) {
  std::vector<CGridRectPair> blocks;
  const auto collect = [&](Cells cells) {
    blocks.insert(blocks.end(), cells.begin(), cells.end());
    return 0;
  };
  RunOnBlocks(frame, layout, collect, minBlock);
  return blocks;
}

TEST(PixelTests, HardCutMarksTheLowerBoundButNotTheUpper) {
  const Frame light = FrameOf({3, 2}, {5000, 5001, 65000, 65001, 6000, 6001});
  const Frame dark = FrameOf({3, 2}, {0, 6000, 6000, 6000, 4000, 6000});
  Map map({3, 2});
  EXPECT_EQ(MarkOutOfRangePixels(map, light, {}, map.Bounds(), -1, 70000), 0);
  // The light value 6000 is within the range, so that pixel is marked for its dark value 4000.
  EXPECT_EQ(MarkOutOfRangePixels(map, light, dark, map.Bounds(), 5000, 65000), 3);
  EXPECT_THAT(MarkedValues(map, light), ElementsAre(5000, 65001, 6000));
  // The first two areas are only one pixel wide or high; the other two reach past the left and the
  // right side of the frame.
  for (const Rect& area :
       {Rect{1, 0, 1, 1}, Rect{0, 1, 2, 1}, Rect{-1, 0, 2, 1}, Rect{0, 0, 3, 1}}) {
    EXPECT_EQ(MarkOutOfRangePixels(map, light, dark, area, 5000, 65000), kRejected);
  }
}

TEST(PixelTests, ResponseRules) {
  const Frame light = FrameOf({2, 2}, {0, 9, 10, 11});
  const auto marked = [&](NoResponse rule) {
    Map map({2, 2});
    MarkLightNotAboveDarkPixels(map, light, Frame({2, 2}, 10), map.Bounds(), rule);
    return MarkedValues(map, light);
  };
  EXPECT_THAT(marked(NoResponse::LightIsZero), ElementsAre(0));
  EXPECT_THAT(marked(NoResponse::LightBelowDark), ElementsAre(0, 9));
  EXPECT_THAT(marked(NoResponse::LightNotAboveDark), ElementsAre(0, 9, 10));
}

TEST(PixelTests, MeanRatioRepeatsWithoutTheMarkedPixels) {
  Image<float> image({5, 2}, 1);
  image(0, 0) = 100;  // Mean 11.2 with it, 1.33 without.
  image(1, 1) = 4;
  Map map({5, 2});
  // The first round has the upper limit 2 * 11.2 = 22.4, which 4 passes. Without the 100 the limit
  // falls to 2.67, and 4 is marked too.
  EXPECT_EQ(MarkOutOfMeanRatioPixels(map, image, map.Bounds(), {0.01F, 2}), 2);
  EXPECT_THAT(MarkedValues(map, image), ElementsAre(100, 4));
}

TEST(Blocks, ColumnsFollowTheLatticeOfTheFrame) {
  using Columns = std::vector<std::pair<int, int>>;
  // Unlike the cells of CGridPartition, blocks are cut off at the margins: 4 to 31, not 4 to 35. A
  // narrower first block leaves a gap, here columns 10 to 31. A minimum width extends the first
  // block to the right and the last to the left, so they may overlap their neighbours.
  const struct {
    const char* name;
    BlockLayout layout;
    int minWidth;
    Columns expected;
  } cases[] = {
      {"margins", {{4, 0, 5, 0}, {32, 2}}, 0, {{4, 31}, {32, 63}, {64, 94}}},
      {"wide margin", {{40, 0, 0, 0}, {32, 2}}, 0, {{40, 63}, {64, 95}, {96, 99}}},
      {"first width", {{}, {32, 2}, 10}, 0, {{0, 9}, {32, 63}, {64, 95}, {96, 99}}},
      {"last width", {{}, {32, 2}, 0, 36}, 0, {{0, 31}, {32, 63}, {64, 99}}},
      {"minimum", {{28, 0, 0, 0}, {32, 2}}, 10, {{28, 37}, {32, 63}, {64, 95}, {90, 99}}},
      {"raised", {{}, {-1, 2}}, 50, {{0, 49}, {50, 99}}},
      {"no region", {{60, 0, 60, 0}, {32, 2}}, 0, {}},
  };
  for (const auto& c : cases) {
    Columns columns;
    for (const Rect& block : BlocksOf({100, 2}, c.layout, {c.minWidth, 0})) {
      columns.emplace_back(block.left, block.right);
    }
    EXPECT_EQ(columns, c.expected) << c.name;
  }
  const auto unreached = [](Cells) { return 1; };
  EXPECT_EQ(RunOnBlocks({100, 2}, {{}, {32, 1}}, unreached), kRejected);
  // A negative margin is refused here, while CGridPartition takes it as 0.
  EXPECT_EQ(RunOnBlocks({100, 2}, {{0, 0, -1, 0}, {32, 2}}, unreached), kRejected);
}

TEST(Blocks, OnlyTheOutermostHaveAStrip) {
  const auto blocks =
      BlocksOf({30, 30}, {.margins = {2, 3, 4, 5}, .block = {10, 10}, .edgeMode = true});
  ASSERT_EQ(blocks.size(), 9U);
  // The second rectangle extends the block to the frame's edge, but only on its outer sides. The
  // block {20, 10, 25, 19} therefore grows to column 29 and keeps its rows.
  EXPECT_EQ(blocks[0], (CGridRectPair{{2, 3, 9, 9}, true, {0, 0, 9, 9}}));
  EXPECT_EQ(blocks[5], (CGridRectPair{{20, 10, 25, 19}, true, {20, 10, 29, 19}}));
  EXPECT_FALSE(blocks[4].flag);
}

TEST(EdgeTests, StripHasItsOwnFactorsAndSmallCellsAreLeftAlone) {
  Frame image = Checkerboard({6, 4});
  image(0, 0) = 110;  // Within the strip's bounds.
  image(0, 1) = 160;
  const auto ratios = MakeImage<float>({6, 4}, [&](int y, int x) { return image(y, x); });
  const auto marked = [&](bool flag, int markedBefore) {
    const CGridRectPair cell[] = {{{0, 1, 5, 3}, flag, {0, 0, 5, 3}}};
    Map map({6, 4});
    std::ranges::fill(map.Row(3).first(markedBefore), kMarked);
    // Copied before the first test marks anything, so that both tests start from the same map.
    Map other = map;
    const int bySigma = MarkEdgeSigmaOutliersInCells(map, image, {{3, 3}, {20, 20}}, cell);
    return std::pair(bySigma, MarkOutOfMeanRatioPixelsInCells(
                                  other, ratios, {{0.95F, 1.05F}, {0.5F, 1.5F}}, cell));
  };
  // Row 0 is the strip. There 160 is 60 sigma above the median and 1.6 times the mean, past 20 and
  // 1.5, while 110 stays within both. One mark in row 3 leaves 17 of the 18 inner pixels.
  EXPECT_EQ(marked(true, 1), std::pair(1, 1));
  EXPECT_EQ(marked(true, 2), std::pair(0, 0));  // 16 pixels are left.
  EXPECT_EQ(marked(false, 0), std::pair(0, 0));
}

TEST(Sample, EqualsSortingToTheLastBit) {
  CSample sample;
  for (const int high : {3, 200, 65535}) {
    const Frame frame = RandomFrame({37, 12}, 0, high);
    std::vector<double> values(frame.Pixels().begin(), frame.Pixels().end());
    std::ranges::sort(values);
    double sum = 0;
    double squares = 0;
    for (const double value : values) sum += value;
    // Adds from the smallest value up. The squares are rounded, so another order could change the
    // last bit; the plain sum of whole numbers is exact in any order.
    for (const double value : values) squares += (value - sum / 444) * (value - sum / 444);

    sample.Collect(frame, frame.Bounds());
    EXPECT_EQ(sample.Median(), (values[221] + values[222]) / 2);
    EXPECT_EQ(sample.Sigma(false), std::sqrt(squares / 443));
    EXPECT_EQ(sample.Sigma(true), std::sqrt(squares / 444));
  }
}

TEST(SigmaTests, MedianSigmaChoosesItsPixels) {
  Frame image = Checkerboard({10, 10});
  image(0, 0) = 0;     // With it sigma is 10.
  image(0, 1) = 1100;  // With it, 100. Marked beforehand.
  image(0, 2) = 110;
  const auto marked = [&](MedianSigmaTest test) {
    Map map({10, 10});
    map(0, 1) = kMarked;
    // Replaces whatever factors the caller gave.
    test.factors = {5, 5};
    MarkBlockMedianSigmaOutliers(map, image, {.block = {10, 10}}, test);
    // Drops the mark set beforehand, so that only pixels found by the test are returned.
    map(0, 1) = 0;
    return MarkedValues(map, image);
  };
  EXPECT_THAT(marked({}), IsEmpty());
  EXPECT_THAT(marked({.factors = {}, .sigmaOverUnmarked = true}), ElementsAre(0));
  EXPECT_THAT(marked({{}, PixelChoice::Unmarked}), ElementsAre(0));
  // With the zero included, 110 is 1 sigma above the median; once the zero is out it is about 10
  // and past the factor 5.
  EXPECT_THAT(marked({{}, PixelChoice::Unmarked, false, true}), ElementsAre(0, 110));
  image(0, 1) = 0;
  EXPECT_THAT(marked({{}, PixelChoice::NonZero}), ElementsAre(0, 110));
}

TEST(SigmaTests, OnlyMedianSigmaRoundsItsMedianDown) {
  const Frame image = FrameOf({2, 2}, {10, 11, 12, 13});
  const BlockLayout layout{.block = {2, 2}};
  Map map({2, 2});
  Map trimmed({2, 2});
  // The median is 11.5. Rounded down to 11, it equals one pixel, which a factor of 0 then spares;
  // the trimmed test keeps 11.5 and marks all four.
  EXPECT_EQ(MarkBlockMedianSigmaOutliers(map, image, layout, {{0, 0}}), 3);
  EXPECT_EQ(MarkBlockTrimmedSigmaOutliers(trimmed, image, layout, {{0, 0}, 9}), 4);
}

TEST(SigmaTests, TrimmingKeepsAnOutlierFromHidingAnother) {
  Frame image = Checkerboard({10, 10});
  image(0, 0) = 5000;
  image(0, 1) = 110;
  // A trim of 50 leaves the pixel at 5000 out of the sigma, so 110 stands out as well. One of 5000
  // keeps it, sigma rises to about 490, and only the large outlier is marked.
  for (const auto& [trim, expected] : {std::pair(50.0F, 2), std::pair(5000.0F, 1)}) {
    Map map({10, 10});
    EXPECT_EQ(MarkBlockTrimmedSigmaOutliers(map, image, {.block = {10, 10}}, {{5, 5}, trim}),
              expected);
  }
}

TEST(SigmaTests, RobustFactorsDoubleInTheTopCorners) {
  // Every block of 9 x 9 has the median 100, the median deviation 1, and one pixel 8 above.
  const Frame image =
      MakeImage({27, 18}, [](int y, int x) { return y % 9 == 4 && x % 9 == 4 ? 108 : 99 + x % 3; });
  Map map({27, 18});
  const BlockLayout layout{.block = {9, 9}};
  // Six blocks have one outlier each, 8 deviations up. The doubled factor 10 spares the two in the
  // top corners, and the next call, without doubling, adds just these two.
  EXPECT_EQ(MarkBlockRobustSigmaOutliers(map, image, layout, {2, 2}, {{5, 5}, true}), 4);
  EXPECT_EQ(map(4, 4) | map(4, 22), 0);
  EXPECT_EQ(MarkBlockRobustSigmaOutliers(map, image, layout, {2, 2}, {{5, 5}}), 2);
  EXPECT_EQ(MarkBlockRobustSigmaOutliers(map, Frame({27, 18}, 7), layout, {2, 2}, {{0, 0}}), 0);
  EXPECT_EQ(MarkBlockRobustSigmaOutliers(map, image, layout, {1, 2}, {{5, 5}}), kRejected);
}

TEST(SigmaTests, OverlappingCellsOnThreadsCountEachPixelOnce) {
  Frame image = RandomFrame({200, 200}, 90, 110);
  for (int y = 0; y < 200; ++y) image(y, y) = 1000;
  CGridPartition partition;
  // Sixteen cells cover the same whole frame, so several threads find the same 200 pixels.
  partition.Assign(image.Bounds(), std::vector<CGridRectPair>(16, {image.Bounds()}),
                   CGridPartition::CellKind::Plain, {}, 8);
  Map map({200, 200});
  EXPECT_EQ(RunRobustSigmaCellsInThreads(map, image, partition, {{7, 7}}), 200);
}

TEST(LineTests, ColumnMediansSetTheSpread) {
  // The medians 100, 102 and 104 have a standard deviation of 2.
  const Frame image = FrameOf({3, 3}, {100, 102, 104, 100, 102, 104, 97, 107, 106});
  Map map({3, 3});
  EXPECT_EQ(FindDefectColumnsByMedian(map, image, {0, 0, 2, 0}, {2, 2}), 0);
  EXPECT_EQ(FindDefectColumnsByMedian(map, image, {0, 2, 0, 2}, {2, 2}), 0);
  // The limits are 102 - 4 and 102 + 4, the same for each column: 97 and 107 fall outside, 106 is
  // just on the limit.
  EXPECT_EQ(FindDefectColumnsByMedian(map, image, {}, {2, 2}), 2);
  EXPECT_THAT(MarkedValues(map, image), ElementsAre(97, 107));
}

TEST(LineTests, FixedColumnsAreTestedAsFarAsTheFrameReaches) {
  // The tested columns are 62, 188 and so on in steps of 126. A width of 2400 has room for 19 of
  // them, yet only 18 are tested.
  for (const auto& [width, expected] : {std::pair(62, 0), {189, 2}, {2204, 17}, {2400, 18}}) {
    Frame image = Checkerboard({width, 40});
    for (int x = 62; x < width; x += 126) image(1, x) = 120;
    // Puts 0 into the columns between, so that testing a wrong one would add marks.
    for (int x = 0; x < width; ++x) image(2, x) = x % 126 == 62 ? 100 : 0;
    Map map(image.GetSize());
    EXPECT_EQ(MarkLineStatOutliersU16(map, image, {6, 6}, false), expected) << width;
  }
}

TEST(LineTests, AFailingSegmentCondemnsItsLine) {
  Frame image({25, 20}, 1000);
  for (int x = 19; x < 25; ++x) image(3, x) = 900;  // Only the last, shifted segment holds all six.
  for (int y = 0; y < 10; ++y) image(y, 7) = 1060;
  image(15, 15) = 60000;  // Counts as the median.
  Map map({25, 20});
  // The crossing at (3, 7) counts for both lines, so 45 is returned for 44 marked pixels. In row
  // 3, columns 15 to 24 average 940, which is 0.06 below 1000 and past 0.055; five weak pixels
  // would give only 0.05.
  EXPECT_EQ(MarkLineStatOutliersU16B(map, image, {0.5F, 10, 0.055F}), 25 + 20);
  EXPECT_EQ(map, MakeImage<uint8_t>({25, 20},
                                    [](int y, int x) { return y == 3 || x == 7 ? kMarked : 0; }));
  // A segment longer than both sides fits nowhere and marks nothing, while a length of 0 is
  // refused.
  EXPECT_EQ(MarkLineStatOutliersU16B(map, image, {0.5F, 1000, 0.055F}), 0);
  EXPECT_EQ(MarkLineStatOutliersU16B(map, image, {0.5F, 0, 0.055F}), kRejected);
}

TEST(LineTests, ChamferFillRoundsItsMediansUp) {
  Frame image = FrameOf({6, 3}, {0, 0, 10, 11, 0, 0, 0, 0, 13, 14, 0, 0, 0, 0, 0, 0, 0, 0});
  // Each median is rounded up before the next is taken: the row medians 10.5 and 13.5 become 11
  // and 14, and their median 12.5 becomes 13. One median of the four values would be 12. Row 0 is
  // filled two pixels deep on each side, row 1 one pixel.
  ComputeLineMedians(image, 2, {2, 0, 3, 1});
  EXPECT_EQ(image,
            FrameOf({6, 3}, {13, 13, 10, 11, 13, 13, 13, 0, 13, 14, 0, 13, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace fpdcalib::test
