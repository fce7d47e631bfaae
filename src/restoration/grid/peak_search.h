// The two ways to read a grid from the mean magnitude spectra of the rows and of the columns.
#pragma once

#include <span>

#include "config/grid_module_params.h"
#include "restoration/grid/grid_pattern.h"

namespace fpdcalib::grid {

struct Spectra {
  std::span<const float> rows;     ///< The bins 0 to detectLength / 2 - 1.
  std::span<const float> columns;  ///< As many.
  int detectLength = 0;            ///< Bin k stands for k / detectLength cycles per pixel.
};

// Both search from bin `ScratchLine` up, and expect `params` with the mode's defaults in place.

/// Takes the direction whose spectrum, divided by the other, spreads more; then its highest bin
/// and, if `MaxPeaks` allows, the highest one at least `MarginZone` bins from it. Finds a pattern
/// in anything, noise included, unless both spectra are zero or fewer than two bins are searched.
GridPattern DetectGridPeaks(const Spectra& spectra, const GridModuleParams& params);

/// Examines the `DeputyPeaks` highest peaks of each spectrum and accepts those that are `MinRatio`
/// times the noise floor and each of their flanks. The direction whose peaks stand out more wins,
/// with its `MaxPeaks` highest; a tie is no pattern.
GridPattern DetectGridPeakByBlankUnits(const Spectra& spectra, const GridModuleParams& params);

}  // namespace fpdcalib::grid
