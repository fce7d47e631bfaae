// The OD_ML module finds and removes line defects and row noise without a template. There is one
// module per process, set up for one frame size. Its functions may be called from any thread, at
// any time up to the very end of the process; they take turns.
#pragma once

#include "base/image.h"
#include "config/odml_params.h"

namespace fpdcalib {

/// Only the stages that the parameters switch on can make a set-up fail.
enum class OdMlSetUpResult {
  Ready = 0,
  OutOfMemory = -1,
  FrameTooSmall = -2,   ///< The frame is empty, or a window reaches further than half of it.
  WindowTooLarge = -3,  ///< A filter window holds more than 32768 pixels.
  NegativeEps = -4,
};

enum class OdMlFrameResult {
  Filtered,
  ModuleOff,      ///< The frame is unchanged.
  WrongGeometry,  ///< The module is set up for another size; the frame is unchanged.
};

/// Makes the module ready for frames of `size`, in place of any earlier set-up. After a failure the
/// module is off.
OdMlSetUpResult SetUpOdMlModule(Size size, const OdMlParams& params);

/// Turns the module off and frees its buffers. Harmless when it is off.
void FreeOdMlModule();

/// Filters `frame`, which may be part of a larger image, in place. With `finish`, saturated pixels
/// keep the saturation value and no pixel ends above it. After std::bad_alloc the frame may be
/// partly filtered; the module stays ready.
OdMlFrameResult ProcessOdMlFrame(FrameView frame, bool finish);

}  // namespace fpdcalib
