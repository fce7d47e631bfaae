#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/image.h"

namespace fpdcalib {

/// The maps of a defect template; non-zero is defective. An empty one is not given.
struct DefectReportMaps {
  ConstMapView pixelMap = {};
  std::span<const uint8_t> rowFlags = {};
  /// Whole columns, or their upper halves when `lowerColumnFlags` is given.
  std::span<const uint8_t> columnFlags = {};
  std::span<const uint8_t> lowerColumnFlags = {};
};

struct DefectReportInput {
  /// Lines left out of the point statistics; negative counts are 0.
  Margins border = {};
  DefectReportMaps current = {};
  /// Of the template being replaced. Maps of another size than the current count as not given.
  DefectReportMaps previous = {};
  bool detailCoordinates = false;
  /// Path of the report files without their extension.
  std::wstring baseName = {};
};

/// Writes the statistics of the defects to ".txt" and, with `detailCoordinates`, all defects to
/// ".xy" and the new ones to ".add". False without a pixel map, without memory, and at the first
/// file that cannot be written.
[[nodiscard]] bool WriteDefectReport(const DefectReportInput& input);

}  // namespace fpdcalib
