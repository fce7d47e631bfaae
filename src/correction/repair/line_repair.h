#pragma once

#include <cstdint>
#include <span>

#include "base/image.h"

namespace fpdcalib {

/// The values of `Cfg_GrSpecialBadLinesMethod`; any other counts as Plain. All of them pass over
/// the adjacent lines, which a defective line disturbs.
enum class BadLinesMethod : int {
  /// The pixel two lines away on each side.
  Plain = 0,
  /// The three nearest pixels two lines away on each side.
  Smooth = 1,
  /// The pixels three and five lines away on each side.
  Far = 2,
};

/// Rewrites the flagged rows, then the flagged columns, inside `margins`. There is a flag for each
/// row and each column of the frame. A line near an edge is filled from its inner side alone; one
/// whose sources do not fit in the frame on either side stays as it is.
void CorrectDefectLines(FrameView frame, std::span<const uint8_t> rowFlags,
                        std::span<const uint8_t> colFlags, const Margins& margins,
                        BadLinesMethod method);

}  // namespace fpdcalib
