// Single operations against values worked out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "restoration/odml/line_repair.h"
#include "restoration/odml/settings.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using namespace odml;
using testing::ElementsAre;

// The first row sets the width, so there must be at least one row and none may be shorter than it.
Frame FrameOf(const std::vector<std::vector<int>>& rows) {
  const Size size{static_cast<int>(rows[0].size()), static_cast<int>(rows.size())};
  return MakeImage(size, [&](int y, int x) { return rows[y][x]; });
}

/// One digit per pixel, with '.' for 0.
Map MapOf(const std::vector<std::string>& rows) {
  const Size size{static_cast<int>(rows[0].size()), static_cast<int>(rows.size())};
  return MakeImage<uint8_t>(size,
                            [&](int y, int x) { return rows[y][x] == '.' ? 0 : rows[y][x] - '0'; });
}

// The default radii give each of the four passes a window along one direction only. WD is given as
// 1 but expected as 0, so a value in it does not survive.
TEST(OdMlParameters, ZerosSelectTheDefaults) {
  const OdMlParams expected{.PA = {0, 0, 1, 0},
                            .PB = {1, 1, 0, 1},
                            .PK = {65535, 65535, 65535, 65535},
                            .PF = {128, 128, 128, 128},
                            .PG = {98, 98, 98, 98},
                            .PPA = 1,
                            .PPB = 2,
                            .PS = 7,
                            .WB = 16,
                            .WC = 64,
                            .WK = 4000,
                            .WL = 65535,
                            .WPA = 1,
                            .WPB = 16,
                            .WPK = 65535,
                            .WPC = 10,
                            .WPD = 10};
  EXPECT_EQ(SetOdMlParameters({.WD = 1}), expected);
}

TEST(OdMlParameters, GivenValuesStayWithinTheirLimits) {
  // PS is held between 3 and 31.
  EXPECT_EQ(SetOdMlParameters({.PS = 1}).PS, 3);
  EXPECT_EQ(SetOdMlParameters({.PS = 40}).PS, 31);
  // The default for PB applies only where PA is zero too: the 4 in the first PA keeps the first PB
  // at 0, while the second and fourth pairs are all zero and get 1.
  EXPECT_THAT(SetOdMlParameters({.PA = {4, 0, 0, 0}, .PB = {0, 0, 2, 0}}).PB,
              ElementsAre(0, 1, 2, 1));

  // The flag overrides values that were given: WPC takes the 8 of WPC2, and WPD drops from 20 to
  // 5.
  const OdMlParams trailing =
      SetOdMlParameters({.EnableControlTrailing = true, .WPC = 20, .WPD = 20, .WPC2 = 8});
  EXPECT_EQ(trailing.WPC, 8);
  EXPECT_EQ(trailing.WPD, 5);
}

TEST(OdMlMirror, KeepsEachLatticeToItself) {
  const auto outside = [](bool dual) {
    std::vector<int> columns;
    for (const int x : {-1, -2, -3, -4, 8, 9, 10, 11}) {
      columns.push_back(CMirror({8, 5}, dual).Column(x));
    }
    return columns;
  };
  // A plain mirror turns at columns 0 and 7. With two lattices, the even one turns at 0 and 6 and
  // the odd one at 1 and 7, so -1 becomes 3 and 8 becomes 4.
  EXPECT_THAT(outside(false), ElementsAre(1, 2, 3, 4, 6, 5, 4, 3));
  EXPECT_THAT(outside(true), ElementsAre(3, 2, 5, 4, 4, 5, 2, 3));
}

TEST(OdMlFilterPass, ResidualOfAnImpulse) {
  // The three windows over the 9 have D = 162 = E, so a = 1/2 and b = 3/2; the others a = b = 0.
  const Frame frame = FrameOf({{0}, {0}, {0}, {9}, {0}, {0}, {0}});
  const CMirror mirror(frame.GetSize(), false);
  const FilterPass pass = FilterPass::OfRadii(0, 1, 18);
  Image<double> residual(frame.GetSize());
  RunOdMlFilterPass(mirror, pass, frame, residual);
  // At the 9, three windows add up to a = 1.5 and b = 4.5, so the residual is 9 - (9 * 1.5 + 4.5)
  // / 3 = 3. One row away, two windows give 0 - 3 / 3 = -1, and two rows away a single one gives
  // -0.5.
  EXPECT_THAT(std::vector(residual.Pixels().begin(), residual.Pixels().end()),
              ElementsAre(0, -0.5, -1, 3, -1, -0.5, 0));

  Map sides(frame.GetSize());
  // With a threshold of 0, pixels above it are marked 1 and those below it 2, while a residual of
  // exactly 0 stays unmarked.
  RunOdMlFilterPass(mirror, pass, frame, 0, sides);
  EXPECT_EQ(sides, MapOf({".", "2", "2", "1", "2", "2", "."}));
}

TEST(OdMlLineDetection, MarksTheLatticeThatIsStrictlyAboveTheThreshold) {
  const Size size{10, 3};
  const auto residual =
      MakeImage<double>(size, [](int y, int x) { return y == 1 && x % 2 ? -100 : 0; });
  const auto marks = [&](double threshold) {
    Map mask(size);
    DetectOdMlLineDefects({size, true}, {threshold, {4, 2}, 3}, residual, mask);
    return mask;
  };
  // Each odd pixel stands out by 2 * 100 - 0 - 0 = 200, whatever its sign, so 199 marks it and 200
  // does not. The even columns stay empty because a run looks only at its own lattice.
  EXPECT_EQ(marks(199), MapOf({"..........", ".1.1.1.1.1", ".........."}));
  EXPECT_EQ(marks(200), Map(size));
}

