// Repair of defective pixels from their neighbours, directly or by a plan recorded beforehand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "correction/repair/line_pairs.h"

namespace fpdcalib {

/// What to repair in a frame.
struct DefectLayout {
  /// Of the frame's size; a non-zero byte is a defective pixel.
  ConstMapView map;
  std::span<const LinePair> linePairs;
  /// Nothing in the margins is read or written.
  Margins margins;
  /// Length of the two cut-off top corners; 0 or less for none.
  int chamfer = 0;
};

/// Replaces each defective pixel by a mean of its neighbours, ramps the chamfer corners, and then
/// interpolates across the line pairs. Does nothing when the margins and the chamfer leave less
/// than 3 x 3 pixels.
void CorrectDefectPixels(FrameView frame, const DefectLayout& defects, uint16_t fullScale);

}  // namespace fpdcalib
