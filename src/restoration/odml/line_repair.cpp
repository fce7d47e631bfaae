/*
 * Repairs marked pixels in two steps that must use the same mask. The first builds a copy of the
 * frame in which the marks are filled from above and below. The second goes back to the frame and
 * subtracts from marked pixels a running median of their offsets against that copy, one lattice of
 * a row at a time. Pixels without a whole window around them take the filled value instead.
 */
#include "restoration/odml/line_repair.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/saturate.h"
#include "restoration/odml/morphology.h"

namespace fpdcalib::odml {
namespace {

/// The median of the latest few values; of an even count, the upper middle one.
class CSlidingMedian {
 public:
  // The values must number from 1 to kMaxOffsetWindow. history_ keeps them in order of arrival, as
  // a ring, and sorted_ holds the same values in ascending order.
  explicit CSlidingMedian(std::span<const int> values) : count_(values.size()) {
    std::ranges::copy(values, history_.begin());
    std::ranges::partial_sort_copy(values, sorted_);
  }

  int Median() const { return sorted_[count_ / 2]; }

  /// Puts `entering` in place of the oldest value.
  void Push(int entering) {
    const int leaving = std::exchange(history_[oldest_], entering);
    if (++oldest_ == count_) oldest_ = 0;
    if (entering == leaving) return;

    // Removes and inserts in one sweep without branches, which noise would keep mispredicting.
    int carried = entering;
    // With 2 5 7 9 sorted, 5 leaving and 8 entering, the sweep keeps 2, skips 5 and takes 7, puts
    // 8 before 9 and carries 9 to the end: 2 7 8 9.
    for (size_t i = 0; i + 1 < count_; ++i) {
      const int kept = sorted_[i + (sorted_[i] >= leaving ? 1 : 0)];
      sorted_[i] = std::min(kept, carried);
      carried = std::max(kept, carried);
    }
    sorted_[count_ - 1] = carried;
  }

 private:
  size_t count_;
  size_t oldest_ = 0;
  std::array<int, kMaxOffsetWindow> history_{};
  std::array<int, kMaxOffsetWindow> sorted_{};
};

/// One row of the frame under repair.
struct RepairRow {
  std::span<const uint8_t> marks;
  std::span<const uint16_t> filled;
  std::span<uint16_t> pixels;

  int Width() const { return static_cast<int>(pixels.size()); }

  void TakeFilled(int begin, int end, int step) const {
    for (int x = begin; x < end; x += step) {
      if (marks[x]) pixels[x] = filled[x];
    }
  }
};

void RepairLattice(const RepairRow& row, std::span<const uint16_t> above,
                   std::span<const uint16_t> below, Taps window, int start) {
  const int step = window.step;
  const int span = step * (window.count - 1);
  while (start + span < row.Width() && !row.marks[start]) start += step;
  if (start + span >= row.Width()) return;

  // The neighbours come from the filled rows, so a line in the row above or below does not distort
  // the offset.
  const auto offsetAt = [&](int x) { return row.pixels[x] - (above[x] + below[x]) / 2; };
  std::array<int, kMaxOffsetWindow> firstOffsets{};
  for (int i = 0; i < window.count; ++i) firstOffsets[i] = offsetAt(start + i * step);
  CSlidingMedian offsets(std::span<const int>(firstOffsets).first(window.count));

  // The pixel being corrected is window.count / 2 steps from the start of its window.
  const int lead = window.Last();
  const int firstCentre = start + lead;
  int centre = firstCentre;
  for (; centre < row.Width() - lead; centre += step) {
    if (centre > firstCentre) {
      const int entering = centre - lead + span;
      // The entering pixel lies ahead of the centre and is still uncorrected. An unmarked one
      // counts as 0, so once more than half of the window is unmarked the median is 0 and the
      // centre keeps its value.
      offsets.Push(row.marks[entering] ? offsetAt(entering) : 0);
    }
    if (row.marks[centre]) row.pixels[centre] = ClampPixel(row.pixels[centre] - offsets.Median());
  }
  // With 7 taps, step 1 and the first mark at column 10, the first centre is 13, so columns 10 to
  // 12 are filled here.
  row.TakeFilled(start, firstCentre, step);
  row.TakeFilled(centre, row.Width(), step);
}

}  // namespace

void FillOdMlLineDefects(ConstMapView lineMask, ConstFrameView frame, FrameView filled) {
  CopyPixels(frame, filled);
  const int height = frame.Height();
  // Per column, the row that ends the current run of marks, so that each run is walked only once.
  std::vector<int> runEnds(frame.Width());
  for (int y = 0; y < height; ++y) {
    if (!HasMarks(lineMask.Row(y))) continue;
    for (int x = 0; x < frame.Width(); ++x) {
      if (!lineMask(y, x)) continue;
      int& end = runEnds[x];
      // For marks in rows 3 to 5, row 3 walks to 6, and rows 4 and 5 find 6 already stored.
      end = std::max(end, y + 1);
      while (end < height && lineMask(end, x)) ++end;

      if (y > 0) {
        const int above = filled(y - 1, x);
        // With 100 above and 200 below a run of three, the rows become 150, 175 and 188, each
        // building on the one before. A run that reaches the last row repeats the pixel above it.
        filled(y, x) = end < height ? (above + frame(end, x) + 1) / 2 : above;
      } else if (end < height) {
        // A column marked from top to bottom skips this too: its top pixel keeps its value and the
        // rows below copy it.
        filled(y, x) = frame(end, x);
      }
    }
  }
}

void RemoveOdMlLineOffsets(ConstMapView lineMask, ConstFrameView filled, Taps window,
                           FrameView frame) {
  assert(window.count >= kMinOffsetWindow && window.count <= kMaxOffsetWindow);
  for (int y = 0; y < frame.Height(); ++y) {
    const RepairRow row{lineMask.Row(y), filled.Row(y), frame.Row(y)};
    if (!HasMarks(row.marks)) continue;
    if (y == 0 || y == frame.Height() - 1) {
      row.TakeFilled(0, row.Width(), 1);
      continue;
    }
    for (int start = 0; start < window.step; ++start) {
      RepairLattice(row, filled.Row(y - 1), filled.Row(y + 1), window, start);
    }
  }
}

}  // namespace fpdcalib::odml
