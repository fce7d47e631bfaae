/*
 * Checks how the part of a frame inside its margins is divided into equal cells and how these are
 * dealt out to groups. Partition does both at once and returns false on unusable input; Cells,
 * Group and GroupCount then describe its latest call. Intervals and rectangles include both ends.
 */
#include "defect/grid_partition.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace fpdcalib::test {
namespace {

using Intervals = std::vector<std::pair<int, int>>;

TEST(GridPartition, KeepsCellsWholeAndInsideTheRegion) {
  const struct {
    const char* name;
    Margins margins;
    Size cell;
    bool aligned;
    Intervals columns, rows;
  } cases[] = {
      {"last cells move back",
       {},
       {32, 32},
       false,
       {{0, 31}, {32, 63}, {64, 95}, {68, 99}},
       {{0, 31}, {32, 63}, {48, 79}}},
      {"lattice of the region",
       {10, 40, 0, 8},
       {32, 16},
       false,
       {{10, 41}, {42, 73}, {68, 99}},
       {{40, 55}, {56, 71}}},
      {"lattice of the frame",
       {10, 40, 0, 8},
       {32, 16},
       true,
       {{10, 41}, {32, 63}, {64, 95}, {68, 99}},
       {{40, 55}, {48, 63}, {56, 71}}},
      {"region smaller than a cell",
       {30, 5, 60, -7},
       {32, INT_MAX},
       true,
       {{30, 39}, {30, 39}},
       {{5, 79}}},
  };
  for (const auto& c : cases) {
    std::vector<Rect> expected;
    for (const auto& [top, bottom] : c.rows) {
      for (const auto& [left, right] : c.columns) expected.push_back({left, top, right, bottom});
    }
    CGridPartition partition;
    ASSERT_TRUE(partition.Partition({100, 80}, c.margins, c.cell, 1, c.aligned)) << c.name;
    EXPECT_EQ(std::vector<Rect>(partition.Cells().begin(), partition.Cells().end()), expected)
        << c.name;
  }
}

TEST(GridPartition, DealsCellsOutInGroups) {
  // Twelve cells in five groups give the sizes 2, 2, 2, 3, 3: the remainder goes to the last
  // groups. More groups than cells, or none, end in a single group.
  const std::pair<int, std::vector<ptrdiff_t>> cases[] = {
      {5, {0, 2, 4, 6, 9}}, {4, {0, 3, 6, 9}}, {13, {0}}, {0, {0}}, {-3, {0}}};
  for (const auto& [maxGroups, expected] : cases) {
    CGridPartition partition;
    ASSERT_TRUE(partition.Partition({4, 3}, {}, {1, 1}, maxGroups, false));
    std::vector<ptrdiff_t> starts;
    size_t dealt = 0;
    for (int group = 0; group < partition.GroupCount(); ++group) {
      starts.push_back(partition.Group(group).data() - partition.Cells().data());
      dealt += partition.Group(group).size();
    }
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(dealt, 12U);
  }
}

TEST(GridPartition, RefusesAnEmptyCellOrRegion) {
  const std::pair<Margins, Size> cases[] = {
      {{}, {0, 4}}, {{}, {4, -1}}, {{5, 0, 5, 0}, {4, 4}}, {{0, INT_MAX, 0, INT_MAX}, {4, 4}}};
  for (const auto& [margins, cell] : cases) {
    CGridPartition partition;
    // Fills the partition first, so that the refused call has something to clear.
    ASSERT_TRUE(partition.Partition({10, 10}, {}, {5, 5}, 2, false));
    EXPECT_FALSE(partition.Partition({10, 10}, margins, cell, 2, false));
    EXPECT_TRUE(partition.Cells().empty());
    EXPECT_EQ(partition.GroupCount(), 0);
  }
}

}  // namespace
}  // namespace fpdcalib::test
