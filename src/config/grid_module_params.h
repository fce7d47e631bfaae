#pragma once

#include <cstdint>

namespace fpdcalib {

/// Settings of the grid-line filter. Each field but the margins is the key "Cfg_Gr" + its name in
/// section "std" of "gr.ini". A negative value selects the module's own default where it has one.
struct GridModuleParams {
  int8_t Branch = 0;          ///< Mode 0 to 19: the frequency detector and the filter.
  int8_t MaxPeaks = -1;       ///< Notch frequencies used.
  int8_t DeputyPeaks = -1;    ///< Candidate peaks examined per spectrum.
  int8_t BorderMethod = -1;   ///< 0 none; 2, 3 mirrored with, without the end; else replicated.
  int8_t RingingMethod = -1;  ///< Edge rule of the smoothed reference line; 0 switches it off.
  int8_t NoiseMethod = -1;    ///< No effect.

  // Lines left out of the region of interest.
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;
  int32_t topMargin = 0;
  int32_t bottomMargin = 0;

  int32_t LineRange = -1;      ///< Least length of the transforms.
  bool Independent = false;    ///< Every detection replaces the frequencies found before.
  int32_t ScratchLine = -1;    ///< Lowest spectrum bin searched for peaks.
  int32_t MarginZone = -1;     ///< Bins on either side of a peak that hold no further one.
  double DropRange = -1;       ///< Width of the Gaussian notch.
  double MinRatio = -1;        ///< Least ratio of a peak to the noise floor and to its flanks.
  int32_t BlankUnitSize = -1;  ///< Bins per unit of the noise-floor estimate.
  int32_t BlankUnitCnt = -1;   ///< Number of those units.
  int32_t LeftSlope = -1;      ///< Bins of a peak's left flank.
  int32_t RightSlope = -1;     ///< Bins of its right flank.
  int32_t BufferSize = -1;     ///< Border added at both ends of a filtered line.
  double NoiseRatio = -1;      ///< No effect.
  uint8_t NoiseDepth = 255;    ///< No effect.
  int32_t MagicNum = -1;       ///< Window of the reference line; in modes 12 to 19 the notch width.
  float SlopeRatio = -1;       ///< A pixel this many times its reference is a spike.
  float SlopeLow = -1;         ///< Lower end of the normal band around the reference.
  float SlopeHigh = -1;        ///< Upper end of that band.

  bool operator==(const GridModuleParams&) const = default;
};

}  // namespace fpdcalib
