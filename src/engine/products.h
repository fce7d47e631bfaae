// The products that the engine alone treats in a way of their own. Those that the corrections tell
// apart too are in correction/product_groups.h.
#pragma once

#include <algorithm>

namespace fpdcalib {

/// Its template names carry no frame size.
inline constexpr int kSizelessProduct = 128;

/// Its gain template has a further plane: one flat field, corrected with the others.
inline constexpr int kDualFrameProduct = 45;

/// Streams frames; the engine tells from their pixels when an exposure has ended.
inline constexpr int kExposureJudgingProduct = 58;

/// These deliver their ghost dark frame as an ImageType::GhostDark.
constexpr bool SendsGhostDarkFrames(int productId) {
  constexpr int kProducts[] = {47, 48, 96, 108, 156, 159};
  return std::ranges::count(kProducts, productId) != 0;
}

}  // namespace fpdcalib
