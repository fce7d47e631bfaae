#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/image.h"
#include "correction/kernels/lane_dispatch.h"

namespace fpdcalib {

/// Remembers which pixels of a frame the gain correction drove into saturation.
class SaturationMap {
 public:
  /// A map of that many pixels is kept with its marks. Without the memory for a new one, no pixel
  /// is ever marked.
  void Resize(size_t pixels) noexcept;

  /// Costs nothing: the next Mark overwrites the old marks.
  void Clear() { hasMarks_ = false; }

  /// Adds the pixels of `frame` that are at or above `threshold`.
  void Mark(const Lanes& lanes, ConstPixelSpan frame, uint16_t threshold);

  /// The marks inside `area` of a frame of `size`; empty when there has been no Mark since
  /// the last Clear.
  ConstMapView Marks(Size size, const Rect& area) const {
    return hasMarks_ ? ConstMapView(marks_.data(), size).Sub(area) : ConstMapView();
  }

 private:
  std::vector<uint8_t> marks_;
  bool hasMarks_ = false;
};

}  // namespace fpdcalib
