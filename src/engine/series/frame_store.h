#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "base/image.h"

namespace fpdcalib {

/// The frames of a gain series, by dose point and frame number. All memory is reserved up front,
/// so that a series cannot run out of it after the exposures have begun.
class CFrameStore {
 public:
  /// Throws std::bad_alloc when the frames do not fit.
  CFrameStore(Size size, int pointCount, int framesInPoint);

  /// Keeps a copy of `pixels`, in place of any frame selected under the same numbers.
  void Select(int point, int frame, ConstFrameView pixels);
  void ClearPoint(int point);

  bool IsSelected(int point, int frame) const { return selected_.contains(Slot(point, frame)); }
  int64_t SelectedCount() const { return std::ssize(selected_); }

  /// The selected frames in ascending order: of all points, or of one.
  std::vector<ConstFrameView> Selected() const;
  std::vector<ConstFrameView> Selected(int point) const;

 private:
  size_t Slot(int point, int frame) const { return point * framesInPoint_ + frame; }
  FrameView View(size_t slot) const { return {&pixels_[slot * size_.Area()], size_}; }
  std::vector<ConstFrameView> SelectedBetween(size_t firstSlot, size_t endSlot) const;

  Size size_;
  size_t framesInPoint_;
  std::unique_ptr<uint16_t[]> pixels_;
  std::set<size_t> selected_;
};

}  // namespace fpdcalib
