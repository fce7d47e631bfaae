#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace fpdcalib {

/// `value` limited to the range of `To`.
template <std::integral To, std::integral From>
constexpr To SaturateCast(From value) {
  using Limits = std::numeric_limits<To>;
  if (std::cmp_less(value, Limits::min())) return Limits::min();
  if (std::cmp_greater(value, Limits::max())) return Limits::max();
  return static_cast<To>(value);
}

/// `value` truncated toward zero and limited to the range of `To`; 0 for NaN.
template <std::integral To, std::floating_point From>
constexpr To SaturateCast(From value) {
  using Limits = std::numeric_limits<To>;
  if (value >= static_cast<From>(Limits::max())) return Limits::max();
  if (value > static_cast<From>(Limits::min())) return static_cast<To>(value);
  return value <= static_cast<From>(Limits::min()) ? Limits::min() : To{0};
}

/// `value` truncated toward zero and limited to 0..`ceiling`.
template <class From>
constexpr uint16_t ClampPixel(From value, uint16_t ceiling = UINT16_MAX) {
  const auto pixel = SaturateCast<uint16_t>(value);
  return pixel < ceiling ? pixel : ceiling;
}

/// The largest pixel value of a bit depth from 1 to 16.
constexpr uint16_t FullScale(int bitDepth) { return static_cast<uint16_t>((1 << bitDepth) - 1); }

}  // namespace fpdcalib
