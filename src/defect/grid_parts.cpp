/*
 * Builds the partitions in two stages. The first turns three layouts into six tilings of the whole
 * reduced frame, read from the file or computed; the second clips each tiling to the window of its
 * role and, for pairs, adds the rectangles that reach to the frame's edge. Both stages run inside
 * one wrapper that clears the record on failure, so callers see complete partitions or none. The
 * dump only reads the result.
 */
#include "defect/grid_parts.h"

#include <algorithm>
#include <new>
#include <utility>

#include "defect/grid_layout.h"
#include "defect/margin_arithmetic.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

using CellKind = CGridPartition::CellKind;

struct PartitionRole {
  LayoutIndex layout;
  CellKind kind;
};

// Indexed by partition number, so the order must match the constants named at the right. The
// second-pass layout feeds three partitions.
constexpr PartitionRole kRoles[kPartitionCount] = {
    {kFirstPassLayout, CellKind::Plain},   // kFirstPassCells
    {kFirstPassLayout, CellKind::Pair},    // kFirstPassPairs
    {kSecondPassLayout, CellKind::Plain},  // kSecondPassCells
    {kSecondPassLayout, CellKind::Pair},   // kSecondPassPairs
    {kSecondPassLayout, CellKind::Plain},  // kWeakCut5Cells
    {kWeakCut6Layout, CellKind::Plain},    // kWeakCut6Cells
};

/// Runs `build`; when that fails, no partition is left half built.
template <class Build>
bool BuildOrClear(DefectFindConfig& record, Build build) {
  try {
    if (build()) return true;
  } catch (const std::bad_alloc&) {
    // Reported like any other failure.
  }
  // Reached both when `build` returns false and when memory runs out; partitions already assigned
  // by then are dropped as well.
  record.DestroyGridParts();
  return false;
}

// First columns 0, 200 and 456 in a frame 600 wide give 0..199, 200..455 and 456..599. Cells come
// out row by row, the order that DescribeCells expects.
std::vector<CGridRectPair> CellsOf(const GridLayout& layout, Size frame) {
  const auto lastLine = [](const std::vector<int>& firstLines, size_t index, int extent) {
    return (index + 1 < firstLines.size() ? firstLines[index + 1] : extent) - 1;
  };
  std::vector<CGridRectPair> cells;
  cells.reserve(layout.firstRows.size() * layout.firstColumns.size());
  for (size_t row = 0; row < layout.firstRows.size(); ++row) {
    for (size_t column = 0; column < layout.firstColumns.size(); ++column) {
      const Rect cell{layout.firstColumns[column], layout.firstRows[row],
                      lastLine(layout.firstColumns, column, frame.width),
                      lastLine(layout.firstRows, row, frame.height)};
      cells.push_back({cell, false, {0, 0, 0, 0}});
    }
  }
  return cells;
}

bool TileFrame(DefectFindConfig& record, const GridPartsInput& input, bool tryFile) {
  return BuildOrClear(record, [&] {
    const Size frame = record.ReducedSize();
    std::optional<GridLayouts> layouts;
    if (tryFile) layouts = ReadGridLayouts(frame, input);
    // Also the fallback when the file was tried but gave no valid group for this frame.
    if (!layouts) layouts = ComputeGridLayouts(record, input);
    if (!layouts) return false;
    for (int index = 0; index < kPartitionCount; ++index) {
      const GridLayout& layout = (*layouts)[kRoles[index].layout];
      record.partitions[index].Assign(Rect::Of(frame), CellsOf(layout, frame), kRoles[index].kind,
                                      layout.cellSize, record.maxThreads);
    }
    return true;
  });
}

Rect WindowOf(const DefectFindConfig& record, const PartitionRole& role) {
  const Size frame = record.ReducedSize();
  Margins margins = role.kind == CellKind::Pair ? DropExcessive(record.adjustedFullFieldEdge, frame)
                                                : record.TestMargins(role.layout);
  // One negative side resets its opposite too: left -2 with right 5 becomes 0 and 0. The other
  // axis keeps its margins.
  if (margins.left < 0 || margins.right < 0) margins.left = margins.right = 0;
  if (margins.top < 0 || margins.bottom < 0) margins.top = margins.bottom = 0;
  return InnerRect(frame, margins);
}

/// The first and last line of a rectangle along one axis.
struct Sides {
  // Pointers to members let the same code serve columns and rows.
  int Rect::*first;
  int Rect::*last;
};
constexpr Sides kColumns{&Rect::left, &Rect::right};
constexpr Sides kRows{&Rect::top, &Rect::bottom};

/// Grows a cell at the edge of the window inwards, into its neighbour.
void Widen(Rect& cell, const Rect& window, Sides axis, int minLength) {
  const auto [first, last] = axis;
  // The upper limit keeps the widened cell inside the window, the lower one keeps the reach from
  // going negative. In a window 10..109 with a minimum of 20, the cell 10..14 becomes 10..29 and
  // 105..109 becomes 90..109. The neighbours are not shortened, so cells may overlap.
  const int reach = std::clamp(minLength, 1, window.*last - window.*first + 1) - 1;
  if (cell.*first == window.*first) cell.*last = std::max(cell.*last, cell.*first + reach);
  if (cell.*last == window.*last) cell.*first = std::min(cell.*first, cell.*last - reach);
}

