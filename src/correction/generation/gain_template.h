// From flat fields to a gain template. Each dose point gets a plane, the mean of its frames, and a
// target, the level of that plane to which the gain step brings every pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "config/calib_values.h"
#include "config/templates/gain_template_file.h"
#include "correction/calibration_methods.h"
#include "correction/generation/frame_sum.h"

namespace fpdcalib {

inline constexpr int kMaxGainPlanes = 64;

/// The offset-corrected frames of each dose point, lowest dose first.
using GainFrames = std::vector<std::vector<ConstFrameView>>;

struct GainRecipe {
  /// With its key areas and margins mapped into the frame.
  const CalibValues& config;
  /// Knows the frame's size and its chamfer.
  const CCalibrationMethods& methods;
  Levels levels;
  /// The template gets a further plane: the last frame, gain-corrected with the others.
  bool dualFrame = false;
};

/// The median by which `Cfg_CalcGainValueMethod` measures a flat field: the largest of the blocks'
/// (2), that of the gain key area (3), or the largest of the grid cells'. Nothing when that fails.
std::optional<uint32_t> ComputeReferenceMedian(const FrameSum& sum, const CalibValues& config);

/// Fills `file` from 1 to kMaxGainPlanes dose points. False when a point has no frame to average
/// or no positive target.
[[nodiscard]] bool BuildGainTemplate(CGainTemplateFile& file, const GainFrames& points,
                                     const GainRecipe& recipe);

/// The same for one dose point whose `planes` the defect finder has averaged already.
[[nodiscard]] bool BuildGainTemplateFromMean(CGainTemplateFile& file,
                                             std::span<const uint16_t> planes,
                                             const GainRecipe& recipe);

}  // namespace fpdcalib
