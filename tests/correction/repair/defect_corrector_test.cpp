/*
 * Tests the defect correction step as a caller drives it, and the two helpers that correct a
 * single exposure row. The fixture keeps one corrector, one set of settings and one noise frame:
 * Load hands over the maps with the current settings, Repaired runs a copy of a frame through the
 * corrector, and RowsChangedBy reports which rows came back different. A test that switches method
 * or buildPlan sets it first and then loads again. The last test feeds random maps, extreme
 * settings and tiny frames through the same path.
 */
#include "correction/repair/defect_corrector.h"

#include <gmock/gmock.h>

#include <climits>

#include "correction/repair/exposure_row.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Width comes first: 24 columns and 32 rows.
constexpr Size kSize{24, 32};

DefectMaps NoDefects(Size size = kSize) { return DefectData(size).Template(); }

// Keeps the pixel marks and the row flag in step; at this frame size each bad row adds 24 marked
// pixels.
void AddBadRow(DefectMaps& maps, int row) {
  std::ranges::fill(maps.pixelMap.Row(row), kMarked);
  maps.rowFlags[row] = kMarked;
}

class DefectStep : public testing::Test {
 protected:
  void Load(const DefectMaps& maps) { ASSERT_EQ(corrector_.Load(maps, settings_), ResultCode::Ok); }

  // The frame is taken by value, so the caller's copy stays unrepaired for comparison.
  Frame Repaired(Frame frame, const DefectRequest& request = {}) {
    EXPECT_EQ(corrector_.ApplyDefectCalibration(frame, request, settings_), ResultCode::Ok);
    return frame;
  }

  // A row is listed once one pixel differs from noise_. A repair that happened to return the old
  // values would go unseen, which the wide random range makes unlikely.
  std::vector<int> RowsChangedBy(const DefectRequest& request) {
    const Frame frame = Repaired(noise_, request);
    std::vector<int> rows;
    for (int y = 0; y < frame.Height(); ++y) {
      if (!std::ranges::equal(frame.Row(y), noise_.Row(y))) rows.push_back(y);
    }
    return rows;
  }

  const Frame noise_ = RandomFrame(kSize, 1000, 60000);
  DefectSettings settings_{
      .margins = {}, .withLinePairs = true, .expLinePeriod = 10, .expLineStart = 0};
  CDefectCorrector corrector_;
};

TEST_F(DefectStep, WithoutATemplateOnlyFramesWithAStatusPass) {
  Frame frame = noise_;
  const auto apply = [&](const DefectRequest& request) {
    return corrector_.ApplyDefectCalibration(frame, request, settings_);
  };
  // With period 10 and start 0, status 4 refuses expLine 10, while status 2 refuses 20 but takes
  // 19 in the next test. Status 3 is accepted and must leave the frame as it was.
  EXPECT_EQ(apply({.expLine = 3}), ResultCode::InvalidArgument);
  EXPECT_EQ(apply({.expLine = 20, .expStatus = 2}), ResultCode::InvalidArgument);
  EXPECT_EQ(apply({.expLine = 10, .expStatus = 4}), ResultCode::InvalidArgument);
  EXPECT_EQ(apply({.expLine = 3, .expStatus = 4, .skipPixels = true}), ResultCode::InvalidArgument);
  EXPECT_EQ(apply({.expLine = 3, .expStatus = 3}), ResultCode::Ok);
  EXPECT_EQ(frame, noise_);
}

TEST_F(DefectStep, RepairsTheDisturbedRowOfEveryBand) {
  // The next hit would be 31, but that is the last row and it stays unchanged.
  EXPECT_THAT(RowsChangedBy({.expLine = 1, .expStatus = 4}), ElementsAre(1, 11, 21));
  // Status 2 counts half rows here: 19 / 2 gives row 9 of a band and 7 / 2 gives row 3, hence row
  // 13 below, where only the even columns change.
  EXPECT_THAT(RowsChangedBy({.expLine = 19, .expStatus = 2}), ElementsAre(9, 19, 29));
  const Frame halfRows = Repaired(noise_, {.expLine = 7, .expStatus = 2});
  for (int x = 0; x < kSize.width; ++x) EXPECT_EQ(halfRows(13, x) == noise_(13, x), x % 2 == 1);
  const Frame lines = Repaired(noise_, {3, 4, true, true});
  EXPECT_EQ(lines(13, 5), (noise_(11, 5) + noise_(15, 5)) / 2);

  settings_.expLineStart = 5;
  // Start 5 leaves a short first band, rows 0 to 4. Offset 2 fits into it and into the later bands
  // (2, 5 + 2, 15 + 2, 25 + 2); offset 7 does not, and its third hit, 32, is past the frame.
  EXPECT_THAT(RowsChangedBy({.expLine = 2, .expStatus = 2}), ElementsAre(2, 7, 17, 27));
  EXPECT_THAT(RowsChangedBy({.expLine = 7, .expStatus = 4}), ElementsAre(12, 22));
  EXPECT_FALSE(corrector_.IsLoaded());
}

