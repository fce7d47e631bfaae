// Repair of defective pixels from their neighbours, directly or by a plan recorded beforehand.
// Frames are contiguous.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "correction/repair/repair_walk.h"

namespace fpdcalib {

/// Replaces each defective pixel by a mean of its neighbours, ramps the chamfer corners, and then
/// interpolates across the line pairs. Does nothing when the margins and the chamfer leave less
/// than 3 x 3 pixels.
void CorrectDefectPixels(FrameView frame, const DefectLayout& defects, uint16_t fullScale);

struct PlanEntry {
  int32_t target = 0;
  RepairKind kind = RepairKind::Mean;
  uint8_t sourceCount = 0;
};

/// The writes of CorrectDefectPixels for one layout, so that a frame needs no look at the map.
struct DefectCorrectionPlan {
  std::vector<PlanEntry> entries;
  /// The sources of all entries, one after the other.
  std::vector<int32_t> sources;
};

DefectCorrectionPlan BuildDefectCorrectionPlan(const DefectLayout& defects);

/// Gives the pixels of CorrectDefectPixels, except that a plan interpolates across line pairs in
/// single precision, which can make a difference of 1. `frame` has the size of the plan's map.
void ExecuteDefectCorrectionPlan(FrameView frame, const DefectCorrectionPlan& plan,
                                 uint16_t fullScale);

}  // namespace fpdcalib
