// Where the cells of the finder's partitions begin: computed, or listed in "defect_grid.ini".
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "defect/find_config.h"
#include "defect/grid_parts.h"

namespace fpdcalib {

/// A tiling of the reduced frame. Each cell ends where the next begins, the last at the edge.
struct GridLayout {
  std::vector<int> firstColumns;
  std::vector<int> firstRows;
  Size cellSize;  ///< Empty for a layout from the file.
};

using GridLayouts = std::array<GridLayout, kLayoutCount>;

/// From the record's grid lengths and edges. Nothing when a cell would have no size.
std::optional<GridLayouts> ComputeGridLayouts(const DefectFindConfig& record,
                                              const GridPartsInput& input);

/// The last group of the file that is meant for this frame, before any such group that is invalid.
std::optional<GridLayouts> ReadGridLayouts(Size frame, const GridPartsInput& input);

}  // namespace fpdcalib
