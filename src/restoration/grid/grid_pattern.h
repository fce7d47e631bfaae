#pragma once

#include <array>

namespace fpdcalib::grid {

/// The lines along which the pattern varies. They are the ones that get filtered.
enum class Direction {
  None,     ///< No pattern was found.
  Rows,     ///< The stripes are vertical.
  Columns,  ///< The stripes are horizontal.
};

/// In cycles per pixel, the main one first. A negative value marks an empty slot.
using NotchFrequencies = std::array<float, 6>;
inline constexpr NotchFrequencies kNoFrequencies = {-1, -1, -1, -1, -1, -1};

struct GridPattern {
  Direction direction = Direction::None;
  NotchFrequencies notchFrequencies = kNoFrequencies;
};

}  // namespace fpdcalib::grid
