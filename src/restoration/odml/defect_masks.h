#pragma once

#include "base/image.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

struct MaskFilter {
  Window window;
  bool closing = false;  ///< Close the gaps that the window does not fit into.
  bool pairs = false;    ///< Extend marks to whole pairs of pixels, counted from the first pixel.
};

/// `mask` comes in with the bits kBright and kDark, and leaves with 1 in every window that is all
/// bright or all dark. It must be contiguous.
void FilterOdMlDefectMasks(const CMirror& mirror, const MaskFilter& filter, MapView mask,
                           MapView scratch);

}  // namespace fpdcalib::odml