// Each column is one case. The first fills downwards from values already filled: (100 + 201 + 1) /
// 2 = 151, then (151 + 201 + 1) / 2 = 176. The second has no row above and takes the 50 below, the
// third has none below and repeats 30, and the last is marked throughout and keeps its top value.
TEST(OdMlLineRepair, FillsRunsOfMarksFromTheRowsAround) {
  const Frame frame = FrameOf({{100, 1, 7, 4}, {0, 2, 30, 5}, {0, 50, 8, 6}, {201, 60, 9, 7}});
  Frame filled(frame.GetSize());
  FillOdMlLineDefects(MapOf({".1.1", "11.1", "1.11", "..11"}), frame, filled);
  EXPECT_EQ(filled,
            FrameOf({{100, 50, 7, 4}, {151, 50, 30, 4}, {176, 50, 30, 4}, {201, 60, 30, 4}}));
}

// The offsets from the first mark on are 40, 40, 47, 40, 40, -90 and 40, and the median of three
// is 40 throughout. So 147 keeps its detail as 107, while 10 would become -30 and stops at 0. The
// two end marks lack a full window and take the filled 100, and the unmarked 103 is left alone.
TEST(OdMlLineRepair, TakesTheOffsetAndKeepsTheDetail) {
  const Map marks = MapOf({"........", ".1111111", "........"});
  const std::vector<int> flat(8, 100);
  Frame frame = FrameOf({flat, {103, 140, 140, 147, 140, 140, 10, 140}, flat});
  RemoveOdMlLineOffsets(marks, Frame(frame.GetSize(), 100), {3, 1}, frame);
  EXPECT_EQ(frame, FrameOf({flat, {103, 100, 100, 107, 100, 100, 0, 100}, flat}));
}

// Sides are 1 and 2, and a run survives only if three places of one side follow each other, so
// 1122 goes. The second case also closes the gap between two runs, the third completes pairs of
// columns such as 2 and 3, and the fourth counts every second column, where 12121 holds three 1s
// but only two 2s.
TEST(OdMlDefectMasks, KeepWhatTheWindowFitsInto) {
  const struct {
    MaskFilter filter;
    const char* sides;
    const char* expected;
  } cases[] = {
      {{{{1}, {3}}}, "..111.222..1122...", "..111.111........."},
      {{{{1}, {3}}, true}, "...111.222...11...", "...1111111........"},
      {{{{1}, {3}}, false, true}, "...111...222......", "..1111..1111......"},
      {{{{1}, {3, 2}}}, "....12121...111...", "....1.1.1........."},
  };
  for (const auto& c : cases) {
    Map mask = MapOf({c.sides});
    Map scratch(mask.GetSize());
    FilterOdMlDefectMasks({mask.GetSize(), c.filter.window.columns.step == 2}, c.filter, mask,
                          scratch);
    EXPECT_EQ(mask, MapOf({c.expected})) << c.sides;
  }
}

// The window takes every second column, so it sees a constant 4 or -4, and smoothing leaves that
// as it is. 104 - 4 and 96 + 4 meet at 100, while 2 - 4 and 65533 + 4 stop at the ends of the
// range.
TEST(OdMlCorrectionPass, RemovesAnOffsetBetweenTheLatticesOfAnOddWidth) {
  Frame frame = FrameOf({{104, 96, 2, 65533, 104, 96, 104}});
  const Size size = frame.GetSize();
  const auto residual = MakeImage<double>(size, [](int, int x) { return x % 2 ? -4 : 4; });
  RunOdMlCorrectionPass({size, true}, {{3, 2}, 65535}, residual, Map(size), frame);
  EXPECT_EQ(frame, FrameOf({{100, 100, 0, 65535, 100, 100, 100}}));
}

// The order of the pixels decides, not that of the candidates. As a column, 7 wins because its
// pair starts before that of 9 in the same row. The four 8s run from the end of the first row into
// the second, but the 3s have a row of zeros between them.
TEST(OdMlSaturation, TakesTheCandidateThatFirstFillsABlock) {
  const Frame frame = FrameOf({{1, 1, 1, 1, 8, 8},  //
                               {8, 8, 7, 0, 9, 9},
                               {0, 0, 7, 5, 9, 9},
                               {6, 6, 6, 6, 3, 3},
                               {0, 0, 0, 0, 0, 0},
                               {3, 3, 0, 0, 0, 0}});
  const struct {
    const char* name;
    OdMlParams params;
    int expected;
  } cases[] = {
      {"switched off", {.Pro = {0, 8}}, 0},
      {"one candidate, unseen", {.Pro = {4095}}, 4095},
      {"four over the end of a row", {.Pro = {6, 8}}, 8},
      {"not across a whole row", {.Pro = {3, 4}}, 0},
      {"a zero ends the candidates", {.Pro = {6, 5, 0, 8}}, 6},
      {"column", {.Pro = {6, 8, 9, 7}, .ProY = 2}, 7},
      {"square", {.Pro = {6, 8, 9, 7}, .ProX = 2, .ProY = 2}, 9},
      {"larger than the frame", {.Pro = {6, 8}, .ProX = 200, .ProY = 200}, 0},
  };
  for (const auto& c : cases) {
    const Settings settings = MakeSettings(frame.GetSize(), c.params);
    EXPECT_EQ(DetectOdMlSaturationValue(settings.saturation, frame), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace fpdcalib::test
