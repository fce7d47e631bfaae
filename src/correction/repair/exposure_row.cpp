/*
 * Works out which rows an exposure line disturbs, and corrects such rows from those around them.
 * FindDisturbedRows is pure arithmetic on the read-out bands, while the other two entry points
 * write into the frame. CorrectExposureLineRow treats the even and the odd pixels as separate
 * half-rows, scales each to the level of an adjacent row and then smooths the one that was further
 * off.
 */
#include "correction/repair/exposure_row.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/order_statistics.h"
#include "base/saturate.h"

namespace fpdcalib {
namespace {

constexpr int kEven = 0;
constexpr int kOdd = 1;

/// The mean of the good pixels among every second one from `first` on; 0 when there are none.
float HalfRowMean(std::span<const uint16_t> row, std::span<const uint8_t> defects, size_t first) {
  float sum = 0;
  int count = 0;
  for (size_t x = first; x < row.size(); x += 2) {
    if (defects[x] != 0) continue;
    sum += static_cast<float>(row[x]);
    ++count;
  }
  // Good pixels that are all zero give 0 too, so callers cannot tell the two cases apart.
  return count == 0 ? 0 : sum / static_cast<float>(count);
}

/// Blends the even or the odd pixels of `row` with the others and with the row `beside` it.
void SmoothHalfRow(std::span<uint16_t> row, std::span<const uint16_t> beside, int half,
                   std::span<const uint8_t> defects, uint16_t maxValue) {
  const int last = static_cast<int>(row.size()) - 1;
  const int end = half == kEven ? 0 : last;
  const int inner = half == kEven ? 1 : last - 1;
  if (defects[end] == 0) {
    row[end] = ClampPixel(0.3F * beside[inner] + 0.6F * row[inner] + 0.1F * row[end], maxValue);
  }
  for (int x = half; x <= last; x += 2) {
    if (x == end || defects[x] != 0) continue;
    const int right = x < last ? x + 1 : x - 1;
    // The weights add up to 1, so a flat area keeps its level; a pixel of 1100 among neighbours of
    // 1000 becomes 1010. Working in place is possible because the neighbours in the row belong to
    // the other half, which is not written.
    row[x] = ClampPixel(0.3F * row[x - 1] + 0.3F * row[right] + 0.15F * beside[right] +
                            0.15F * beside[x - 1] + 0.1F * row[x],
                        maxValue);
  }
}

/// The value for row `y` from the rows that follow it in the direction `away` (-1 or 1).
uint16_t ContinueTrend(ConstFrameView frame, int y, int x, int away, uint16_t maxValue) {
  const auto at = [&](int distance) -> int { return frame(y + away * distance, x); };
  // The median keeps a single outlying step from setting the slope: steps of 10, 90 and 12 give
  // 12.
  const int slope = std::abs(MedianOfThree(at(3) - at(2), at(4) - at(3), at(5) - at(4)));
  return ClampPixel(at(1) > at(2) ? at(1) - slope : at(1) + slope, maxValue);
}

}  // namespace

std::optional<DisturbedRows> FindDisturbedRows(int height, int period, int start, int expLine,
                                               int expStatus) {
  if (!HasLineInEveryBand(expStatus)) return std::nullopt;
  const bool halfRows = CountsHalfRows(expStatus, start);
  const int rowInBand = halfRows ? expLine / 2 : expLine;
  // Past this check `period` is at least 1, so the division and the loop below are sound.
  if (expLine < 0 || rowInBand >= period || start < 0) return std::nullopt;

  DisturbedRows disturbed;
  if (halfRows) {
    disturbed.firstColumn = expLine % 2 == 0 ? kOdd : kEven;
    disturbed.columnStep = 2;
  }
  if (rowInBand < std::min(start, height)) disturbed.rows.push_back(rowInBand);
  // Bands from row 0 on count only when they are whole.
  const int end = start == 0 ? height / period * period : height;
  // With 1000 rows, a period of 300 and a start of 200, row 50 of the band gives 50, 250, 550 and
  // 850. With a start of 0 the end is 900, which gives 50, 350 and 650.
  for (int64_t row = int64_t{start} + rowInBand; row < end; row += period) {
    disturbed.rows.push_back(static_cast<int>(row));
  }
  return disturbed;
}

ResultCode CorrectExposureLineRow(FrameView frame, int row, uint16_t maxValue,
                                  std::span<const uint16_t> refRow,
                                  std::span<const uint8_t> defects) {
  if (row < 2 || row >= frame.Height() - 2) return ResultCode::InvalidArgument;
  const float even = HalfRowMean(refRow, defects, kEven);
  const float odd = HalfRowMean(refRow, defects, kOdd);
  // Both means are divisors below. Nothing has been written yet, so the frame stays as it was.
  if (even == 0 || odd == 0) return ResultCode::InternalError;

  // Each half is compared with the half-row that is read out next to it.
  const std::span<const uint16_t> above = frame.Row(row - 1);
  const std::span<const uint16_t> below = frame.Row(row + 1);
  const float evenExcess = even - HalfRowMean(above, defects, kOdd);
  const float oddExcess = odd - HalfRowMean(below, defects, kEven);
  // Equals the neighbour's mean over the half's own: 1200 beside 1000 gives 1 - 200 / 1200, about
  // 0.83.
  const float gains[] = {1 - evenExcess / even, 1 - oddExcess / odd};
  for (int x = 0; x < frame.Width(); ++x) {
    if (defects[x] == 0) frame(row, x) = ClampPixel(refRow[x] * gains[x % 2], maxValue);
  }

  // Whole numbers are compared, so excesses of 10.2 and 10.9 count as equal and neither half is
  // smoothed.
  const int evenStep = static_cast<int>(std::abs(evenExcess));
  const int oddStep = static_cast<int>(std::abs(oddExcess));
  if (oddStep > evenStep) SmoothHalfRow(frame.Row(row), below, kOdd, defects, maxValue);
  if (oddStep < evenStep) SmoothHalfRow(frame.Row(row), above, kEven, defects, maxValue);
  return ResultCode::Ok;
}

void ContinueColumnTrends(FrameView frame, int row, uint16_t maxValue) {
  // ContinueTrend reads five rows away, from `row - 6` to `row + 5`. Neither of the two rows
  // written is read for the other.
  if (row < 7 || row > frame.Height() - 6) return;
  for (int x = 0; x < frame.Width(); ++x) {
    frame(row - 1, x) = ContinueTrend(frame, row - 1, x, -1, maxValue);
    frame(row, x) = ContinueTrend(frame, row, x, 1, maxValue);
  }
}

}  // namespace fpdcalib
