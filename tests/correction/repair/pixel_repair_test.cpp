/*
 * Checks the repair of pixels, line pairs and flagged lines. Hand-written cases name the source
 * pixels or values behind a result, and random rounds compare whole frames with the slow
 * NaiveRepairPixels and NaiveRepairLines. Another random test holds a prepared plan against the
 * direct repair of the same layout. Where a case lists source pixels, their mean is read from the
 * frame after the repair, so a source that was itself a defect counts with its repaired value.
 * Rows and columns are held to the same rules by repairing a frame and its transpose.
 */
#include "correction/repair/pixel_repair.h"

#include <gmock/gmock.h>

#include "correction/repair/line_repair.h"
#include "correction/repair/naive_repair.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::ElementsAre;

// 16 columns and 14 rows, so row 13 and column 15 in the cases below are the last ones.
constexpr Size kSize{16, 14};

// Row before column, the same order as in frame(y, x).
struct Point {
  int y;
  int x;
};

Map MapOf(const std::vector<Point>& defects) {
  Map map(kSize);
  for (const Point& point : defects) map(point.y, point.x) = kMarked;
  return map;
}

// Width and height change places, so row n of the input becomes column n of the result.
Frame Transposed(const Frame& frame) {
  return MakeImage({frame.Height(), frame.Width()}, [&](int y, int x) { return frame(x, y); });
}

// Copies the pixels row by row into the plain vector the naive repair works on; a later change to
// the frame does not reach the copy.
std::vector<uint16_t> PixelsOf(const Frame& frame) {
  return {frame.Pixels().begin(), frame.Pixels().end()};
}

Margins RandomMargins(Random& random) {
  return {random.Between(0, 3), random.Between(0, 3), random.Between(0, 3), random.Between(0, 3)};
}

/// A line of the area or, more often than chance, one of the first or last two.
int NearTheEnds(Random& random, int low, int high) {
  // Four of the six draws pick a pair position with its own edge rule; the other two pick from the
  // whole range.
  switch (random.Between(0, 5)) {
    case 0:
      return low;
    case 1:
      return low + 1;
    case 2:
      return high - 1;
    case 3:
      return high - 2;
    default:
      // A pair also takes the line after its first one, so high - 1 is the largest first line that
      // keeps both inside.
      return random.Between(low, high - 1);
  }
}

// The division drops the fraction, as the repair does. A point listed twice adds to both the sum
// and the count, which gives it weight 2; an empty list would divide by zero.
int MeanAt(const Frame& frame, const std::vector<Point>& points) {
  int sum = 0;
  for (const Point& point : points) sum += frame(point.y, point.x);
  return sum / static_cast<int>(points.size());
}

