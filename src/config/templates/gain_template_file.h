#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/templates/fpd_file_base.h"

namespace fpdcalib {

/// What the header of a gain template says about one dose point.
struct GainPoint {
  uint16_t value = 0;   ///< Nominal level; no correction uses it.
  uint16_t target = 0;  ///< What a pixel equal to the point's plane is mapped to.

  bool operator==(const GainPoint&) const = default;
};

/// The gain template: one block with a flat-field plane per dose point, GetFrame(0, point).
///
/// Load accepts only a "gain" file that holds a point and a whole plane for its plane count.
class CGainTemplateFile : public CFpdFileBase {
 public:
  /// Dose points that the header has room for.
  static constexpr size_t kMaxPoints = 150;

  /// The plane count starts at 1.
  CGainTemplateFile();

  /// Makes this a "gain" file of `size` with a block of `byteCount` zeros; 0 stands for what the
  /// plane count needs. InvalidArgument, changing nothing, for an empty size.
  [[nodiscard]] ResultCode Init(Size size, size_t byteCount = 0);

  /// Copies `bytes`, which may reach into the next plane, to the start of plane `index` and cuts
  /// them at the end of the block. InvalidArgument when `index` is not below the plane count.
  [[nodiscard]] ResultCode SetPlane(size_t index, std::span<const std::byte> bytes);

  uint16_t GetPlaneCount() const;
  void SetPlaneCount(uint16_t count);
  void SetOffsetBase(uint16_t base);

  /// `index` must be below kMaxPoints.
  GainPoint GetPoint(size_t index) const;
  void SetPoint(size_t index, GainPoint point);

 private:
  bool IsWellFormed() const override;
  size_t PlaneBytes() const { return GetSize().Area() * sizeof(uint16_t); }
};

}  // namespace fpdcalib
