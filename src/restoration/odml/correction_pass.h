// Row noise is the part of the residual that varies slowly along a row. A second guided filter with
// a wide window takes it out of the residual, and it is subtracted from the frame.
#pragma once

#include <cstdint>

#include "base/image.h"
#include "restoration/odml/guided_filter.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

/// What the defect mask does to the correction.
enum class CorrectionMode {
  ZeroMarked = 0,      ///< The residual of a marked pixel counts as 0.
  SeparateMarked = 1,  ///< As ZeroMarked for unmarked pixels, as IgnoreMask for marked ones.
  IgnoreMask = 2,
};

struct CorrectionPass {
  Taps taps;
  int32_t eps = 1;  ///< Positive.
  CorrectionMode mode = CorrectionMode::ZeroMarked;
};

/// Subtracts the smoothed `residual` from `frame`, rounding to nearest within 0 to 65535.
void RunOdMlCorrectionPass(const CMirror& mirror, const CorrectionPass& pass,
                           ConstResidualView residual, ConstMapView mask, FrameView frame);

}  // namespace fpdcalib::odml
