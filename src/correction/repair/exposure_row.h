// The rows that the exposure line of a frame disturbs, and their repair.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/image.h"
#include "correction/exposure_line/exposure_status.h"
#include "fpdcalib/result_code.h"

namespace fpdcalib {

/// Every `columnStep`-th pixel of `rows`, from `firstColumn` on.
struct DisturbedRows {
  std::vector<int> rows;
  int firstColumn = 0;
  int columnStep = 1;
};

/// For a frame of `height` rows whose bands of `period` rows begin at row `start`. Nothing for a
/// status without a line in every band, or when `expLine` lies outside a band.
std::optional<DisturbedRows> FindDisturbedRows(int height, int period, int start, int expLine,
                                               int expStatus);

/// Brings the detail back into `row` after the pixel repair has replaced it: rescales `refRow`, the
/// row as it was, to the level of its neighbours, even and odd columns apart, and smooths the half
/// that was further off. Columns that `defects` (the row of the template's map) marks stay.
/// The frame is unchanged after InvalidArgument (fewer than two rows on either side) and
/// InternalError (a half has no good column or a mean of 0).
ResultCode CorrectExposureLineRow(FrameView frame, int row, uint16_t maxValue,
                                  std::span<const uint16_t> refRow,
                                  std::span<const uint8_t> defects);

/// Rewrites rows `row` - 1 and `row` by continuing each column from above and from below with its
/// median slope there. Does nothing unless `row` has seven rows above it and five below.
void ContinueColumnTrends(FrameView frame, int row, uint16_t maxValue);

}  // namespace fpdcalib
