#pragma once

#include <string>

#include "defect/find_config.h"
#include "defect/finder/find_result.h"

namespace fpdcalib {

/// Finds the defective pixels in the reference frames under `dir`, which ends in a separator: in
/// "dftframes", or in "dftlight" and "dftdark" when there is no such folder.
///
/// Fills `pixelMap` (dropped lines count as defective) and `gainByDefect`, and adds to the step
/// counters. Methods 6 and 8 also limit the chamfer settings to the frame. After BadInput nothing
/// is written; after another failure the map holds what was found until then.
FindResult FindDefectPoints(const std::wstring& dir, DefectFindConfig& cfg) noexcept;

}  // namespace fpdcalib
