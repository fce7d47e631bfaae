// The Tavik (ghost) correction. An earlier exposure leaves its pattern in the following frames. A
// dark frame shows that pattern alone, so adding c * (mean - dark) takes it out of a light frame;
// c follows the decay of the ghost over time.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "config/calib_values.h"
#include "correction/kernels/lane_dispatch.h"
#include "correction/repair/pixel_repair.h"

namespace fpdcalib {

/// The inputs of one correction. All frames are contiguous and of one size.
struct TavikParams {
  /// The stored dark frame; corrected in place when there is a `work` frame.
  FrameView dark;
  /// Receives the smoothed dark frame. When it is empty, `dark` is used as it is.
  FrameView work;

  /// The templates that correct `dark`. A step whose template is empty is left out.
  ConstFrameView offset;
  GainPoints gain;
  DefectLayout defects;
  SegmentSearch segmentSearch = SegmentSearch::ByGainValue;
  Levels levels{16};
  /// The radius for SmoothImageU16.
  uint8_t smoothing = 0;

  /// 1: c = (A t^B + C) K. Any other: c = (A e^(B t) + C e^(D t)) K.
  uint16_t model = 0;
  GhostCoefficients coefficients;
  double t = 0;
};

struct TavikResult {
  double coefficient = 0;
  /// Of the dark frame as it was used.
  uint16_t mean = 0;
};

/// Writes the corrected `src` to `dst`, which may be the same frame. Does nothing when one of them
/// or the dark frame is empty.
TavikResult ApplyTavikCorrection(const Lanes& lanes, FrameView dst, ConstFrameView src,
                                 const TavikParams& params);

/// Gives `dst`, which must not overlap `src`, the truncated mean of the square window of `radius`
/// around each pixel; radius 0 stands for the pixel and its four neighbours. Where the window does
/// not fit, the pixel is copied.
void SmoothImageU16(FrameView dst, ConstFrameView src, uint8_t radius);

}  // namespace fpdcalib