TEST_F(DefectStep, MarksAndPairsOfOneFrameDoNotOutliveIt) {
  DefectMaps maps = NoDefects();
  AddBadRow(maps, 14);
  Load(maps);
  const Frame before = Repaired(noise_, {.lineFlag = true});
  // Row 13 lies beside bad row 14 for this request only, so the repeated repair below must equal
  // the one made before it.
  EXPECT_THAT(RowsChangedBy({3, 4, true}), ElementsAre(3, 13, 14, 23));
  EXPECT_EQ(Repaired(noise_, {.lineFlag = true}), before);

  // A mark set by hand in the work map lasts for one frame: the first call still repairs row 20,
  // the second finds the template restored.
  corrector_.Data()->EditWorkMap()(20, 4) = kMarked;
  EXPECT_THAT(RowsChangedBy({}), ElementsAre(14, 20));
  EXPECT_THAT(RowsChangedBy({}), ElementsAre(14));
}

TEST_F(DefectStep, UsesThePlanFromOneHundredDefects) {
  // On this level the two precisions of the line-pair interpolation disagree.
  const Frame flat(kSize, 1001);
  DefectMaps maps = NoDefects();
  // Four rows of 24 pixels and three single pixels make 99 defects, one short of the plan; (5, 12)
  // is the hundredth.
  for (const int row : {10, 11, 20, 25}) AddBadRow(maps, row);
  for (const int x : {3, 6, 9}) maps.pixelMap(5, x) = kMarked;
  Load(maps);
  const Frame direct = Repaired(flat);

  settings_.buildPlan = true;
  Load(maps);
  EXPECT_EQ(Repaired(flat), direct);
  maps.pixelMap(5, 12) = kMarked;
  Load(maps);
  EXPECT_NE(Repaired(flat), direct);
}

TEST_F(DefectStep, KnownExposureRowKeepsItsDetail) {
  Load(NoDefects());
  Frame frame(kSize, 1000);
  for (int x = 0; x < kSize.width; ++x) frame(9, x) = x % 4 < 2 ? 1800 : 2200;
  // 32 + 9 stands for row 9. That row averages 2000 between rows of 1000, so it is halved: 1800
  // becomes 900, 2200 becomes 1100, and the pattern survives.
  const Frame levelled = Repaired(frame, {.expLine = kSize.height + 9});
  EXPECT_THAT(levelled.Row(9).first(4), ElementsAre(900, 900, 1100, 1100));

  EXPECT_THAT(RowsChangedBy({.expLine = kSize.height - 1}), ElementsAre());
  settings_.expLineSpansTwoRows = true;
  EXPECT_THAT(RowsChangedBy({.expLine = 9}), ElementsAre(8, 9, 10));
  EXPECT_THAT(RowsChangedBy({.expLine = 6}), ElementsAre(6, 7));
  EXPECT_THAT(RowsChangedBy({.expLine = 9, .lineFlag = true}), ElementsAre(9, 10));
}

