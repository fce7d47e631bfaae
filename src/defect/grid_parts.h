// The six partitions of the finder's grid mode. InitGridParts tiles the whole reduced frame;
// ApplyGridParts cuts each tiling down to the window that its tests look at.
#pragma once

#include <string>
#include <vector>

#include "base/geometry.h"
#include "defect/find_config.h"

namespace fpdcalib {

/// The panel's read-out geometry, which stands in for grid lengths below 1, and what selects a
/// group of "defect_grid.ini".
struct GridPartsInput {
  Size panelSize = {};      ///< Of the whole sensor.
  Size chipSize = {};       ///< Columns of a read-out block, rows of a gate band.
  int partialChipRows = 0;  ///< Rows of an incomplete gate band at the edge.
  int roiX = 0;
  int roiY = 0;
  std::wstring workDir = {};  ///< Ends in a separator.
};

/// Rebuilds the partitions of `record`, from "defect_grid.ini" if that is enabled and has a valid
/// group for this frame, else from the grid lengths. False, with the partitions cleared, when
/// memory runs out or neither a grid length nor the chip size is positive.
[[nodiscard]] bool InitGridParts(DefectFindConfig& record, const GridPartsInput& input);

/// Gives `destination` the cells of `source`, clipped to its own windows. The two may be the same
/// record. False, with the partitions cleared, when memory runs out.
[[nodiscard]] bool ApplyGridParts(const DefectFindConfig& source, DefectFindConfig& destination);

/// Both steps in one, without looking at the file.
[[nodiscard]] bool PartitionGridParts(DefectFindConfig& record, const GridPartsInput& input);

/// Lines for the debug log, one for each partition: its bounds and number of cells, its first and
/// last cell, and the cells between that break the pattern.
std::vector<std::wstring> DumpGridParts(const DefectFindConfig& record);

}  // namespace fpdcalib
