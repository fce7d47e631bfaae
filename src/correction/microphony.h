// Vibration during read-out leaves a stripe: a row that is noisier than its neighbours and whose
// even and odd pixels lie on opposite sides of its median.
#pragma once

#include <cstdint>
#include <span>

#include "base/image.h"
#include "correction/auxiliary_result.h"

namespace fpdcalib {

/// Finds and removes microphony stripes in 14-bit frames of one size.
class CMicrophony {
 public:
  explicit CMicrophony(Size size) : size_(size) {}

  /// Sample standard deviation about `mean`.
  static float CalcStdDev(std::span<const uint16_t> samples, double mean);

  /// The row of the clearest stripe of an offset-corrected frame; 0 when there is none, -1 for an
  /// image that is empty or of another size. A frame under 1202 columns wide never has one.
  /// Rows within 10 of a `referenceRow` of 10 or more are passed over.
  ///
  /// Pixels far from the frame's median are replaced by it, so hand in a copy.
  int DetectMicrophonyRow(int productId, FrameView image, int referenceRow) const;

  /// Replaces the pixels that stray from the smooth course of their column, on four threads.
  /// Around a `referenceRow` of 1 or more only gross ones are replaced. Pixels far above the
  /// column's level are also marked in `defectMap`, unless that is empty.
  ///
  /// Failed for a view of another size, and when a thread cannot start: part of the image may then
  /// have been corrected.
  [[nodiscard]] AuxiliaryResult Apply(FrameView image, MapView defectMap, int referenceRow) const;

 private:
  Size size_;
};

}  // namespace fpdcalib