TEST(ExposureRow, SmoothsTheHalfThatWasFurtherOff) {
  const std::vector<uint8_t> defects{0, 0, 0, 0, 0, kMarked, 0};
  // 4016 is four times the level above, while 2004 already fits the level below, so the first case
  // smooths the even columns. 4008 is twice its level and turns the roles round. Marked column 5
  // keeps the 7 it started with.
  const auto corrected = [&](const std::vector<uint16_t>& original) {
    Frame frame = MakeImage({7, 5}, [](int y, int) { return y < 2 ? 1004 : (y > 2 ? 2004 : 7); });
    CorrectExposureLineRow(frame, 2, 1900, original, defects);
    return std::vector(frame.Row(2).begin(), frame.Row(2).end());
  };
  // Even columns go to the level above (1004), odd ones to that below, limited to 1900.
  EXPECT_THAT(corrected({4016, 2004, 4016, 2004, 4016, 9, 4016}),
              ElementsAre(1541, 1900, 1541, 1900, 973, 7, 405));
  EXPECT_THAT(corrected({1004, 4008, 1004, 4008, 1004, 9, 1004}),
              ElementsAre(1004, 1393, 1004, 1393, 1004, 7, 705));
  EXPECT_THAT(corrected({0, 50, 0, 50, 0, 50, 0}), Each(7));
}

TEST(ExposureRow, ContinuesTrendsWithinThePixelRange) {
  const uint16_t columns[][13] = {{0, 100, 110, 130, 900, 500, 1, 1, 700, 600, 570, 530, 0},
                                  {0, 0, 300, 600, 900, 950, 1, 1, 980, 990, 900, 810, 720},
                                  {0, 0, 300, 600, 90, 100, 1, 1, 20, 10, 100, 190, 280}};
  // Each line of the table is one column from top to bottom; the 1s in rows 6 and 7 are the values
  // to be replaced.
  Frame frame = MakeImage({3, 13}, [&](int y, int x) { return columns[x][y]; });
  ContinueColumnTrends(frame, 7, 1000);
  EXPECT_THAT(frame.Row(6), ElementsAre(520, 650, 0));
  // The second column stops at the limit 1000 and the third at 0, so a steep trend cannot wrap
  // around.
  EXPECT_THAT(frame.Row(7), ElementsAre(660, 1000, 0));
}

TEST_F(DefectStep, ClusterCorrectorsIgnoreExposureLinesAndLineRepair) {
  DefectMaps maps = NoDefects();
  maps.pixelMap(8, 8) = kMarked;
  // Only the flag is set, without pixel marks, so row 20 could change through line repair alone.
  maps.rowFlags[20] = kMarked;
  Load(maps);
  const Frame byNeighbours = Repaired(noise_);
  for (const int method : {1, 2, 3}) {
    settings_.method = method;
    Load(maps);
    EXPECT_THAT(RowsChangedBy({3, 4, true}), ElementsAre(8));
    EXPECT_NE(Repaired(noise_), byNeighbours);
  }
}

TEST_F(DefectStep, SurvivesAnySettingsOnTinyFrames) {
  Random random;
  // -3 and 12 become the extreme integers, 7 to 11 become 0, and -2 to 6 stand for themselves, so
  // ordinary values still turn up often.
  const auto any = [&] {
    const int pick = random.Between(-3, 12);
    return pick == -3 ? INT_MIN : (pick == 12 ? INT_MAX : (pick > 6 ? 0 : pick));
  };
  const auto coin = [&] { return random.Between(0, 1) == 1; };
  for (int round = 0; round < 3000; ++round) {
    const Size size{random.Between(1, 14), random.Between(1, 14)};
    DefectMaps maps = NoDefects(size);
    for (uint8_t& pixel : maps.pixelMap.Pixels()) pixel = coin();
    for (uint8_t& flag : maps.rowFlags) flag = coin();
    for (uint8_t& flag : maps.colFlags) flag = coin();
    settings_ = {.margins = {any(), any(), any(), any()},
                 .chamfer = any(),
                 .withLinePairs = true,
                 .buildPlan = coin(),
                 .badLinesMethod = round % 3,
                 .expLinePeriod = any(),
                 .expLineStart = any(),
                 .expLineSpansTwoRows = coin()};
    Load(maps);
    // The margins may now differ from those given to Load, and the correction must still return
    // Ok.
    if (coin()) settings_.margins = {};
    Repaired(RandomFrame(size, 0, coin() ? 1 : 65535), {any(), any(), coin()});
    // Marks added for an exposure line must be gone again after each frame.
    ASSERT_EQ(Map(corrector_.Data()->WorkMap()), maps.pixelMap);
  }
}

}  // namespace
}  // namespace fpdcalib::test
