#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/image.h"
#include "config/templates/fpd_file_base.h"

namespace fpdcalib {

/// The defect template: a pixel map, and a flag for each row and each column. On panels that are
/// read out in two halves, the columns have one flag for the upper half and one for the lower.
///
/// Load accepts only a "defect" file of four blocks that hold what its size needs.
class CDefectTemplateFile : public CFpdFileBase {
 public:
  CDefectTemplateFile();

  /// Makes this a "defect" file with copies of the arguments; an empty `lowerColFlags` makes one
  /// without a lower half. InvalidArgument, changing nothing, for an empty map or for flags of
  /// another length than its sides.
  [[nodiscard]] ResultCode Init(ConstMapView pixelMap, std::span<const uint8_t> rowFlags,
                                std::span<const uint8_t> colFlags,
                                std::span<const uint8_t> lowerColFlags = {});

  using CFpdFileBase::Load;
  /// Loads, then runs AnalyzeLineDefects if `analyze` is set.
  [[nodiscard]] ResultCode Load(const std::wstring& path, bool analyze);

  /// Runs AnalyzeLineDefects, then saves.
  [[nodiscard]] ResultCode Save(const std::wstring& path, bool stampNow) override;

  /// Recomputes the flags: a line with a larger share of marked pixels than the threshold is
  /// flagged and marked whole, until that pushes no further line over the threshold.
  void AnalyzeLineDefects();

  /// Marked pixels after the last analysis.
  uint32_t GetDefectCount() const { return defectCount_; }

  bool HasLowerHalf() const;
  /// In percent of a line; 0 stands for 5.
  void SetLineThreshold(uint8_t percent);

  // Views of the blocks, of exactly the header's size. They need a successful Init or Load.
  MapView PixelMap();
  ConstMapView PixelMap() const;
  std::span<const uint8_t> RowFlags() const;
  std::span<const uint8_t> ColFlags() const;
  /// Empty without a lower half.
  std::span<const uint8_t> LowerColFlags() const;

 private:
  bool IsWellFormed() const override;

  uint32_t defectCount_ = 0;
};

}  // namespace fpdcalib
