#pragma once

#include "base/image.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

inline constexpr int kMinOffsetWindow = 3;
inline constexpr int kMaxOffsetWindow = 31;

/// `filled` becomes `frame` with each marked pixel replaced, from top to bottom, by the mean of the
/// filled pixel above it and the first unmarked one below; at the edges by the one that exists.
void FillOdMlLineDefects(ConstMapView lineMask, ConstFrameView frame, FrameView filled);

/// Takes from each marked pixel the median offset of `window` along its row against the `filled`
/// rows above and below, so that the pixel loses the line and keeps its own detail. Marked pixels
/// at the start and end of a row's marks, and in the first and last row, take the filled value.
void RemoveOdMlLineOffsets(ConstMapView lineMask, ConstFrameView filled, Taps window,
                           FrameView frame);

}  // namespace fpdcalib::odml
