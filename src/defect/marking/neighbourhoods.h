// Most tests judge a pixel against its neighbourhood: a block of a regular tiling, or a cell of a
// grid partition. Blocks are handed out as cells, so that one worker serves both.
#pragma once

#include <functional>
#include <span>

#include "base/geometry.h"
#include "defect/grid_partition.h"

namespace fpdcalib {

/// The tests with an edge strip leave a neighbourhood alone that has fewer unmarked pixels.
inline constexpr int kMinNeighbourhood = 17;

using Cells = std::span<const CGridRectPair>;

/// Tests `cells` in their order and answers the number of new marks. Several run at once.
using CellWorker = std::function<int(Cells cells)>;

/// Blocks on a lattice that starts at the corner of the frame, each clipped to the region inside
/// the margins.
struct BlockLayout {
  Margins margins = {};
  Size block = {};
  /// If positive, the first block of a row ends before this column. The second does not move.
  int firstBlockWidth = 0;
  /// If positive, the first block that starts within so many columns of the right edge of the
  /// frame takes the rest of its row.
  int lastBlockWidth = 0;
  /// The outermost blocks get a strip: the block extended to the edge of the frame.
  bool edgeMode = false;
  /// Rows of blocks are shared among so many threads.
  int threads = 1;
};

/// Hands every row of blocks to `worker`. Blocks are at least `minBlock` large where the region
/// allows, for which the outermost grow into their neighbours. kRejected for a negative margin,
/// and for a frame or block with a side below 2.
int RunOnBlocks(Size frame, const BlockLayout& layout, const CellWorker& worker,
                Size minBlock = {});

/// Hands every group of cells to `worker`, on a thread each while there are processors.
int RunOnCells(const CGridPartition& partition, const CellWorker& worker);

}  // namespace fpdcalib
