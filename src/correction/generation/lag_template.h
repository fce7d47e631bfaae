// The lag template, from ten flat fields whose exposures began at different rows.
//
// Dividing one frame by another removes the panel's gain and leaves the step at its exposure line.
// The nine steps of neighbouring frames, taken per block of columns, are smoothed by a parabola
// down the rows and a line across the blocks; that gives the step for an exposure line in any row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/image.h"
#include "config/calib_values.h"
#include "correction/exposure_line/lag_correction.h"

namespace fpdcalib {

struct ExpLineGainFrame {
  int expLine = 0;
  /// The number under which the host selected it.
  int index = 0;
  Frame pixels;
};

inline constexpr int kLagFrameCount = 10;
/// Least distance of an exposure line from the top and the bottom of the frame.
inline constexpr int kLagEdgeRows = 30;
/// Two exposure lines are more than this many rows apart.
inline constexpr int kLagLineSpacing = 100;

/// By ascending exposure line.
using LagFrames = std::span<const ExpLineGainFrame, kLagFrameCount>;

/// The levels between which the frames are normalised.
struct LagLevels {
  double base = 0;
  double reference = 0;
};

/// Nothing when the reference median fails.
std::optional<LagLevels> MeasureLagLevels(LagFrames frames, const CalibValues& config);

/// For each row of the frame, the relative step of each block, times `factor`. Black frames, and
/// those of a single block, give values that are not finite.
Image<double> FitLagTable(LagFrames frames, LagLevels levels, double factor);

/// The mean of every second frame, each freed of its step and without the two rows at its exposure
/// line: a flat field for the gain template.
Frame ComposeFlatFrame(LagFrames frames, LagLevels levels, const LagModel& model);

}  // namespace fpdcalib
