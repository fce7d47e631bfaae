// The panel is read out in bands of `period` rows. In a frame whose exposure began during the
// read-out, the rows of each band behind the exposure line come out slightly dark; these functions
// raise them. They treat whole bands only, limit the pixels they treat to 0..`fullScale`, and
// return false, with the frame unchanged, when the exposure line lies outside a band.
#pragma once

#include <cstdint>

#include "base/image.h"

namespace fpdcalib {

/// Scales the signal above `base` by 1 + `factor`, from `startRow` to the end of each band.
bool CorrectExpLineBands(FrameView frame, int16_t startRow, int16_t period, float factor,
                         uint16_t fullScale, uint16_t base);

/// Raises one half-row of each band by 0.1 %: in row `position` / 2, the odd columns for an even
/// `position` and the even columns for an odd one.
bool CorrectExpLineSingleRow(FrameView frame, uint16_t period, uint16_t position,
                             uint16_t fullScale);

/// For panels that read the even and then the odd columns of each row, so that a band has
/// 2 x `period` half-rows: scales the half-rows behind `position` by a gain that falls from about
/// 1 + `factor` towards 1. The last column of an odd width stays as it is.
bool CorrectExpLineInterleaved(FrameView frame, uint16_t period, uint16_t position,
                               uint16_t fullScale, float factor);

}  // namespace fpdcalib
