// Cutting the seam lines of a tiled panel out of a frame, and putting them back into a result.
#pragma once

#include "base/image.h"
#include "defect/find_config.h"

namespace fpdcalib {

/// True when both lists rise strictly, lie in a frame of `size` and leave something of it.
bool AreValid(const DroppedLines& lines, Size size);

/// Packs the other pixels at the start of the contiguous `frame` and answers a view of them.
FrameView RemoveDummyLines(FrameView frame, const DroppedLines& lines);

/// Spreads `reduced` over `full`. The dropped lines become defective.
void InsertDummyLinesU8(ConstMapView reduced, const DroppedLines& lines, MapView full);

/// The same for a frame, in which they become 0.
void InsertDummyLinesU16(ConstFrameView reduced, const DroppedLines& lines, FrameView full);

}  // namespace fpdcalib
