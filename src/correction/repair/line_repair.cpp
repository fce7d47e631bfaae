/*
 * Fills flagged lines from lines at least two away, working in place on the frame. Rows go first;
 * columns then run through the same row code on a transposed view, so they read pixels that the
 * row pass has already rewritten. For each line the code picks the sides that can supply sources
 * and then averages pixel by pixel.
 */
#include "correction/repair/line_repair.h"

namespace fpdcalib {
namespace {

/// The directions (-1 up, 1 down) in which a row finds its sources. A one-sided row names its side
/// twice, which leaves every mean as it is.
struct Sides {
  int first = -1;
  int second = 1;
};

constexpr Sides kAbove{-1, -1};
constexpr Sides kBelow{1, 1};

/// The sum of the sources of pixel (y, x) on one side.
template <class View>
int SideSum(View frame, int y, int x, int side, BadLinesMethod method) {
  const int row = y + 2 * side;
  switch (method) {
    case BadLinesMethod::Smooth:
      return frame(row, x - 1) + frame(row, x) + frame(row, x + 1);
    case BadLinesMethod::Far:
      return frame(y + 3 * side, x) + frame(y + 5 * side, x);
    default:
      return frame(row, x);
  }
}

template <class View>
void RepairRow(View frame, int y, const Rect& area, BadLinesMethod method) {
  const bool isPlain = method != BadLinesMethod::Smooth && method != BadLinesMethod::Far;
  const int reach = method == BadLinesMethod::Far ? 5 : 2;
  const int count = isPlain ? 2 : (method == BadLinesMethod::Far ? 4 : 6);

  // Within two lines of the area's edge only the inner side counts, since a source two lines
  // outwards would lie in the margin or outside the frame.
  const Sides sides = y < area.top + 2 ? kBelow : (y > area.bottom - 2 ? kAbove : Sides{});
  const auto fits = [&](int side) {
    return y + reach * side >= 0 && y + reach * side < frame.Height();
  };
  // A side whose farthest source leaves the frame is replaced by the other one. With Far, no
  // margins and `y` = 3, the upper side would need row -2, so rows 6 and 8 are each summed twice
  // and `count` stays 4.
  const Sides used{fits(sides.first) ? sides.first : sides.second,
                   fits(sides.second) ? sides.second : sides.first};
  // `used.first` fails the test only when neither side fits.
  if (!fits(used.first)) return;

  for (int x = area.left; x <= area.right; ++x) {
    // Smooth reads `x` - 1 and `x` + 1, which would leave the area at its end columns. Smooth and
    // Far both take the mean of the directly adjacent lines there.
    if (!isPlain && (x == area.left || x == area.right)) {
      frame(y, x) = (frame(y + sides.first, x) + frame(y + sides.second, x)) / 2;
    } else {
      frame(y, x) =
          (SideSum(frame, y, x, used.first, method) + SideSum(frame, y, x, used.second, method)) /
          count;
    }
  }
}

template <class View>
void RepairRows(View frame, std::span<const uint8_t> flags, const Rect& area,
                BadLinesMethod method) {
  for (int y = area.top; y <= area.bottom; ++y) {
    if (flags[y] != 0) RepairRow(frame, y, area, method);
  }
}

}  // namespace

void CorrectDefectLines(FrameView frame, std::span<const uint8_t> rowFlags,
                        std::span<const uint8_t> colFlags, const Margins& margins,
                        BadLinesMethod method) {
  const Rect area = InnerRect(frame.GetSize(), margins);
  RepairRows(frame, rowFlags, area, method);
  // The rectangle swaps its axes along with the view: the area's top becomes the left end, and its
  // bottom the right end.
  RepairRows(TransposedView(frame), colFlags, {area.top, area.left, area.bottom, area.right},
             method);
}

}  // namespace fpdcalib
