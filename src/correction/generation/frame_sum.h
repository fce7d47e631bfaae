// Per-pixel sums of frames, from which the templates are averaged. Sums wrap around at 2^32.
#pragma once

#include <cstdint>
#include <span>

#include "base/image.h"

namespace fpdcalib {

using FrameSum = Image<uint32_t>;

void AddFrame(FrameSum& sum, ConstFrameView frame);
void SubtractFrame(FrameSum& sum, ConstFrameView frame);

/// `frames` must not be empty.
FrameSum SumOf(std::span<const ConstFrameView> frames);

/// The sums, read as signed, over `count`, truncated toward zero. A negative mean is stored in
/// two's complement, which is how the offset step reads a template of differences.
Frame MeanOf(const FrameSum& sum, int count);

}  // namespace fpdcalib
