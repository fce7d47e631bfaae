/*
 * Keeps the frames of all dose points in one block of memory and records in an ordered set which
 * slots are filled. A slot number is the point times the frames per point plus the frame, so each
 * point owns a contiguous range, and walking the set yields frames by point and then by number.
 * The views returned refer to the store's memory, so a later Select of the same slot changes what
 * they show.
 */
#include "engine/series/frame_store.h"

#include <new>

namespace fpdcalib {

CFrameStore::CFrameStore(Size size, int pointCount, int framesInPoint)
    : size_(size), framesInPoint_(framesInPoint) {
  const size_t slots = Slot(pointCount, 0);
  // Dividing the limit instead of multiplying the sizes keeps the check itself from overflowing.
  if (slots > PTRDIFF_MAX / sizeof(uint16_t) / size.Area()) throw std::bad_alloc();
  pixels_ = std::make_unique_for_overwrite<uint16_t[]>(slots * size.Area());
}

void CFrameStore::Select(int point, int frame, ConstFrameView pixels) {
  selected_.insert(Slot(point, frame));
  CopyPixels(pixels, View(Slot(point, frame)));
}

void CFrameStore::ClearPoint(int point) {
  // With 4 frames per point, point 2 covers slots 8 to 11. Only the marks are removed; the pixels
  // stay until overwritten.
  selected_.erase(selected_.lower_bound(Slot(point, 0)), selected_.lower_bound(Slot(point + 1, 0)));
}

std::vector<ConstFrameView> CFrameStore::Selected() const { return SelectedBetween(0, SIZE_MAX); }

std::vector<ConstFrameView> CFrameStore::Selected(int point) const {
  return SelectedBetween(Slot(point, 0), Slot(point + 1, 0));
}

std::vector<ConstFrameView> CFrameStore::SelectedBetween(size_t firstSlot, size_t endSlot) const {
  std::vector<ConstFrameView> frames;
  for (const size_t slot : selected_) {
    if (slot >= firstSlot && slot < endSlot) frames.emplace_back(View(slot));
  }
  return frames;
}

}  // namespace fpdcalib
