// A region of the frame cut into cells, and the cells dealt out in groups, one per worker thread.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace fpdcalib {

using CGridRect = Rect;

/// A cell together with the strip between it and the edge of the frame.
struct CGridRectPair : CGridRect {
  /// True when `second` is an edge strip to be tested; never in a partition of plain cells.
  bool flag = false;
  CGridRect second = {};

  bool operator==(const CGridRectPair&) const = default;
};

/// Owns its cells, so copies are independent.
class CGridPartition {
 public:
  /// Whether the second rectangles of the cells have a meaning.
  enum class CellKind { Plain, Pair };

  /// Tiles `frame` without its `margins` with plain cells of `cellSize`, row by row. The lattice
  /// starts at the corner of the frame when `alignToCells` is set, else at that of the region.
  /// A cell that would stick out is moved back and overlaps its neighbour; it is cut only where
  /// the whole region is smaller than a cell. Negative margins count as 0.
  ///
  /// False, and cleared, for an empty cell size or region and when memory runs out.
  [[nodiscard]] bool Partition(Size frame, const Margins& margins, Size cellSize, int maxGroups,
                               bool alignToCells);

  /// Takes cells that were laid out elsewhere. They form `maxGroups` groups, or a single one when
  /// that is below 2 or above the number of cells.
  void Assign(const CGridRect& bounds, std::vector<CGridRectPair> cells, CellKind kind,
              Size cellSize, int maxGroups);

  /// Releases the cells. The bounds stay.
  void Clear();

  /// The region that was tiled.
  const CGridRect& Bounds() const { return bounds_; }
  std::span<const CGridRectPair> Cells() const { return cells_; }
  CellKind Kind() const { return kind_; }
  /// The nominal size; empty for an irregular layout.
  Size CellSize() const { return cellSize_; }

  /// 0 in a new or cleared partition.
  int GroupCount() const { return groupCount_; }
  /// The consecutive cells of one group. Groups differ by at most one cell; the larger come last.
  std::span<const CGridRectPair> Group(int index) const;

 private:
  size_t GroupStart(int index) const;

  CGridRect bounds_;
  std::vector<CGridRectPair> cells_;
  CellKind kind_ = CellKind::Plain;
  Size cellSize_;
  int groupCount_ = 0;
};

}  // namespace fpdcalib
