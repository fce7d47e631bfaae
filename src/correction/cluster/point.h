#pragma once

#include <algorithm>
#include <span>

#include "base/geometry.h"

namespace fpdcalib::cluster {

/// A pixel position, or the step from one to another.
struct Point {
  int y = 0;
  int x = 0;

  constexpr Point operator+(Point step) const { return {y + step.y, x + step.x}; }
  bool operator==(const Point&) const = default;
};

inline constexpr Point kUp{-1, 0};
inline constexpr Point kDown{1, 0};
inline constexpr Point kLeft{0, -1};
inline constexpr Point kRight{0, 1};

/// In raster order.
inline constexpr Point kFourNeighbours[] = {kUp, kLeft, kRight, kDown};
inline constexpr Point kEightNeighbours[] = {kUp + kLeft,   kUp,   kUp + kRight,  kLeft, kRight,
                                             kDown + kLeft, kDown, kDown + kRight};

/// The square of the pixels at most `radius` from `centre` along both axes.
constexpr Rect Around(Point centre, int radius = 0) {
  return {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

/// `box` with `margin` more pixels on every side.
constexpr Rect Grow(const Rect& box, int margin) {
  return {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

/// Rect{} for no points.
constexpr Rect BoundingBox(std::span<const Point> points) {
  if (points.empty()) return {};
  Rect box = Around(points.front());
  for (const Point point : points) {
    box = {std::min(box.left, point.x), std::min(box.top, point.y), std::max(box.right, point.x),
           std::max(box.bottom, point.y)};
  }
  return box;
}

}  // namespace fpdcalib::cluster
