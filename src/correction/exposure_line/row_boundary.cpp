#include "correction/exposure_line/row_boundary.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "base/order_statistics.h"
#include "base/saturate.h"

namespace fpdcalib {
namespace {

constexpr int kMedianRadius = 3;
constexpr int kMedianWindow = 2 * kMedianRadius + 1;

/// A row at a step, and the two rows from which its level is interpolated, 1 : 2.
struct StepRow {
  int row;
  int farPartner;
  int nearPartner;
};

std::vector<StepRow> RowsAcross(int step) {
  return {{step, step - 2, step + 1}, {step - 1, step + 1, step - 2}};
}

/// The rows to correct at the exposure line `b`, in order. The partners avoid the other step of the
/// band where it is close.
std::vector<StepRow> RowsAtExposureLine(int b, int expLine, int period, int height) {
  if (b == 1) return {{0, 2, 2}, {1, 3, 2}};
  if (b == 2) return {{0, 3, 3}, {1, 3, 3}, {2, 4, 3}};
  if (expLine == 2) return {{b - 2, b - 4, b - 3}, {b - 1, b - 3, b + 1}, {b, b + 2, b + 1}};
  if (expLine > 2 && expLine == period - 1 && b == height - 1) {
    return {{b - 1, b - 3, b - 2}, {b, b - 2, b - 2}};
  }
  std::vector<StepRow> rows = RowsAcross(b);
  if (expLine == 1 || expLine >= period - 2) std::ranges::reverse(rows);
  return rows;
}

double Ratio(double x, double y) { return x == 0 || y == 0 ? (x + 1) / (y + 1) : x / y; }

/// The median of the ratios around column `x`. Where an end cuts the window to an even length, it
/// is the middle value of lower rank on the left and of higher rank on the right.
double RunningMedian(std::span<const double> ratios, int x) {
  const int first = std::max(x - kMedianRadius, 0);
  const int count = std::min(x + kMedianRadius + 1, static_cast<int>(ratios.size())) - first;
  std::array<double, kMedianWindow> window{};
  std::ranges::copy(ratios.subspan(first, count), window.begin());
  return SelectRank(std::span(window).first(count), (x < kMedianRadius ? count - 1 : count) / 2);
}

class StepLeveller {
 public:
  /// `columns` holds all rows of the columns to treat.
  StepLeveller(FrameView columns, uint16_t maxValue)
      : frame_(columns), maxValue_(maxValue), ratios_(columns.Width()) {}

  /// Scales rows `start` to `end` - 1 by a ramp between the steps at their two borders, or, for the
  /// first band, by the step at the end alone. The level beyond a border is that of three rows
  /// when `wideGap` is set, else of one.
  void ScaleBlock(int start, int end, bool isFirstBand, bool wideGap) {
    const double atEnd = StepRatio(end, 1, wideGap && HasRow(end + 2));
    const double atStart = isFirstBand ? atEnd : StepRatio(start - 1, -1, wideGap);
    for (int y = start; y < end; ++y) {
      const double gain =
          isFirstBand ? atEnd : (y - start) * (atEnd - atStart) / (end - start - 1) + atStart;
      for (uint16_t& pixel : frame_.Row(y)) pixel = Round(pixel * gain);
    }
  }

  void CorrectRows(std::span<const StepRow> rows) {
    for (const StepRow& step : rows) {
      if (!HasRow(step.farPartner) || !HasRow(step.nearPartner)) continue;
      const std::span<uint16_t> row = frame_.Row(step.row);
      for (int x = 0; x < frame_.Width(); ++x) {
        ratios_[x] =
            Ratio(3 * row[x], frame_(step.farPartner, x) + 2 * frame_(step.nearPartner, x));
      }
      for (int x = 0; x < frame_.Width(); ++x) row[x] = Round(row[x] / RunningMedian(ratios_, x));
    }
  }

 private:
  bool HasRow(int y) const { return y >= 0 && y < frame_.Height(); }

  /// Values within 1 of the limit count as saturated.
  uint16_t Round(double value) const {
    const double raised = value + 0.5;
    return raised >= maxValue_ - 0.5 ? maxValue_ : ClampPixel(raised);
  }

  /// The median of column `x` over three rows from `y` on in the direction `step`.
  uint16_t Level(int y, int step, int x) const {
    return MedianOfThree(frame_(y, x), frame_(y + step, x), frame_(y + 2 * step, x));
  }

  /// The level outside a block over that inside it; `outer` is the first row beyond its border in
  /// the direction `outward`.
  double StepRatio(int outer, int outward, bool wideGap) {
    for (int x = 0; x < frame_.Width(); ++x) {
      ratios_[x] = Ratio(wideGap ? Level(outer, outward, x) : frame_(outer, x),
                         Level(outer - outward, -outward, x));
    }
    return SelectRank(std::span(ratios_), (ratios_.size() - 1) / 2);
  }

  FrameView frame_;
  uint16_t maxValue_;
  std::vector<double> ratios_;
};

}  // namespace

void CorrectRowBoundaryRatio(FrameView frame, int expLine, int period, const Margins& margins,
                             uint16_t maxValue) {
  const Rect area = InnerRect(frame.GetSize(), margins);
  if (expLine <= 0 || expLine >= period || area.Width() < kMedianWindow) return;

  StepLeveller leveller(frame.Sub({area.left, 0, area.right, frame.Height() - 1}), maxValue);
  const bool wideGap = expLine < period - 2;
  for (int64_t line = expLine; line <= area.bottom; line += period) {
    const int b = static_cast<int>(line);
    if (b < area.top) continue;
    const bool isFirstBand = b == expLine;
    const int start = isFirstBand ? area.top : b - expLine;
    if (expLine > 2) leveller.ScaleBlock(start, b, isFirstBand, wideGap);
    leveller.CorrectRows(RowsAtExposureLine(b, expLine, period, frame.Height()));
    if (!isFirstBand && expLine > 2 && wideGap) leveller.CorrectRows(RowsAcross(start));
  }
}

}  // namespace fpdcalib
