// Suppression of the stripes that an anti-scatter grid leaves in a frame; see
// docs/grid-suppression.md.
//
// There is one module per process: a set-up replaces what every calibration object sees. All four
// functions may be called from any thread, also while static objects are being destroyed. They take
// turns under one lock, do their work on the caller's thread and throw nothing.
#pragma once

#include "base/image.h"
#include "config/grid_module_params.h"

namespace fpdcalib {

/// What became of a frame that was handed to the module.
enum class GridOutcome {
  Filtered,       ///< The module took the frame. One that shows no grid keeps its pixels.
  ModuleOff,      ///< The module is not set up; the frame is untouched.
  WrongGeometry,  ///< The module is set up for another frame size; the frame is untouched.
};

/// Releases the module and sets it up for frames of `frameSize`, with no frequencies known yet.
/// The keyed integers of `params` must lie within the limits that the reader of "gr.ini" applies.
/// False, with the module off, when the margins leave no region, when `LineRange` is too small to
/// analyse, or when memory runs out.
[[nodiscard]] bool SetUpGridModule(Size frameSize, const GridModuleParams& params);

/// Looks for the grid in `frame`, normally the grid template. Unless `Independent` is set, the
/// first frequencies found after a set-up stay, and later frames only choose the direction.
/// Does nothing when the module is off or set up for another size.
void DetectGridFrequencies(ConstFrameView frame);

/// Detects as DetectGridFrequencies does, then filters the region inside the margins in place.
GridOutcome ApplyGridSuppression(FrameView frame);

/// Turns the module off and releases its memory. Harmless when it is off already.
void FreeGridModule();

}  // namespace fpdcalib