TEST(PixelRepair, AveragesTheNeighboursThatAreGoodOrAlreadyRepaired) {
  // The order of the defects matters only for the first, whose result is checked; the others
  // decide which neighbours may be used. In the plus, (4, 5) and (5, 4) come before the centre and
  // count as repaired, while (5, 6) and (6, 5) come later and are left out, so six sources remain.
  const struct {
    const char* name;
    std::vector<Point> defects;
    int chamfer;
    /// Of the first defect; a source of double weight appears twice.
    std::vector<Point> sources;
  } cases[] = {
      // clang-format off
      {"isolated", {{5, 5}}, 0, {{4, 4}, {4, 5}, {4, 6}, {5, 4}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}},
      {"centre of a plus", {{5, 5}, {4, 5}, {5, 4}, {5, 6}, {6, 5}}, 0,
       {{4, 4}, {4, 5}, {4, 6}, {5, 4}, {6, 4}, {6, 6}}},
      {"the top edge is not repaired yet", {{1, 5}, {0, 4}, {0, 5}, {1, 4}}, 0,
       {{0, 6}, {1, 4}, {1, 6}, {2, 4}, {2, 5}, {2, 6}}},
      {"nor is the left edge", {{5, 1}, {4, 0}, {5, 0}, {4, 2}}, 0,
       {{4, 1}, {4, 2}, {5, 2}, {6, 0}, {6, 1}, {6, 2}}},
      {"nor is the right edge", {{5, 14}, {4, 15}}, 0,
       {{4, 13}, {4, 14}, {5, 13}, {5, 15}, {6, 13}, {6, 14}, {6, 15}}},
      {"ring", {{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 1}}, 0,
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 0}, {3, 2}}},
      {"bottom edge", {{13, 5}, {13, 4}, {12, 6}}, 0,
       {{13, 6}, {12, 4}, {12, 4}, {12, 5}, {12, 5}, {12, 6}, {12, 6}}},
      {"the column rule has the last word in a corner", {{0, 15}}, 0,
       {{1, 15}, {0, 14}, {0, 14}, {1, 14}, {1, 14}}},
      {"between the chamfers", {{1, 5}, {1, 6}, {0, 4}, {2, 5}}, 2,
       {{0, 5}, {0, 6}, {1, 4}, {2, 4}, {2, 5}, {2, 6}}},
      {"next to a chamfer", {{1, 1}}, 2, {{0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
      {"left chamfer", {{0, 1}}, 2, {{0, 2}, {1, 1}}},
      {"right chamfer", {{0, 15}}, 2, {{0, 14}, {1, 15}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    Frame frame = RandomFrame(kSize, 0, 65535);
    CorrectDefectPixels(frame, {MapOf(c.defects), {}, {}, c.chamfer}, 65535);
    // Reading the sources after the repair works because each is either good or finished before
    // the first defect is computed. A wrong order of repair would show up here as a different
    // mean.
    EXPECT_EQ(frame(c.defects[0].y, c.defects[0].x), MeanAt(frame, c.sources)) << c.name;
  }
}

TEST(PixelRepair, FillsLinePairsFromTheInnerSideOrAcross) {
  const struct {
    int first;
    uint16_t fullScale;
    std::vector<uint16_t> profile;
    std::vector<uint16_t> expected;
  } cases[] = {
      {0, 65535, {9, 9, 30, 40, 50, 60, 70, 80}, {30, 30, 30, 40, 50, 60, 70, 80}},
      {1, 65535, {10, 9, 9, 40, 50, 60, 70, 80}, {10, 25, 40, 40, 50, 60, 70, 80}},
      {5, 65535, {10, 20, 30, 40, 50, 9, 9, 80}, {10, 20, 30, 40, 50, 50, 65, 80}},
      {6, 65535, {10, 20, 30, 40, 50, 60, 9, 9}, {10, 20, 30, 40, 50, 60, 60, 60}},
      // 30 - 6.3 + 30 - 14 and 15 - 4.2 + 60 - 21
      {3, 65535, {10, 21, 30, 9, 9, 60, 70, 80}, {10, 21, 30, 39, 49, 60, 70, 80}},
      {3, 45, {10, 21, 30, 9, 9, 60, 70, 80}, {10, 21, 30, 39, 45, 60, 70, 80}},
      {3, 65535, {10, 999, 30, 9, 9, 60, 70, 80}, {10, 999, 30, 0, 0, 60, 70, 80}},
  };
  for (const auto& c : cases) {
    Frame columns = MakeImage({8, 5}, [&](int, int x) { return c.profile[x]; });
    Frame rows = Transposed(columns);
    const LinePair columnPair[] = {{false, c.first}};
    const LinePair rowPair[] = {{true, c.first}};
    // The map is empty, so any change comes from the pair list alone.
    CorrectDefectPixels(columns, {Map({8, 5}), columnPair, {}}, c.fullScale);
    CorrectDefectPixels(rows, {Map({5, 8}), rowPair, {}}, c.fullScale);
    // Row 2 is the middle of five, clear of the first and last row, which follow different rules
    // along a pair.
    EXPECT_THAT(columns.Row(2), testing::ElementsAreArray(c.expected));
    EXPECT_EQ(Transposed(rows), columns);
  }
}

TEST(PixelRepair, PairsLinesOnceAndOnlyInsideTheMargins) {
  // Among the rows, 0 to 3 give two pairs and not three overlapping ones. For the columns the
  // margins leave 1 to 7: column 3 has no flagged partner after 1 and 2 are paired, and 7 loses
  // its partner because 8 lies in the margin.
  const std::vector<uint8_t> flags{1, 1, 1, 1, 0, 1, 1, 1, 1, 0};
  EXPECT_THAT(BuildLinePairList(flags, flags, {1, 0, 2, 0}),
              ElementsAre(LinePair{true, 0}, LinePair{true, 2}, LinePair{true, 5},
                          LinePair{true, 7}, LinePair{false, 1}, LinePair{false, 5}));
}

TEST(PixelRepair, PlanEqualsDirectRepairAndNeitherTouchesTheMargins) {
  Random random;
  for (int round = 0; round < 2000; ++round) {
    const Size size{random.Between(1, 14), random.Between(1, 14)};
    const int percent = random.Between(0, 100);
    const Map map =
        MakeImage<uint8_t>(size, [&](int, int) { return random.Between(0, 99) < percent; });
    // Negative margins, pairs outside the frame, a chamfer of either sign and frames down to one
    // pixel are all possible, so the area to repair may be empty.
    const Margins margins{random.Between(-1, 2), random.Between(-1, 2), random.Between(-1, 2),
                          random.Between(-1, 2)};
    const LinePair pair[] = {{round % 2 == 0, random.Between(-1, 14)}};
    const DefectLayout defects{map, pair, margins, random.Between(-8, 8)};
    const Frame original = RandomFrame(size, 0, 65535, round);
    Frame direct = original;
    Frame planned = original;
    CorrectDefectPixels(direct, defects, 65535);
    const DefectCorrectionPlan plan = BuildDefectCorrectionPlan(defects);
    ExecuteDefectCorrectionPlan(planned, plan, 65535);

    for (const PlanEntry& entry : plan.entries) {
      // Means must agree exactly. Other kinds may differ by 1 from the direct result, so they are
      // checked for that and then overwritten, which lets the whole frames be compared below.
      if (entry.kind == RepairKind::Mean) continue;
      ASSERT_NEAR(planned.Pixels()[entry.target], direct.Pixels()[entry.target], 1);
      planned.Pixels()[entry.target] = direct.Pixels()[entry.target];
    }
    ASSERT_EQ(planned, direct) << round;
    // Putting the original pixels back inside the margins leaves only changes made outside them,
    // and there must be none. The planned frame equals the direct one by now, so this covers both.
    const Rect inner = InnerRect(size, margins);
    CopyPixels(original.View().Sub(inner), direct.View().Sub(inner));
    ASSERT_EQ(direct, original) << round;
  }
}

TEST(PixelRepair, MatchesANaiveRepairOnRandomLayouts) {
  Random random(7);
  for (int round = 0; round < 400; ++round) {
    const Size size{random.Between(20, 40), random.Between(20, 40)};
    const Margins margins = RandomMargins(random);
    const int chamfer = random.Between(-1, 3);
    // About one round in four is dense, which leaves many pixels with few or no good neighbours.
    const int percent = random.Between(0, 3) == 0 ? random.Between(30, 90) : random.Between(1, 15);
    Map map = MakeImage<uint8_t>(size, [&](int, int) { return random.Between(0, 99) < percent; });
    // A block over the first interior pixel sends it out to the rings.
    const int block = random.Between(0, 8);
    const int firstRow = margins.top + std::max(chamfer, 0);
    for (int y = firstRow; y < firstRow + block; ++y) {
      for (int x = margins.left; x < margins.left + block; ++x) map(y, x) = kMarked;
    }
    std::vector<LinePair> pairs;
    for (int n = random.Between(0, 3); n > 0; --n) {
      const bool isRow = random.Between(0, 1) == 1;
      pairs.push_back(
          {isRow, isRow ? NearTheEnds(random, margins.top, size.height - margins.bottom - 1)
                        : NearTheEnds(random, margins.left, size.width - margins.right - 1)});
    }
    // The lower full scale makes the upper limit of the pair interpolation matter in every third
    // round.
    const uint16_t fullScale = round % 3 == 0 ? 16383 : 65535;
    Frame frame = RandomFrame(size, 0, fullScale, round);
    std::vector<uint16_t> expected = PixelsOf(frame);
    const std::vector<uint8_t> bytes(map.Pixels().begin(), map.Pixels().end());
    // NaiveFrame and NaiveLayout hold references, so expected is repaired in place and both
    // vectors must outlive the call.
    NaiveRepairPixels({expected, size.width, size.height}, {bytes, pairs, margins, chamfer},
                      fullScale);

    CorrectDefectPixels(frame, {map, pairs, margins, chamfer}, fullScale);
    ASSERT_EQ(PixelsOf(frame), expected) << round;
  }
}

TEST(LineRepair, MatchesANaiveRepairOnRandomFlags) {
  Random random(11);
  for (int round = 0; round < 400; ++round) {
    // With margins of up to 3 on each side, at least six lines remain, enough for the sources two
    // lines away.
    const Size size{random.Between(12, 30), random.Between(12, 30)};
    const Margins margins = RandomMargins(random);
    const int percent = random.Between(5, 40);
    std::vector<uint8_t> rowFlags(size.height);
    std::vector<uint8_t> colFlags(size.width);
    for (uint8_t& flag : rowFlags) flag = random.Between(0, 99) < percent ? kMarked : 0;
    for (uint8_t& flag : colFlags) flag = random.Between(0, 99) < percent ? kMarked : 0;
    // 3 is neither smooth nor far, so it must behave like the plain method.
    const int method = random.Between(0, 3);
    Frame frame = RandomFrame(size, 0, 65535, round);
    std::vector<uint16_t> expected = PixelsOf(frame);
    NaiveRepairLines({expected, size.width, size.height}, rowFlags, colFlags, margins, method);

    CorrectDefectLines(frame, rowFlags, colFlags, margins, BadLinesMethod{method});
    ASSERT_EQ(PixelsOf(frame), expected) << round;
  }
}

TEST(LineRepair, TakesItsSourcesByMethodAndDistanceFromTheEdge) {
  using enum BadLinesMethod;
  // Far reaches three and five lines away. For row 4, row -1 does not exist, so the inner pixels
  // use rows 7 and 9 alone, while the end pixel still averages rows 3 and 5. Row 9 turns the other
  // way, because 9 + 5 is past the last row, 13. With a top margin of 3, row 5 still reads rows 0
  // and 2, which lie in the margin.
  const struct {
    BadLinesMethod method;
    int topMargin;
    int row;
    /// Of the pixels in column 5 and in column 0.
    std::vector<Point> inner;
    std::vector<Point> end;
  } cases[] = {
      {Plain, 0, 1, {{3, 5}}, {{3, 0}}},
      {Plain, 2, 3, {{5, 5}}, {{5, 0}}},
      {BadLinesMethod{7}, 0, 2, {{0, 5}, {4, 5}}, {{0, 0}, {4, 0}}},
      {Smooth, 0, 6, {{4, 4}, {4, 5}, {4, 6}, {8, 4}, {8, 5}, {8, 6}}, {{5, 0}, {7, 0}}},
      {Smooth, 0, 12, {{10, 4}, {10, 5}, {10, 6}}, {{11, 0}}},
      {Far, 0, 0, {{3, 5}, {5, 5}}, {{1, 0}}},
      {Far, 0, 4, {{7, 5}, {9, 5}}, {{3, 0}, {5, 0}}},
      {Far, 3, 5, {{0, 5}, {2, 5}, {8, 5}, {10, 5}}, {{4, 0}, {6, 0}}},
      {Far, 0, 9, {{4, 5}, {6, 5}}, {{8, 0}, {10, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Frame rows = RandomFrame(kSize, 0, 65535);
    Frame columns = Transposed(rows);
    // One flag per row of the upright frame, and so one per column of the transposed one; the two
    // calls below swap the flag lists and move the top margin to the left to match.
    std::vector<uint8_t> flags(kSize.height);
    const std::vector<uint8_t> none(kSize.width);
    flags[c.row] = kMarked;
    CorrectDefectLines(rows, flags, none, {0, c.topMargin, 0, 0}, c.method);
    CorrectDefectLines(columns, none, flags, {c.topMargin, 0, 0, 0}, c.method);
    EXPECT_EQ(rows(c.row, 5), MeanAt(rows, c.inner));
    EXPECT_EQ(rows(c.row, 0), MeanAt(rows, c.end));
    EXPECT_EQ(Transposed(columns), rows);
  }
}

}  // namespace
}  // namespace fpdcalib::test
