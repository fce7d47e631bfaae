#pragma once

#include <memory>

#include "restoration/grid/grid_filter.h"
#include "restoration/grid/grid_settings.h"

namespace fpdcalib::grid {

// Notches on the fine detail of the region only.

/// Works on the sym5 band that is smooth along the rows and fine along the columns, and damps each
/// of the first two frequencies f at 0.5 - f. Leaves a pattern along the rows alone, and a region
/// with a side below 10.
std::unique_ptr<IGridFilter> MakePaddedFilter(const GridSettings& settings);

/// Works on the sym20 detail band of each row or column, and damps the main frequency with a notch
/// `MagicNum` thousandths wide. Leaves an odd last row and column alone, and lines below 40 pixels.
std::unique_ptr<IGridFilter> MakeBothAxesFilter(const GridSettings& settings);

}  // namespace fpdcalib::grid
