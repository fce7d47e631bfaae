/*
 * Erodes and dilates masks one row at a time, merging the rows of the window into a scratch row
 * and then combining shifted copies of that row. Erosion reads beyond the frame through mirrored
 * rows and padding. Dilation works the other way: it spreads marks into the padding and folds them
 * back.
 */
#include "restoration/odml/morphology.h"

#include <algorithm>
#include <cstring>

#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

void KeepCommonBits(std::span<const uint8_t> bits, std::span<uint8_t> target) {
  VectorLoop(target.size(), [=](size_t i) { target[i] &= bits[i]; });
}

}  // namespace

CMorphology::CMorphology(const CMirror& mirror, const Window& window)
    : mirror_(mirror),
      window_(window),
      row_{0, mirror.Width()},
      merged_(mirror, window.columns.Last()),
      result_(merged_) {}

std::span<const uint8_t> CMorphology::ErodeRow(ConstMapView source, int y) {
  const std::span merged = merged_.Span(row_);
  std::ranges::fill(merged, UINT8_MAX);
  for (int dy = window_.rows.First(); dy <= window_.rows.Last(); ++dy) {
    KeepCommonBits(source.Row(mirror_.Row(y + dy)), merged);
  }
  // The shifted reads below run into the padding, so it must mirror the finished merge.
  merged_.MirrorEdges();

  const std::span result = result_.Span(row_);
  std::ranges::fill(result, UINT8_MAX);
  const Taps taps = window_.columns;
  for (int dx = taps.First(); dx <= taps.Last(); dx += taps.step) {
    KeepCommonBits(merged_.Span(row_, dx), result);
  }
  // Pixels 2 and 3 share a bit and give 1; 1 and 2 share none and give 0.
  VectorLoop(result.size(), [=](size_t i) { result[i] = result[i] != 0; });
  return result;
}

std::span<const uint8_t> CMorphology::DilateRow(ConstMapView source, int y) {
  // A window that reaches the image of the row above the frame covers the row itself too. Below the
  // frame it need not, because an even window is longer downwards.
  merged_.Clear();
  const int lastRow = mirror_.Height() - 1;
  // With two window rows, First() 0 and Last() 1, and last row 9, row 8 takes rows 7 and 8
  // directly. Its image, 10, adds row 9, whose window reaches past the frame.
  for (const int position : {y, 2 * lastRow - y}) {
    const int last = std::min(position - window_.rows.First(), lastRow);
    for (int row = std::max(position - window_.rows.Last(), 0); row <= last; ++row) {
      AddMarks(source.Row(row), merged_.Span(row_));
    }
  }

  result_.Clear();
  const Taps taps = window_.columns;
  for (int dx = taps.First(); dx <= taps.Last(); dx += taps.step) {
    AddMarks(merged_.Span(row_), result_.Span(row_, dx));
  }
  result_.FoldEdges();
  return result_.Span(row_);
}

void AddMarks(std::span<const uint8_t> marks, std::span<uint8_t> target) {
  VectorLoop(target.size(), [=](size_t i) { target[i] |= marks[i]; });
}

// Looks for the value 1 alone, so a mask that marks with another value would seem empty.
bool HasMarks(std::span<const uint8_t> marks) {
  return std::memchr(marks.data(), 1, marks.size()) != nullptr;
}

}  // namespace fpdcalib::odml
