#pragma once

#include <memory>

#include "restoration/grid/grid_filter.h"
#include "restoration/grid/grid_settings.h"

namespace fpdcalib::grid {

// Gaussian notches on the pixel lines. `settings` must outlive the filter.

/// Up to two notches on the bare lines, which ring at their ends.
std::unique_ptr<IGridFilter> MakePlainFilter(const GridSettings& settings);

/// Up to six notches, with the border of `BorderMethod` and the reference of `RingingMethod`.
std::unique_ptr<IGridFilter> MakeBorderedFilter(const GridSettings& settings);

}  // namespace fpdcalib::grid
