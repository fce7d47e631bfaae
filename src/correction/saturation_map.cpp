/*
 * Keeps one byte per pixel and adds the pixels that reach a threshold, lane by lane. The flag that
 * Clear drops decides whether Mark merges with the old bytes or replaces them.
 */
#include "correction/saturation_map.h"

#include <new>
#include <span>

#include "base/image.h"

namespace fpdcalib {
namespace {

void MarkPixels(std::span<uint8_t> marks, ConstPixelSpan pixels, uint16_t threshold, uint8_t keep) {
  for (size_t i = 0; i < marks.size(); ++i) {
    // With `keep` at 0 the old mark vanishes; otherwise it survives a pixel below the threshold.
    marks[i] = (marks[i] & keep) | (pixels[i] >= threshold ? kMarked : 0);
  }
}

}  // namespace

void SaturationMap::Resize(size_t pixels) noexcept {
  if (marks_.size() == pixels) return;
  *this = {};
  try {
    marks_.resize(pixels);
  } catch (const std::bad_alloc&) {
    // Frames can still be corrected; only the dark-drift correction reads the marks.
  }
}

void SaturationMap::Mark(const Lanes& lanes, ConstPixelSpan frame, uint16_t threshold) {
  // Also covers a failed Resize, which leaves no marks to write to.
  if (marks_.size() != frame.size()) return;
  const uint8_t keep = hasMarks_ ? kMarked : 0;
  RunInLanes(lanes, frame.size(), [&](Chunk chunk) {
    MarkPixels(chunk.Of(std::span(marks_)), chunk.Of(frame), threshold, keep);
  });
  hasMarks_ = true;
}

}  // namespace fpdcalib
