#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace fpdcalib {

/// Two adjacent defective rows or columns: `firstLine` and `firstLine` + 1.
struct LinePair {
  bool isRow = false;
  int firstLine = 0;

  bool operator==(const LinePair&) const = default;
};

/// The pairs inside `margins`, rows before columns, from one flag per row and per column of the
/// frame. A line belongs to one pair at most: a run of three gives one pair, a run of four two.
std::vector<LinePair> BuildLinePairList(std::span<const uint8_t> rowFlags,
                                        std::span<const uint8_t> colFlags, const Margins& margins);

}  // namespace fpdcalib
