#pragma once

#include <cstdint>

#include "base/image.h"

namespace fpdcalib {

/// Levels the two brightness steps of each band of `period` rows: the one at its first row and the
/// one `expLine` rows later. The rows between them are scaled to join their neighbours, and the
/// rows at the steps are then corrected column by column. Treated pixels stay within `maxValue`.
///
/// Does nothing unless 0 < `expLine` < `period` and the margins leave at least 7 columns. A band
/// whose exposure line lies in the top or bottom margin is left out, and so is the column-wise
/// correction of a row that would need one outside the frame.
void CorrectRowBoundaryRatio(FrameView frame, int expLine, int period, const Margins& margins,
                             uint16_t maxValue);

}  // namespace fpdcalib
