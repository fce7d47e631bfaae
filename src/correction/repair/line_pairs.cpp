/*
 * Turns the per-line defect flags into a list of adjacent defective pairs, scanning rows first and
 * then columns, both clipped to the area inside the margins.
 */
#include "correction/repair/line_pairs.h"

namespace fpdcalib {
namespace {

void AppendPairs(std::span<const uint8_t> flags, int first, int last, bool isRow,
                 std::vector<LinePair>& pairs) {
  // `last` is inclusive, so stopping before it keeps `line` + 1 inside the area; an area of a
  // single line gives no pair.
  for (int line = first; line < last; ++line) {
    if (flags[line] == 0 || flags[line + 1] == 0) continue;
    pairs.push_back({isRow, line});
    ++line;
  }
}

}  // namespace

std::vector<LinePair> BuildLinePairList(std::span<const uint8_t> rowFlags,
                                        std::span<const uint8_t> colFlags, const Margins& margins) {
  const Size size{static_cast<int>(colFlags.size()), static_cast<int>(rowFlags.size())};
  const Rect area = InnerRect(size, margins);
  std::vector<LinePair> pairs;
  AppendPairs(rowFlags, area.top, area.bottom, true, pairs);
  AppendPairs(colFlags, area.left, area.right, false, pairs);
  return pairs;
}

}  // namespace fpdcalib
