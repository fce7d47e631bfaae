/*
 * Cuts a frame into rows of blocks, or takes the groups of a partition, and hands them to a worker
 * on several threads, adding up the marks it reports. The lattice is worked out once per axis, and
 * each row of blocks then combines its own band with those of the columns. A row or a group is the
 * unit of work: its cells stay in order on one thread, while different rows or groups may run at
 * the same time.
 */
#include "defect/marking/neighbourhoods.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/parallel.h"
#include "defect/marking/marks.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

/// The tiling along one axis.
struct Axis {
  int extent;
  Band region;
  int length;
  int minLength;
  int firstLength = 0;
  int lastLength = 0;
};

// `lines` is what gets tested, clipped to the region; `strip` ignores the margins for the first
// and last block and equals `lines` for the others. Both bands exclude their end.
struct AxisBlock {
  Band lines;
  Band strip;
  bool outermost;
};

std::vector<AxisBlock> TileAxis(const Axis& axis) {
  const int length = std::min(axis.length, axis.extent);
  const int minLength = std::min(axis.minLength, axis.extent);
  const Band region = axis.region;
  std::vector<AxisBlock> blocks;
  bool last = false;
  for (int start = 0; !last; start += length) {
    const bool first = start == 0;
    last = start + length >= region.end ||
           (axis.lastLength > 0 && start >= axis.extent - axis.lastLength);
    Band lines{start, start + length};
    if (first && axis.firstLength > 0) lines.end = axis.firstLength;
    if (first) lines.end = std::max(lines.end, region.begin + minLength);
    // The last block grows backwards to reach the minimum. With region 3 to 97, length 32 and
    // minimum 16, the last start is 96, so the block becomes 81 to 97 and overlaps the one before
    // it.
    if (last) lines = {std::min(start, region.end - minLength), region.end};
    lines = {std::max(lines.begin, region.begin), std::min(lines.end, region.end)};
    // Only blocks that lie wholly in the leading margin are skipped; `start` still advances by the
    // full length, so the lattice stays put.
    if (lines.begin >= lines.end) continue;
    const Band strip{start, last ? axis.extent : start + length};
    blocks.push_back({lines, first || last ? strip : lines, first || last});
  }
  return blocks;
}

// Bands exclude their end but a Rect includes its last row and column, hence the - 1.
Rect RectOf(Band rows, Band columns) {
  return {columns.begin, rows.begin, columns.end - 1, rows.end - 1};
}

/// The sum of task(0) to task(`count` - 1), on at most `threads` threads.
int SumOnThreads(int count, int threads, const std::function<int(int)>& task) {
  // Atomic because the bands add to it from different threads.
  std::atomic<int> sum = 0;
  RunInBands(count, std::min({std::max(threads, 1), count, LogicalProcessorCount()}),
             [&](Band band) {
               for (int index = band.begin; index < band.end; ++index) sum += task(index);
             });
  return sum;
}

}  // namespace

int RunOnBlocks(Size frame, const BlockLayout& layout, const CellWorker& worker, Size minBlock) {
  const Size block{std::max(layout.block.width, minBlock.width),
                   std::max(layout.block.height, minBlock.height)};
  // This must come before the tiling: a block length of 0 would never advance `start` in TileAxis.
  if (!IsTestable(frame, layout.margins) || !IsTestable(block)) return kRejected;
  const Rect region = InnerRect(frame, layout.margins);
  if (region.Empty()) return 0;

  const Band regionRows{region.top, region.bottom + 1};
  const Band regionColumns{region.left, region.right + 1};
  const auto rows = TileAxis({frame.height, regionRows, block.height, minBlock.height});
  const auto columns = TileAxis({frame.width, regionColumns, block.width, minBlock.width,
                                 layout.firstBlockWidth, layout.lastBlockWidth});
  return SumOnThreads(static_cast<int>(rows.size()), layout.threads, [&](int index) {
    const AxisBlock& row = rows[index];
    std::vector<CGridRectPair> cells;
    cells.reserve(columns.size());
    for (const AxisBlock& column : columns) {
      cells.push_back({RectOf(row.lines, column.lines),
                       layout.edgeMode && (row.outermost || column.outermost),
                       RectOf(row.strip, column.strip)});
    }
    return worker(cells);
  });
}

int RunOnCells(const CGridPartition& partition, const CellWorker& worker) {
  const int groups = partition.GroupCount();
  return SumOnThreads(groups, groups, [&](int index) { return worker(partition.Group(index)); });
}

}  // namespace fpdcalib
