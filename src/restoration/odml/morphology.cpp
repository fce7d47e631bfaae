#include "restoration/odml/morphology.h"

#include <algorithm>
#include <cstring>

#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

void KeepCommonBits(std::span<const uint8_t> bits, std::span<uint8_t> target) {
  VectorLoop(target.size(), [=](size_t i) { target[i] &= bits[i]; });
}

/// Room for a window centred as far outside the frame as it reaches, where the margin allows it.
int PaddingFor(const CMirror& mirror, Taps columns) {
  return std::min(columns.Last() - columns.First(), mirror.MarginX());
}

}  // namespace

CMorphology::CMorphology(const CMirror& mirror, const Window& window)
    : mirror_(mirror),
      window_(window),
      row_{0, mirror.Width()},
      merged_(mirror, PaddingFor(mirror, window.columns)),
      result_(merged_) {}

std::span<const uint8_t> CMorphology::ErodeRow(ConstMapView source, int y) {
  const std::span merged = merged_.Span(row_);
  std::ranges::fill(merged, UINT8_MAX);
  for (int dy = window_.rows.First(); dy <= window_.rows.Last(); ++dy) {
    KeepCommonBits(source.Row(mirror_.Row(y + dy)), merged);
  }
  merged_.MirrorEdges();

  const std::span result = result_.Span(row_);
  std::ranges::fill(result, UINT8_MAX);
  const Taps taps = window_.columns;
  for (int dx = taps.First(); dx <= taps.Last(); dx += taps.step) {
    KeepCommonBits(merged_.Span(row_, dx), result);
  }
  VectorLoop(result.size(), [=](size_t i) { result[i] = result[i] != 0; });
  return result;
}

std::span<const uint8_t> CMorphology::DilateRow(ConstMapView source, int y, Size overscan) {
  merged_.Clear();
  for (const int image : {y, -y, 2 * (mirror_.Height() - 1) - y}) {
    UniteRowsThatReach(source, image, overscan.height);
  }
  merged_.MirrorEdges();

  result_.Clear();
  const Band centres{-overscan.width, mirror_.Width() + overscan.width};
  const Taps taps = window_.columns;
  for (int dx = taps.First(); dx <= taps.Last(); dx += taps.step) {
    AddMarks(merged_.Span(centres), result_.Span(centres, dx));
  }
  result_.FoldEdges();
  return result_.Span(row_);
}

void CMorphology::UniteRowsThatReach(ConstMapView source, int position, int overscan) {
  const int first = std::max(position - window_.rows.Last(), -overscan);
  const int last = std::min(position - window_.rows.First(), mirror_.Height() - 1 + overscan);
  for (int y = first; y <= last; ++y) AddMarks(source.Row(mirror_.Row(y)), merged_.Span(row_));
}

void AddMarks(std::span<const uint8_t> marks, std::span<uint8_t> target) {
  VectorLoop(target.size(), [=](size_t i) { target[i] |= marks[i]; });
}

bool HasMarks(std::span<const uint8_t> marks) {
  return std::memchr(marks.data(), 1, marks.size()) != nullptr;
}

}  // namespace fpdcalib::odml
