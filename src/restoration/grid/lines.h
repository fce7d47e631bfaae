// Every analysis and every filter of the module works on contiguous lines, whichever way they run
// through the frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>

#include "base/image.h"
#include "restoration/grid/grid_pattern.h"

namespace fpdcalib::grid {

/// target(x, y) = source(y, x).
void Transpose(ConstFrameView source, FrameView target);

/// Presents rows or columns as contiguous lines. Columns are turned a strip at a time, so that each
/// cache line of the frame is fetched once and not once per pixel.
class CLineWalker {
 public:
  explicit CLineWalker(int longestColumn) : strip_({longestColumn + kStrideSkew, kStripWidth}) {}

  /// Calls visit(std::span<Pixel>) for each line of `area` in order. Changes reach `area`.
  template <class Pixel, class Visit>
  void ForEachLine(ImageView<Pixel> area, Direction direction, Visit visit) {
    if (direction == Direction::Rows) {
      for (int y = 0; y < area.Height(); ++y) visit(area.Row(y));
      return;
    }
    for (int left = 0; left < area.Width(); left += kStripWidth) {
      const int count = std::min(kStripWidth, area.Width() - left);
      const ImageView<Pixel> columns = area.Sub({left, 0, left + count - 1, area.Height() - 1});
      const FrameView lines = strip_.View().Sub(Rect::Of({area.Height(), count}));
      Transpose(columns, lines);
      for (int i = 0; i < count; ++i) visit(std::span<Pixel>(lines.Row(i)));
      if constexpr (!std::is_const_v<Pixel>) Transpose(lines, columns);
    }
  }

 private:
  static constexpr int kStripWidth = 128;
  /// Keeps the lines of the usual frame heights out of each other's cache sets.
  static constexpr int kStrideSkew = 32;

  Frame strip_;
};

/// How a line a b c ... goes on beyond an end.
enum class EdgeRule {
  Zero,              ///< 0 0 0 | a b c
  Replicate,         ///< a a a | a b c
  MirrorWithEnd,     ///< c b a | a b c
  MirrorWithoutEnd,  ///< d c b | a b c
};

/// Copies `line` to `extended` from position `before` on, and fills the positions on either side by
/// `rule`. A mirror image that runs out of line goes on with its last value.
template <class From, class To>
void ExtendLine(std::span<const From> line, int before, EdgeRule rule, std::span<To> extended) {
  const int last = static_cast<int>(line.size()) - 1;
  const int after = static_cast<int>(extended.size() - line.size()) - before;
  const auto inset = [&](int distance) {
    if (rule == EdgeRule::Replicate) return 0;
    return std::min(rule == EdgeRule::MirrorWithEnd ? distance - 1 : distance, last);
  };
  const bool zero = rule == EdgeRule::Zero;
  std::copy(line.begin(), line.end(), extended.begin() + before);
  for (int d = 1; d <= before; ++d) extended[before - d] = zero ? 0 : line[inset(d)];
  for (int d = 1; d <= after; ++d) extended[before + last + d] = zero ? 0 : line[last - inset(d)];
}

/// The pixel nearest to a filtered value, limited to 16 bits. From 65534 up it is full scale.
template <class Real>
uint16_t RoundToPixel(Real value) {
  const Real raised = std::max(Real{0}, value + Real{0.5});
  return static_cast<uint16_t>(static_cast<int>(raised >= Real{65534.5} ? Real{65535} : raised));
}

}  // namespace fpdcalib::grid
