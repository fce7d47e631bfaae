#include "restoration/odml/saturation.h"

#include <algorithm>

#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

bool HoldsAny(std::span<const uint16_t> row, std::span<const uint16_t> values) {
  return std::ranges::any_of(values, [row](uint16_t value) {
    // No early exit and a narrow accumulator, so that the loop is vectorised.
    uint16_t found = 0;
    for (const uint16_t pixel : row) found |= pixel == value ? 1 : 0;
    return found != 0;
  });
}

/// Looks at each pixel once, as the bottom right corner of a block.
uint16_t FindFirstBlock(const SaturationSearch& search, ConstFrameView frame) {
  uint16_t value = 0;
  int run = 0;  // Pixels in a row, up to this one, that have `value`.
  // Per column, the rows up to this one in which such a run is as wide as the block.
  std::vector<int> stacks(frame.Width());
  for (int y = 0; y < frame.Height(); ++y) {
    // The stacks can stay: a candidate in the next row differs from the pixel above it.
    if (!HoldsAny(frame.Row(y), search.candidates)) {
      run = 0;
      continue;
    }
    for (int x = 0; x < frame.Width(); ++x) {
      run = frame(y, x) == value ? run + 1 : 1;
      value = frame(y, x);
      if (run < search.block.width) {
        stacks[x] = 0;
        continue;
      }
      stacks[x] = y > 0 && frame(y - 1, x) == value ? stacks[x] + 1 : 1;
      if (stacks[x] >= search.block.height && std::ranges::count(search.candidates, value) > 0) {
        return value;
      }
    }
  }
  return 0;
}

}  // namespace

uint16_t DetectOdMlSaturationValue(const SaturationSearch& search, ConstFrameView frame) {
  if (search.candidates.empty()) return 0;
  return search.candidates.size() == 1 ? search.candidates[0] : FindFirstBlock(search, frame);
}

void MarkSaturated(ConstFrameView frame, uint16_t clipValue, MapView saturated) {
  for (int y = 0; y < frame.Height(); ++y) {
    const std::span pixels = frame.Row(y);
    const std::span marks = saturated.Row(y);
    VectorLoop(pixels.size(), [=](size_t x) { marks[x] = pixels[x] >= clipValue; });
  }
}

void RestoreSaturated(ConstMapView saturated, uint16_t clipValue, FrameView frame) {
  for (int y = 0; y < frame.Height(); ++y) {
    const std::span pixels = frame.Row(y);
    const std::span marks = saturated.Row(y);
    VectorLoop(pixels.size(), [=](size_t x) {
      const uint16_t limited = std::min(pixels[x], clipValue);
      pixels[x] = marks[x] ? clipValue : limited;
    });
  }
}

}  // namespace fpdcalib::odml
