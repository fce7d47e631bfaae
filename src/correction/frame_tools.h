// Small whole-frame operations of the push paths and the series.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image.h"

namespace fpdcalib {

/// Sets the pixels of the margins to `value`. Does nothing when a margin is negative.
void FillDummy(FrameView image, uint16_t value, const Margins& margins);

/// Whether the mean of any cell of a `gridCount` x `gridCount` grid reaches `threshold`. The pixels
/// beyond the last whole cell are not looked at.
bool JudgeExposure(ConstFrameView image, int gridCount, uint16_t threshold);

/// Sets the pixels of `image` to `value` where `raw` is at or above `fullScale`.
void ReplaceSaturatedPixels(FrameView image, ConstFrameView raw, uint16_t fullScale,
                            uint16_t value);

/// The quotients are truncated and limited to 16 bits.
void DividePixels(FrameView image, double divisor);

size_t CountPixelsAbove(ConstFrameView image, int limit);

/// False for an empty map.
bool IsFullyMarked(ConstMapView map);

}  // namespace fpdcalib
