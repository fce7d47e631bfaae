#include "correction/exposure_line/preview.h"

#include <gmock/gmock.h>

#include <climits>

#include "correction/exposure_line/row_boundary.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

TEST(Preview, ListsTheBandsOfEachStatus) {
  const struct {
    int firstBandRow;
    uint16_t expLine;
    uint8_t status;
    std::vector<int> ends;
    std::vector<int> starts;
    bool error;
  } cases[] = {
      {0, 19, 2, {9, 19, 29, 35}, {10, 20, 35}, false},
      {0, 3, 4, {3, 13, 23, 35}, {10, 20, 35}, false},
      {4, 3, 2, {3, 7, 17, 27, 35}, {4, 14, 24, 34, 35}, false},
      {4, 4, 4, {8, 18, 28, 35}, {4, 14, 24, 34, 35}, false},
      {0, 40, 0, {5, 35}, {35}, false},
      {0, 34, 3, {35}, {35}, false},
      {0, 20, 2, {35}, {35}, true},
      {4, 10, 2, {35}, {35}, true},
      {0, 10, 4, {35}, {35}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const PreviewBands bands = ListPreviewBands(35, 10, c.firstBandRow, c.expLine, c.status);
    EXPECT_EQ(bands.ends, c.ends);
    EXPECT_EQ(bands.starts, c.starts);
    EXPECT_EQ(bands.expLineError, c.error);
  }
}

TEST(Preview, SubtractsARampAndSparesClippedPixelsAndMargins) {
  const uint16_t levels[] = {1000, 1300, 1300, 1300, 1300, 1000, 2200, 2200};
  const uint16_t others[] = {0, 10, 4990, 77};
  Frame preview = MakeImage({4, 8}, [&](int y, int x) { return x == 0 ? levels[y] : others[x]; });
  preview(4, 1) = 5000;
  // Over the three treated columns, half the steps are 50 and -200.
  InterpolatePreviewBands(preview, {{10}, {}}, 2, {0, 0, 1, 0}, 5000);
  EXPECT_THAT(preview.Row(0), ElementsAre(1000, 10, 4990, 77));
  EXPECT_THAT(preview.Row(1), ElementsAre(1250, 0, 4940, 77));
  EXPECT_THAT(preview.Row(2), ElementsAre(1312, 22, 5000, 77));
  EXPECT_THAT(preview.Row(4), ElementsAre(1437, 5000, 5000, 77));
  EXPECT_THAT(preview.Row(5), ElementsAre(1000, 10, 4990, 77));
}

TEST(Preview, BandsThatEndAtABandStartStopOneRowEarlier) {
  const Frame original = MakeImage({2, 12}, [](int y, int) { return 1000 + 10 * y * y; });
  Frame byEnds = original;
  Frame byStarts = original;
  InterpolatePreviewBands(byEnds, {{4, 99}, {}}, 1, {}, 5000);
  InterpolatePreviewBands(byStarts, {{}, {5, 99}}, 1, {}, 5000);
  EXPECT_EQ(byStarts, byEnds);
  EXPECT_EQ(byEnds(4, 0), original(4, 0));
  EXPECT_EQ(byEnds(5, 0), original(5, 0) - 45);
}

TEST(RowBoundary, LevelsDarkBlocksAndKeepsAHotPixel) {
  constexpr int kPeriod = 12;
  for (int expLine = 1; expLine < kPeriod - 1; ++expLine) {
    const auto scene = [](int y, int x) { return y == 12 && x == 4 ? 9000 : 1000 + 100 * x; };
    Frame frame = MakeImage({9, 3 * kPeriod + 1}, [&](int y, int x) {
      return y % kPeriod < expLine && y < 3 * kPeriod ? scene(y, x) * 9 / 10 : scene(y, x);
    });
    CorrectRowBoundaryRatio(frame, expLine, kPeriod, {}, 65535);
    EXPECT_EQ(frame, MakeImage(frame.GetSize(), scene)) << expLine;
  }
}

TEST(RowBoundary, RampsBetweenUnequalSteps) {
  // The second block is at 1000, between 1100 above and 1400 below.
  Frame frame =
      MakeImage({7, 20}, [](int y, int) { return y < 10 ? 1100 : (y < 17 ? 1000 : 1400); });
  CorrectRowBoundaryRatio(frame, 7, 10, {}, 65535);
  for (int y = 11; y < 16; ++y) EXPECT_EQ(frame(y, 3), 1100 + 50 * (y - 10));
}

TEST(RowBoundary, AStepInTheLastRowTakesItsPartnersFromAbove) {
  // Period 4 with the line at its last row: the steps lie at rows 3 and 7, the last one.
  const int rows[] = {1000, 1000, 1000, 1000, 1000, 1100, 900, 1000};
  Frame frame = MakeImage({7, 8}, [&](int y, int) { return rows[y]; });
  CorrectRowBoundaryRatio(frame, 3, 4, {}, 65535);
  // Row 6 over rows 4 and 5: 3 x 900 / (1000 + 2 x 1100); row 7 over row 5 alone.
  const int expected[] = {1000, 1000, 1000, 1000, 1000, 1100, 1067, 1100};
  EXPECT_EQ(frame, MakeImage(frame.GetSize(), [&](int y, int) { return expected[y]; }));
}

TEST(Preview, RemedyClipsAndFillsTheMargins) {
  Frame preview({4, 4}, 20000);
  preview(1, 1) = 5;
  RemedyPreviewBands(preview, 0, 8, {1, 1, 0, 2}, 16383, 17000);
  EXPECT_THAT(preview.Row(0), Each(17000));
  EXPECT_THAT(preview.Row(1), ElementsAre(17000, 5, 16383, 16383));
  EXPECT_THAT(preview.Row(2), Each(17000));
}

TEST(Preview, FlatPreviewStaysFlatWhateverTheArguments) {
  Random random;
  const auto any = [&](int high) {
    const int pick = random.Between(-3, high + 1);
    return pick == -3 ? INT_MIN : (pick > high ? INT_MAX : pick);
  };
  for (int round = 0; round < 20000; ++round) {
    const Frame flat({random.Between(1, 12), random.Between(1, 14)}, round % 2 * 500);
    const Margins margins{any(3), any(3), any(3), any(3)};
    const int scale = random.Between(1, 3);
    Frame preview = flat;
    const PreviewBands bands = ListPreviewBands(flat.Height() * scale, any(9), any(5),
                                                random.Between(0, 12), random.Between(1, 4));
    InterpolatePreviewBands(preview, bands, scale, margins, 1000);
    CorrectRowBoundaryRatio(preview, any(9), any(12), margins, 1000);
    ASSERT_EQ(preview, flat) << round;
  }
}

}  // namespace
}  // namespace fpdcalib::test
