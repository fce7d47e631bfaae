#pragma once

#include "fpdcalib/image_info.h"

namespace fpdcalib {

/// True when the exposure line of a frame with this status recurs in each read-out band.
constexpr bool HasLineInEveryBand(int expStatus) {
  return expStatus == ExposureStatus::HalfRows || expStatus == ExposureStatus::WholeRows;
}

/// True when the exposure line counts half-rows: the even, then the odd columns of each row.
constexpr bool CountsHalfRows(int expStatus, int firstBandRow) {
  return expStatus == ExposureStatus::HalfRows && firstBandRow == 0;
}

}  // namespace fpdcalib
