#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"

namespace fpdcalib {

/// The defects of a template, for frames of the size of `pixelMap`. Non-zero means defective.
struct DefectMaps {
  Map pixelMap;
  /// One flag per row.
  std::vector<uint8_t> rowFlags;
  /// One flag per column.
  std::vector<uint8_t> colFlags;
};

/// The maps of a template, and work copies of them that also take the marks of the current frame.
class DefectData {
 public:
  explicit DefectData(DefectMaps maps);
  /// Without any defect.
  explicit DefectData(Size size);

  const DefectMaps& Template() const { return maps_; }

  /// The template's maps plus the marks made since the last RestoreDefectMaps.
  ConstMapView WorkMap() const { return workMap_; }
  std::span<const uint8_t> WorkRowFlags() const { return workRowFlags_; }
  bool WorkMapsInUse() const { return !markedRows_.empty() || markedAnywhere_; }

  /// Marks every `step`-th pixel of `row`, from `firstColumn` on.
  void MarkPixels(int row, int firstColumn = 0, int step = 1);
  void FlagRow(int row);
  /// The work map, for a caller that marks pixels anywhere in it.
  MapView EditWorkMap();

  /// Takes all marks back. Unless EditWorkMap was used, this costs only the marked rows.
  void RestoreDefectMaps();

 private:
  DefectMaps maps_;
  Map workMap_;
  std::vector<uint8_t> workRowFlags_;
  std::vector<int> markedRows_;
  bool markedAnywhere_ = false;
};

}  // namespace fpdcalib
