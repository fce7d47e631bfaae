#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fpdcalib {

/// Longest side of a frame. It keeps every pixel count within an int.
inline constexpr int kMaxFrameSide = 32767;

struct Size {
  int width = 0;
  int height = 0;

  constexpr bool Empty() const { return width <= 0 || height <= 0; }
  constexpr size_t Area() const { return Empty() ? 0 : static_cast<size_t>(width) * height; }
  bool operator==(const Size&) const = default;
};

/// Numbers of lines along the four edges of a frame.
struct Margins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const Margins&) const = default;
};

/// A rectangle of pixels; `right` and `bottom` belong to it.
struct Rect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  /// The whole of a frame.
  static constexpr Rect Of(Size size) { return {0, 0, size.width - 1, size.height - 1}; }

  constexpr bool Empty() const { return right < left || bottom < top; }
  constexpr int Width() const { return right - left + 1; }
  constexpr int Height() const { return bottom - top + 1; }

  constexpr bool Contains(int y, int x) const {
    return y >= top && y <= bottom && x >= left && x <= right;
  }
  /// False for an empty `other`.
  constexpr bool Contains(const Rect& other) const {
    return !other.Empty() && Contains(other.top, other.left) && Contains(other.bottom, other.right);
  }

  bool operator==(const Rect&) const = default;
};

/// The pixels that both share; Rect{} when there are none.
constexpr Rect Intersect(const Rect& a, const Rect& b) {
  const Rect shared{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return shared.Empty() ? Rect{} : shared;
}

/// `margins` with each side limited to 0 and the extent of the frame.
constexpr Margins ClampMargins(const Margins& margins, Size size) {
  return {std::clamp(margins.left, 0, size.width), std::clamp(margins.top, 0, size.height),
          std::clamp(margins.right, 0, size.width), std::clamp(margins.bottom, 0, size.height)};
}

/// The frame without its margins; Rect{} when they leave nothing. Negative margins count as 0.
constexpr Rect InnerRect(Size size, const Margins& margins) {
  const Margins m = ClampMargins(margins, size);
  return Intersect({m.left, m.top, size.width - 1 - m.right, size.height - 1 - m.bottom},
                   Rect::Of(size));
}

}  // namespace fpdcalib
