/*
 * Cuts a region into equally sized cells and hands them out as runs of consecutive cells. The two
 * axes are tiled independently and then crossed row by row. All state is replaced through Assign,
 * and group limits are not stored but computed from the numbers of cells and groups.
 */
#include "defect/grid_partition.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <utility>

namespace fpdcalib {
namespace {

/// The lines `first` to `last` along one axis.
struct Interval {
  int first;
  int last;
};

// With cells of 8, the region 10..29 gives 10..17, 18..25 and 22..29. Aligned, the starts 8, 16
// and 24 give 10..17, 16..23 and 22..29. Needs a region that is not empty and a positive cell
// length.
std::vector<Interval> TileAxis(Interval region, int cellLength, bool alignToCells) {
  // Cells are moved rather than cut, so that every statistic is over the same pixel count.
  const int length = std::min(cellLength, region.last - region.first + 1);
  const int origin = alignToCells ? region.first / cellLength * cellLength : region.first;
  std::vector<Interval> cells;
  // The start is 64 bits wide, so stepping past the end of a region near the int limit cannot
  // overflow.
  for (int64_t start = origin; start <= region.last; start += cellLength) {
    const int first = std::clamp(static_cast<int>(start), region.first, region.last - length + 1);
    cells.push_back({first, first + length - 1});
  }
  return cells;
}

std::vector<CGridRectPair> Tile(const Rect& region, Size cellSize, bool alignToCells) {
  const auto columns = TileAxis({region.left, region.right}, cellSize.width, alignToCells);
  const auto rows = TileAxis({region.top, region.bottom}, cellSize.height, alignToCells);
  std::vector<CGridRectPair> cells;
  cells.reserve(rows.size() * columns.size());
  for (const Interval& row : rows) {
    for (const Interval& column : columns) {
      cells.push_back({{column.first, row.first, column.last, row.last}});
    }
  }
  return cells;
}

}  // namespace

bool CGridPartition::Partition(Size frame, const Margins& margins, Size cellSize, int maxGroups,
                               bool alignToCells) {
  // Clearing first means that each early return, and a failed allocation in Tile, leaves no cells
  // behind.
  Clear();
  if (frame.Empty() || cellSize.Empty()) return false;
  const Rect region = InnerRect(frame, margins);
  if (region.Empty()) return false;
  try {
    Assign(region, Tile(region, cellSize, alignToCells), CellKind::Plain, cellSize, maxGroups);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CGridPartition::Assign(const CGridRect& bounds, std::vector<CGridRectPair> cells,
                            CellKind kind, Size cellSize, int maxGroups) {
  bounds_ = bounds;
  cells_ = std::move(cells);
  kind_ = kind;
  cellSize_ = cellSize;
  // 3 cells for 4 threads form one group, 4 cells form four.
  groupCount_ = maxGroups < 2 || std::ssize(cells_) < maxGroups ? 1 : maxGroups;
}

void CGridPartition::Clear() {
  Assign(bounds_, {}, CellKind::Plain, {}, 0);
  // Assign sets at least one group, so the 0 has to be written after it.
  groupCount_ = 0;
}

std::span<const CGridRectPair> CGridPartition::Group(int index) const {
  assert(index >= 0 && index < groupCount_);
  const size_t start = GroupStart(index);
  return Cells().subspan(start, GroupStart(index + 1) - start);
}

// 11 cells in 4 groups start at 0, 2, 5 and 8, giving sizes 2, 3, 3 and 3. The index one past the
// last group yields the cell count, which Group uses as the end. Divides by the group count, so
// that must not be 0.
size_t CGridPartition::GroupStart(int index) const {
  const int smallGroups = groupCount_ - static_cast<int>(cells_.size() % groupCount_);
  return cells_.size() / groupCount_ * index + std::max(index - smallGroups, 0);
}

}  // namespace fpdcalib
