#pragma once

#include <cstdint>

#include "base/image.h"

namespace fpdcalib {

/// Raises the pixels of `dark` to at least `base`, then adds `coefficient` x (mean of dark - dark)
/// to `image`, within 0..`fullScale`. Pixels that `saturated` marks stay; it is empty or, like
/// `dark`, of the size of `image`.
void SubtractDarkDrift(FrameView image, FrameView dark, ConstMapView saturated, double coefficient,
                       uint16_t base, uint16_t fullScale);

}  // namespace fpdcalib
