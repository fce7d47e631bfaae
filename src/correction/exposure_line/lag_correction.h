// Lag in the exposure-line mode: a step in brightness at the exposure line, measured and removed
// per block of columns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/image.h"

namespace fpdcalib {

/// Columns per block. Those beyond the last whole block belong to none.
inline constexpr int kLagBlockWidth = 128;

enum class LagMode : uint32_t { None = 0, Linear = 1, Power = 2 };

/// How the lag depends on the timing of the acquisition.
struct LagModel {
  /// HostAttribute::DelayTime.
  uint32_t integrationMs = 0;
  /// HostAttribute::IntegrationTime: the variable part of the time that a row takes to read.
  int32_t lineParam = 0;
  /// `Cfg_LagThresholdPre` or `Cfg_LagThresholdPost`.
  double k = 0;
  LagMode mode = LagMode::None;
};

/// The number of read-outs of a frame of `rows` rows that begin within the integration time;
/// nothing when the model gives a read-out no positive duration.
std::optional<int> ComputeLagCount(int rows, const LagModel& model);

/// The reciprocal of the factor that ApplyLagCorrection uses; 1 when there is no positive factor.
double ComputeLagFactor(int rows, const LagModel& model);

/// For each block, the mean of 16 rows above `expLine` over the mean of 16 rows below it; not
/// finite when the latter is 0. Empty unless `expLine` has 20 rows on either side.
std::vector<double> EstimateLagBlockRatios(ConstFrameView frame, int expLine);

/// Adds pixel x factor x the ratio of its block to each pixel from row `expLine` down, within
/// 0..65535, and returns the factor. Returns nothing, with the frame unchanged, when `expLine` is
/// not a row above the last or the model gives no positive factor. Needs a ratio for each block.
std::optional<double> ApplyLagCorrection(FrameView frame, int expLine,
                                         std::span<const double> blockRatios,
                                         const LagModel& model);

}  // namespace fpdcalib
