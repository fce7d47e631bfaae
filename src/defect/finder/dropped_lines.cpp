/*
 * Converts between full frames and frames without their dropped rows and columns. Both directions
 * share one walk over the stretches of kept pixels; they differ in which side is copied to the
 * other. The walk relies on ascending line numbers inside the frame, which AreValid checks
 * beforehand.
 */
#include "defect/finder/dropped_lines.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace fpdcalib {
namespace {

bool AreValid(const std::vector<int>& lines, int extent) {
  // At least one line must remain. The search for a neighbour that is not smaller than the next
  // rejects duplicates as well as disorder: 3, 3 fails like 5, 3.
  return std::ssize(lines) < extent &&
         (lines.empty() || (lines.front() >= 0 && lines.back() < extent)) &&
         std::ranges::adjacent_find(lines, std::greater_equal{}) == lines.end();
}

/// Calls `move(fullPixels, reducedPixels, count)` for each stretch of kept pixels, in their order.
template <class Full, class Reduced, class Move>
void ForEachStretch(ImageView<Full> full, ImageView<Reduced> reduced, const DroppedLines& lines,
                    Move move) {
  int reducedY = 0;
  for (int y = 0; y < full.Height(); ++y) {
    if (std::ranges::binary_search(lines.rows, y)) continue;
    Reduced* packed = reduced.Row(reducedY++).data();
    int x = 0;
    // Moves the pixels from `x` up to the dropped column `end` and steps over it. In a width of 8
    // without columns 2 and 5, the stretches are 0-1, 3-4 and 6-7. Adjacent dropped columns give a
    // count of 0.
    const auto moveUpTo = [&](int end) {
      move(full.Row(y).data() + x, packed, end - x);
      packed += end - x;
      x = end + 1;
    };
    for (const int column : lines.columns) moveUpTo(column);
    moveUpTo(full.Width());
  }
}

template <class T>
void Insert(ImageView<const T> reduced, const DroppedLines& lines, ImageView<T> full, T fill) {
  FillPixels(full, fill);
  ForEachStretch(full, reduced, lines,
                 [](T* spread, const T* packed, int count) { std::copy_n(packed, count, spread); });
}

}  // namespace

bool AreValid(const DroppedLines& lines, Size size) {
  return AreValid(lines.columns, size.width) && AreValid(lines.rows, size.height);
}

FrameView RemoveDummyLines(FrameView frame, const DroppedLines& lines) {
  // Views the same memory, so the frame is packed in place and its former content is lost.
  const FrameView reduced(frame.Data(), lines.Reduce(frame.GetSize()));
  if (reduced.GetSize() == frame.GetSize()) return frame;
  ForEachStretch(frame, reduced, lines, [](const uint16_t* spread, uint16_t* packed, int count) {
    // Source and target can overlap, as when 5 pixels move from column 3 to column 2, which rules
    // out memcpy. Walking forwards, the target never gets ahead of the source, so no unread pixel
    // is overwritten.
    std::memmove(packed, spread, count * sizeof(uint16_t));
  });
  return reduced;
}

void InsertDummyLinesU8(ConstMapView reduced, const DroppedLines& lines, MapView full) {
  Insert(reduced, lines, full, kMarked);
}

void InsertDummyLinesU16(ConstFrameView reduced, const DroppedLines& lines, FrameView full) {
  Insert<uint16_t>(reduced, lines, full, 0);
}

}  // namespace fpdcalib
