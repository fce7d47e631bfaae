// A saturated area reads as a flat block, at a value that depends on the panel and its read-out.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"

namespace fpdcalib::odml {

struct SaturationSearch {
  std::vector<uint16_t> candidates;  ///< None of them 0.
  Size block;                        ///< Not empty.
};

/// The candidate that first fills a block, in row-major order; a block may run over the end of a
/// row into the next. A single candidate is taken without looking. 0 when there is none.
uint16_t DetectOdMlSaturationValue(const SaturationSearch& search, ConstFrameView frame);

/// `saturated` becomes 1 for the pixels at or above `clipValue`, and 0 for the others.
void MarkSaturated(ConstFrameView frame, uint16_t clipValue, MapView saturated);

/// Sets the `saturated` pixels, and those above `clipValue`, to `clipValue`.
void RestoreSaturated(ConstMapView saturated, uint16_t clipValue, FrameView frame);

}  // namespace fpdcalib::odml
