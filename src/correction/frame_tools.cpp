/*
 * Sets margins, judges exposure, replaces or scales pixel values and checks marks, looking at a
 * pixel once at most. The functions share no state and do not call one another, so no order of
 * calls is needed.
 */
#include "correction/frame_tools.h"

#include <algorithm>

#include "base/saturate.h"
#include "correction/statistics/image_statistics.h"

namespace fpdcalib {

void FillDummy(FrameView image, uint16_t value, const Margins& margins) {
  // A negative margin would put the inner rectangle beyond the frame, and the spans filled below
  // would then leave the row.
  if (std::min({margins.left, margins.top, margins.right, margins.bottom}) < 0) return;
  const Rect inner = InnerRect(image.GetSize(), margins);
  for (int y = 0; y < image.Height(); ++y) {
    const std::span<uint16_t> row = image.Row(y);
    if (y < inner.top || y > inner.bottom) {
      std::ranges::fill(row, value);
    } else {
      std::ranges::fill(row.first(inner.left), value);
      std::ranges::fill(row.subspan(inner.right + 1), value);
    }
  }
}

bool JudgeExposure(ConstFrameView image, int gridCount, uint16_t threshold) {
  // Comes before the check of the grid, so a threshold of 0 passes even with a `gridCount` of 0.
  if (threshold == 0) return true;
  // A count of 0 would divide by zero below, and one above the shorter side would give cells
  // without rows or columns.
  if (gridCount < 1 || gridCount > std::min(image.Width(), image.Height())) return false;
  // With 1000 columns and a grid of 3, a cell is 333 columns wide and column 999 is left out.
  const Size cell{image.Width() / gridCount, image.Height() / gridCount};
  for (int top = 0; top < gridCount * cell.height; top += cell.height) {
    for (int left = 0; left < gridCount * cell.width; left += cell.width) {
      const Rect area{left, top, left + cell.width - 1, top + cell.height - 1};
      if (ComputeRectMean(image, area) >= threshold) return true;
    }
  }
  return false;
}

void ReplaceSaturatedPixels(FrameView image, ConstFrameView raw, uint16_t fullScale,
                            uint16_t value) {
  // Pixels are paired by index, so `raw` must have the size of `image`.
  std::ranges::transform(
      image.Pixels(), raw.Pixels(), image.Data(),
      [=](uint16_t pixel, uint16_t rawPixel) { return rawPixel >= fullScale ? value : pixel; });
}

void DividePixels(FrameView image, double divisor) {
  for (uint16_t& pixel : image.Pixels()) pixel = ClampPixel(pixel / divisor);
}

size_t CountPixelsAbove(ConstFrameView image, int limit) {
  size_t count = 0;
  for (int y = 0; y < image.Height(); ++y) {
    // Compared as int, so a limit of -1 counts every pixel.
    count += std::ranges::count_if(image.Row(y), [=](int pixel) { return pixel > limit; });
  }
  return count;
}

bool IsFullyMarked(ConstMapView map) {
  for (int y = 0; y < map.Height(); ++y) {
    if (std::ranges::count(map.Row(y), 0) != 0) return false;
  }
  // Without rows the loop finds no zero, so an empty map is ruled out here.
  return !map.Empty();
}

}  // namespace fpdcalib
