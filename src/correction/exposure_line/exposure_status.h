#pragma once

namespace fpdcalib {

inline constexpr int kExpStatusHalfRows = 2;
inline constexpr int kExpStatusWholeRows = 4;

/// True when the exposure line of a frame with this status recurs in each read-out band.
constexpr bool HasLineInEveryBand(int expStatus) {
  return expStatus == kExpStatusHalfRows || expStatus == kExpStatusWholeRows;
}

/// True when the exposure line counts half-rows: the even, then the odd columns of each row.
constexpr bool CountsHalfRows(int expStatus, int firstBandRow) {
  return expStatus == kExpStatusHalfRows && firstBandRow == 0;
}

}  // namespace fpdcalib
