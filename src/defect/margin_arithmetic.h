// Side-by-side arithmetic on margins. They come from the configuration, so it saturates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "base/geometry.h"
#include "base/saturate.h"

namespace fpdcalib {

template <class Operation>
constexpr Margins CombineSides(const Margins& a, const Margins& b, Operation operation) {
  const auto side = [&](int64_t x, int64_t y) { return SaturateCast<int>(operation(x, y)); };
  return {side(a.left, b.left), side(a.top, b.top), side(a.right, b.right),
          side(a.bottom, b.bottom)};
}

constexpr Margins Add(const Margins& a, const Margins& b) {
  return CombineSides(a, b, std::plus{});
}

constexpr Margins Subtract(const Margins& a, const Margins& b) {
  return CombineSides(a, b, std::minus{});
}

constexpr Margins AtLeastZero(const Margins& margins) {
  return CombineSides(margins, {}, std::ranges::max);
}

/// `margins` without the opposite pairs that would leave nothing of `frame`.
constexpr Margins DropExcessive(Margins margins, Size frame) {
  if (int64_t{margins.left} + margins.right >= frame.width) margins.left = margins.right = 0;
  if (int64_t{margins.top} + margins.bottom >= frame.height) margins.top = margins.bottom = 0;
  return margins;
}

}  // namespace fpdcalib
