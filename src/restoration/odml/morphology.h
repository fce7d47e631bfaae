// Erosion and dilation by a rectangular window, one output row at a time. Both take the rows of the
// window first and then its columns, so the cost is the sum of its sides and not their product.
#pragma once

#include <cstdint>
#include <span>

#include "base/image.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

/// Holds scratch rows, so each thread needs its own. Masks hold 0 or 1.
class CMorphology {
 public:
  CMorphology(const CMirror& mirror, const Window& window);

  /// Row `y` of the pixels whose window has one and the same bit of `source` set throughout. The
  /// result lasts until the next call.
  std::span<const uint8_t> ErodeRow(ConstMapView source, int y);

  /// Row `y` of the pixels that lie, or whose mirror image lies, in the window of a marked pixel.
  /// The result lasts until the next call.
  std::span<const uint8_t> DilateRow(ConstMapView source, int y);

 private:
  CMirror mirror_;
  Window window_;
  Band row_;
  CPaddedRow<uint8_t> merged_;  ///< The rows of the window, merged into one.
  CPaddedRow<uint8_t> result_;
};

/// target |= marks.
void AddMarks(std::span<const uint8_t> marks, std::span<uint8_t> target);

/// True when the mask row has a mark.
bool HasMarks(std::span<const uint8_t> marks);

}  // namespace fpdcalib::odml
