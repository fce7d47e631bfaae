// What all tests of the defect finder share. A test gets a map and an image of one size. It only
// adds marks, and answers how many pixels it newly marked, or kRejected.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/image.h"

namespace fpdcalib {

/// The answer of a test that cannot work with its area or block size. It has marked nothing.
inline constexpr int kRejected = -1;

/// How far below and above its reference a value may lie, as a ratio or in units of the spread.
struct Factors {
  float lo = 0;
  float hi = 0;
};

/// Marks the unmarked pixels for which `isDefect(value of each image...)` holds.
template <class IsDefect, class... Pixel>
int MarkWhere(MapView map, IsDefect isDefect, ImageView<const Pixel>... images) {
  // Without branches and on bare rows, so that it vectorises.
  const auto markRow = [isDefect](std::span<uint8_t> marks, const Pixel*... values) {
    int marked = 0;
    for (size_t x = 0; x < marks.size(); ++x) {
      const bool defect = isDefect(values[x]...);
      const uint8_t hit = (marks[x] == 0) & defect;
      marks[x] |= static_cast<uint8_t>(-hit);
      marked += hit;
    }
    return marked;
  };
  int marked = 0;
  for (int y = 0; y < map.Height(); ++y) marked += markRow(map.Row(y), images.Row(y).data()...);
  return marked;
}

/// Marks the pixels of `area` whose value is below `first` or above `last`.
int MarkOutside(MapView map, ConstFrameView image, const Rect& area, int first, int last);

/// Marks the pixels of `area` that lie more than `factors` times `sigma` from `centre`; none when
/// a bound is not a number.
int MarkBeyondSigma(MapView map, ConstFrameView image, const Rect& area, double centre,
                    double sigma, Factors factors);

/// Repeats `markOnce` until it marks nothing.
template <class MarkOnce>
int MarkUntilStable(MarkOnce markOnce) {
  int total = 0;
  while (const int marked = markOnce()) total += marked;
  return total;
}

/// True for a frame and margins that the block and line tests accept.
constexpr bool IsTestable(Size frame, const Margins& margins = {}) {
  return std::min(frame.width, frame.height) >= 2 &&
         std::min({margins.left, margins.top, margins.right, margins.bottom}) >= 0;
}

}  // namespace fpdcalib