/// A cell that touches both margins of an axis gets the strip of the far one only.
void ExtendStrip(CGridRectPair& cell, const Rect& window, const Rect& frame, Sides axis) {
  const auto [first, last] = axis;
  // Without a margin on this side there is no strip, and the flag stays as it was.
  if (cell.*last == window.*last && window.*last < frame.*last) {
    // `second` starts out as the clipped cell, so it covers the cell and the strip together:
    // 850..949 in a window ending at 949 becomes 850..999 in a frame of 1000.
    cell.second.*last = frame.*last;
    cell.flag = true;
  } else if (cell.*first == window.*first && window.*first > frame.*first) {
    cell.second.*first = frame.*first;
    cell.flag = true;
  }
}

void ApplyPartition(const CGridPartition& source, DefectFindConfig& record, int index) {
  const PartitionRole& role = kRoles[index];
  const Rect window = WindowOf(record, role);
  std::vector<CGridRectPair> cells;
  // Taken as a plain Rect, so the flag and second rectangle of a source cell are ignored and
  // worked out anew.
  for (const Rect& whole : source.Cells()) {
    CGridRectPair cell{Intersect(whole, window)};
    // A cell that lies wholly in the margins disappears, so there may be fewer cells than in the
    // source.
    if (cell.Empty()) continue;
    // Clipping can leave slivers at the edge of the window; only this partition has them widened
    // to the minimum length.
    if (index == kWeakCut5Cells) {
      Widen(cell, window, kColumns, record.gridMinLength.width);
      Widen(cell, window, kRows, record.gridMinLength.height);
    }
    if (role.kind == CellKind::Pair) {
      cell.second = Intersect(whole, window);
      ExtendStrip(cell, window, Rect::Of(record.ReducedSize()), kColumns);
      // Runs on the same cell after the columns, so a corner cell can be extended along both axes.
      ExtendStrip(cell, window, Rect::Of(record.ReducedSize()), kRows);
    }
    cells.push_back(cell);
  }
  // Replaced only once all source cells have been read, because `source` may be this very
  // partition.
  record.partitions[index].Assign(window, std::move(cells), role.kind, source.CellSize(),
                                  record.maxThreads);
}

std::wstring Corners(const Rect& rect) {
  return FormatWString(L"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
}

/// The first cell, those that break the pattern of rows, and the last.
std::wstring DescribeCells(const CGridPartition& partition) {
  const auto describe = [&](const CGridRectPair& cell) {
    const bool pair = partition.Kind() == CellKind::Pair;
    return L"(" + Corners(cell) + (pair ? L"&" + Corners(cell.second) : L"") + L")";
  };
  const auto cells = partition.Cells();
  if (cells.empty()) return {};
  std::wstring text = describe(cells.front());
  // Stays at the first cell of the partition: each new row must span the same columns as that one.
  // Cells that overlap after widening therefore count as breaks and are listed with their number,
  // counted from 1.
  const Rect& rowStart = cells.front();
  for (size_t index = 1; index < cells.size(); ++index) {
    const Rect& previous = cells[index - 1];
    const CGridRectPair& cell = cells[index];
    const bool continuesRow = cell.left == previous.right + 1 && cell.top == previous.top &&
                              cell.bottom == previous.bottom;
    const bool beginsNextRow = cell.top == previous.bottom + 1 && cell.left == rowStart.left &&
                               cell.right == rowStart.right;
    if (!continuesRow && !beginsNextRow) text += FormatWString(L"%d%s", index + 1, describe(cell));
  }
  return text + describe(cells.back());
}

}  // namespace

bool InitGridParts(DefectFindConfig& record, const GridPartsInput& input) {
  return TileFrame(record, input, record.enableReadGridFromFile);
}

bool ApplyGridParts(const DefectFindConfig& source, DefectFindConfig& destination) {
  return BuildOrClear(destination, [&] {
    for (int index = 0; index < kPartitionCount; ++index) {
      // Each partition is derived from the one with the same index, which is what allows clipping
      // in place. Doing so gives up the full tiling: a later call with a wider window cannot bring
      // back cells that were cut off.
      ApplyPartition(source.partitions[index], destination, index);
    }
    return true;
  });
}

bool PartitionGridParts(DefectFindConfig& record, const GridPartsInput& input) {
  // If the tiling fails, the record is already cleared and the clipping is skipped.
  return TileFrame(record, input, false) && ApplyGridParts(record, record);
}

std::vector<std::wstring> DumpGridParts(const DefectFindConfig& record) {
  std::vector<std::wstring> lines;
  for (int index = 0; index < kPartitionCount; ++index) {
    const CGridPartition& partition = record.partitions[index];
    lines.push_back(FormatWString(L"#%d (%s)=%d= ", index + 1, Corners(partition.Bounds()),
                                  partition.Cells().size()) +
                    DescribeCells(partition));
  }
  return lines;
}

}  // namespace fpdcalib
