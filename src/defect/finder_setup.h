#pragma once

#include <cstdint>
#include <functional>

#include "base/image.h"
#include "config/calib_values.h"
#include "defect/find_config.h"

namespace fpdcalib {

/// What the seams of a tiled panel depend on.
struct TileSeamInput {
  uint32_t productId = 0;
  bool isSubProduct6 = false;
  bool binned = false;
  int roiX = 0;  ///< Column of the full frame at which the frame starts.
  int width = 0;
};

/// The columns of the frame in which two tiles meet; none for a panel of one piece.
DroppedLines GetTileSeamColumns(const TileSeamInput& input);

/// The state of the engine at the start of a defect generation.
struct DefectRunInput {
  MapView pixelMap = {};  ///< Receives the result; its size is that of the frames.
  uint32_t productId = 0;
  int doseCount = 0;
  int framesOfHighestDose = 0;
  bool dualFrameProduct = false;
  bool pairedDefectFrames = false;
  /// The offset type is dark-first, or the exposure-line sub-mode is DynamicInterleaved.
  bool darkFirst = false;
  bool debugOutput = false;
  DroppedLines dropped = {};
  /// Maps line counts of the unbinned full frame into the frame.
  std::function<Margins(const Margins&)> effectiveMargins = {};
};

/// Fills the part of `record` that belongs to one generation and clears its counters. `config`
/// holds the rectangles as mapped into the frame. Without the memory for `gainByDefect` the
/// generation goes on without it.
void SetupDefectFinder(DefectFindConfig& record, const CalibValues& config,
                       const DefectRunInput& run);

}  // namespace fpdcalib
