/*
 * Checks means and medians over rectangles, 64 x 64 blocks and grid cells, and the class that
 * counts bright blocks or finds the largest block median. Block results are compared with a slow
 * reference that sorts each block at positions listed by hand. The 32-bit variants get the same
 * frames scaled by 65536, so their medians must scale alike. Fake thread limits and an interceptor
 * drive the paths where workers cannot start.
 */
#include "correction/statistics/image_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

#include "correction/statistics/gain_arith.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

/// The largest upper median of the 64 x 64 blocks at these positions, cut to the frame, by sorting.
uint16_t MaxMedianBySorting(const Frame& frame, const std::vector<int>& tops,
                            const std::vector<int>& lefts) {
  uint16_t largest = 0;
  for (const int top : tops) {
    for (const int left : lefts) {
      // Rectangles are left, top, right, bottom with both ends included, hence 63 for a side of
      // 64.
      Frame block(frame.View().Sub(Intersect({left, top, left + 63, top + 63}, frame.Bounds())));
      std::ranges::sort(block.Pixels());
      // With an even count this takes the higher of the two middle values, so 4096 pixels give the
      // one at index 2048.
      largest = std::max(largest, block.Pixels()[block.Pixels().size() / 2]);
    }
  }
  return largest;
}

/// Brighter towards the last block, with noise, so that a misplaced block changes the result.
Frame NoisyRamp(Size size) {
  Random random;
  return MakeImage(size, [&](int y, int x) { return 40 * y + 30 * x + random.Between(0, 3000); });
}

Image<uint32_t> Times65536(const Frame& frame) {
  return MakeImage<uint32_t>(frame.GetSize(),
                             [&](int y, int x) { return uint32_t{frame(y, x)} << 16; });
}

