// Removes the brightness steps of the read-out bands from reduced-size preview frames. Margins are
// in preview pixels. No argument leads outside the preview.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"

namespace fpdcalib {

/// The rows of the full frame at which the brightness steps. Both lists end with its height.
struct PreviewBands {
  std::vector<int> ends;
  std::vector<int> starts;
  /// The exposure line does not fit the period; the lists then hold the height alone.
  bool expLineError = false;
};

/// `period` and `firstBandRow` are HostAttribute::GateBandHeight and GateBandOffset; `fullHeight`
/// is 1 or more.
PreviewBands ListPreviewBands(int fullHeight, int period, int firstBandRow, uint16_t expLine,
                              uint8_t expStatus);

/// Subtracts from each band a ramp between half the steps at its two borders. Pixels at or above
/// `clippingValue` stay, and no other gets above it. A preview row stands for `rowScale` rows
/// (1 or more) of the full frame.
void InterpolatePreviewBands(FrameView preview, const PreviewBands& bands, int rowScale,
                             const Margins& margins, uint16_t clippingValue);

/// The remedy mode: clips the preview, sets its margins to `clippingValue`, and levels the steps
/// with CorrectRowBoundaryRatio.
void RemedyPreviewBands(FrameView preview, int16_t expLine, int16_t period, const Margins& margins,
                        uint16_t fullScale, uint16_t clippingValue);

}  // namespace fpdcalib
