// What a parameter block means for one frame size: the mode, the defaults and the derived sizes.
#pragma once

#include <optional>

#include "base/geometry.h"
#include "config/grid_module_params.h"

namespace fpdcalib::grid {

enum class Detector {
  Fixed,       ///< Built-in frequencies, along the columns.
  Peaks,       ///< The highest bins of the spectrum that differs most from the other.
  BlankUnits,  ///< Only peaks that stand out from the noise floor and from their flanks.
};

enum class Filter {
  Plain,            ///< Gaussian notches on the pixel lines.
  Bordered,         ///< The same, with line borders and protection against ringing.
  Padded,           ///< Rational notches on a sym5 band of the region; columns only.
  RationalWavelet,  ///< A rational notch on the sym20 detail band of each line.
  GaussianWavelet,  ///< A Gaussian notch on that band.
};

struct GridSettings {
  GridModuleParams params;  ///< With the mode's defaults in place of negative values.
  Detector detector = Detector::Fixed;
  Filter filter = Filter::Plain;
  Size frameSize;
  Rect region;           ///< The pixels that are filtered.
  Rect detectionArea;    ///< The pixels that are analysed.
  int border = 0;        ///< Pixels that the bordered filter adds at each end of a line.
  int filterLength = 0;  ///< Of the transforms of the plain and the bordered filter.
  int detectLength = 0;  ///< Of the transforms of the detector; at least 4.

  Size RegionSize() const { return {region.Width(), region.Height()}; }
};

/// Nothing when the margins leave no region or the spectra would be too short to analyse.
std::optional<GridSettings> ResolveGridSettings(Size frameSize, const GridModuleParams& params);

}  // namespace fpdcalib::grid