TEST(ImageStatistics, MeansAndMediansOfRectangles) {
  const uint16_t pixels[] = {9, 1, 2, 50, 4, 3, 7, 7, 100};
  const ConstFrameView image(pixels, {3, 3});
  const struct {
    Rect area;
    uint32_t mean, median;
  } cases[] = {
      {{1, 0, 2, 1}, 2, 2},   {{0, 1, 0, 1}, 50, 50}, {{0, 0, 2, 2}, 20, 7},
      {{0, 0, 0, 1}, 29, 29}, {{0, 0, 3, 2}, 0, 0},   {{0, 0, 2, 3}, 0, 0},
      {{-1, 0, 2, 2}, 0, 0},  {{2, 0, 1, 2}, 0, 0},   {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(ComputeRectMean(image, c.area), c.mean);
    EXPECT_EQ(ComputeRectMedianU16(image, c.area), c.median);
  }
  EXPECT_EQ(ComputeImageMean(image), 20U);
  EXPECT_EQ(ComputeImageMean({}), 0U);
}

TEST(ImageStatistics, LargeValuesDoNotOverflow) {
  EXPECT_EQ(ComputeImageMean(Frame({kMaxFrameSide, 5}, 65535)), 65535U);
  const uint32_t sums[] = {UINT32_MAX, UINT32_MAX - 3};
  // The middle of the two is UINT32_MAX - 1.5, cut to UINT32_MAX - 2. Adding them in 32 bits would
  // wrap.
  EXPECT_EQ(ComputeRectMedianU32({sums, {2, 1}}, {0, 0, 1, 0}), UINT32_MAX - 2);
}

TEST(ImageStatistics, MaxBlockMedianFollowsTheBlockLayout) {
  const struct {
    Size size;
    std::vector<int> tops, lefts;
  } cases[] = {
      {{1, 1}, {0}, {0}},
      {{100, 34}, {0}, {0, 36}},
      {{40, 150}, {0, 64, 86}, {0}},
      {{100, 200}, {0, 64, 128, 192}, {0, 36}},  // The last band is cut, not moved back.
      {{64, 270}, {0, 64, 128, 192, 206}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.height);
    const Frame frame = NoisyRamp(c.size);
    const uint16_t expected = MaxMedianBySorting(frame, c.tops, c.lefts);
    EXPECT_EQ(ComputeMaxBlockMedianU16(frame), expected);
    EXPECT_EQ(ComputeMaxBlockMedianU32(Times65536(frame)), uint32_t{expected} << 16);
  }
  EXPECT_EQ(ComputeMaxBlockMedianU16({}), std::nullopt);
}

TEST(ImageStatistics, MaxGridMedianFindsTheBrightestCellInAnyGroup) {
  const Size size{24, 20};
  // The 120 cells do not divide evenly by 7, and 120 groups leave one cell in each. The indices
  // below pick the first cell, one in the middle and the last.
  for (const int groups : {1, 7, 120}) {
    CGridPartition partition;
    ASSERT_TRUE(partition.Partition(size, {}, {2, 2}, groups, false));
    for (const int index : {0, 70, 119}) {
      Frame frame(size, 10);
      frame(4, 4) = 60000;  // One bright pixel does not make a bright cell; two of four do.
      const Rect cell = partition.Cells()[index];
      frame(cell.top, cell.left) = 11;
      frame(cell.bottom, cell.right) = 900;
      // The chosen cell holds 10, 10, 11, 900, whose upper median is 11. The cell with the single
      // bright pixel stays at 10.
      EXPECT_EQ(ComputeMaxGridMedianU16(frame, partition), 11) << groups << " " << index;
      EXPECT_EQ(ComputeMaxGridMedianU32(Times65536(frame), partition), 11U << 16);
    }
  }
}

TEST(ImageStatistics, OnlySeveralGroupsNeedThreads) {
  FakeSystem system;
  system.threadsLeft = 0;
  const Frame frame({8, 8}, 5);
  CGridPartition partition;
  // A partition without cells gives 0, whereas a thread that cannot start gives no value at all.
  EXPECT_EQ(ComputeMaxGridMedianU16(frame, partition), 0);
  ASSERT_TRUE(partition.Partition({8, 8}, {}, {4, 4}, 1, false));
  EXPECT_EQ(ComputeMaxGridMedianU16(frame, partition), 5);
  ASSERT_TRUE(partition.Partition({8, 8}, {}, {4, 4}, 2, false));
  EXPECT_EQ(ComputeMaxGridMedianU16(frame, partition), std::nullopt);
}

TEST(GainArith, ABlockIsBrightFromHalfOfItsPixels) {
  // Rows 68 to 99 are half of each lower block, which starts at row 36.
  Frame frame = MakeImage({100, 100}, [](int y, int) { return y >= 68 ? 500 : 499; });
  CGainArithBaseT<uint16_t> arith(frame.GetSize());
  EXPECT_EQ(arith.CountBrightBlocks(frame, 500), 2);
  // This pixel lies in the lower right block alone, which drops to 2047 bright pixels of 4096. The
  // lower left block ends at column 63 and keeps its 2048.
  frame(99, 99) = 499;
  EXPECT_EQ(arith.CountBrightBlocks(frame, 500), 1);
  EXPECT_EQ(arith.CountBrightBlocks(frame, 0), 4);
  EXPECT_EQ(arith.CountBrightBlocks(Frame({100, 99}), 0), -1);
}

TEST(GainArith, MovesTheLastBlocksBack) {
  const Frame frame = NoisyRamp({100, 200});
  CGainArithBaseT<uint32_t> arith(frame.GetSize());
  ASSERT_EQ(arith.GetMaxBlockMedian(Times65536(frame)), AuxiliaryResult::Ok);
  // Here the last band starts at 200 - 64 = 136, where ComputeMaxBlockMedianU16 would cut it at
  // 192.
  EXPECT_EQ(arith.LargestMedian() >> 16, MaxMedianBySorting(frame, {0, 64, 128, 136}, {0, 36}));
}

TEST(GainArith, RefusesASecondCallerAndReportsAMissingThread) {
  /// Calls in from another thread while the first call is starting its workers.
  struct Intruder : CInterceptor {
    Frame frame{{128, 128}};
    CGainArithBaseT<uint16_t> arith{frame.GetSize()};
    int answer = 0;
    bool AllowThreadStart() override {
      // The join makes the answer available before the first call goes on. It also means the
      // second call has to return at once, since waiting for the first would deadlock.
      std::thread([this] { answer = arith.CountBrightBlocks(frame, 1); }).join();
      return false;
    }
  } intruder;
  SetInterceptor(&intruder);
  EXPECT_EQ(intruder.arith.CountBrightBlocks(intruder.frame, 1), -4);
  // The interceptor is a local object, so it has to be unset before it goes out of scope.
  SetInterceptor(nullptr);
  EXPECT_EQ(intruder.answer, -2);
}

}  // namespace
}  // namespace fpdcalib::test
