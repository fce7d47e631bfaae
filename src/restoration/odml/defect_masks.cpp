/*
 * Cleans a defect mask by an erosion and a dilation, then optionally by a dilation and an erosion
 * that close gaps, and last by widening marks to pairs. Each step reads one plane and writes the
 * other, because a row depends on its neighbours, and the even number of steps leaves the result
 * in the mask.
 */
#include "restoration/odml/defect_masks.h"

#include <algorithm>

#include "base/parallel.h"
#include "restoration/odml/morphology.h"

namespace fpdcalib::odml {
namespace {

constexpr int kOpeningThreads = 6;
constexpr int kDilationThreadsOfClosing = 1;  // the calling thread
constexpr int kErosionThreadsOfClosing = 2;

void MarkWholePairs(std::span<uint8_t> marks) {
  for (size_t i = 0; i + 1 < marks.size(); i += 2) {
    // Marks 0, 1, 0, 0 become 1, 1, 0, 0. With an odd width, a pair can span two rows.
    marks[i] = marks[i + 1] = marks[i] | marks[i + 1];
  }
}

}  // namespace

void FilterOdMlDefectMasks(const CMirror& mirror, const MaskFilter& filter, MapView mask,
                           MapView scratch) {
  const auto fill = [&](MapView target, int threads, auto makeRow) {
    RunInBands(mirror.Height(), threads, [&](Band rows) {
      CMorphology morphology(mirror, filter.window);
      for (int y = rows.begin; y < rows.end; ++y) {
        std::ranges::copy(makeRow(morphology, y), target.Row(y).begin());
      }
    });
  };
  fill(scratch, kOpeningThreads, [&](CMorphology& m, int y) { return m.ErodeRow(mask, y); });
  fill(mask, kOpeningThreads, [&](CMorphology& m, int y) { return m.DilateRow(scratch, y); });
  if (filter.closing) {
    // Marks come in whole windows by now, so spreading from their mirror images would add nothing.
    fill(scratch, kDilationThreadsOfClosing,
         [&](CMorphology& m, int y) { return m.DilateRow(mask, y); });
    fill(mask, kErosionThreadsOfClosing,
         [&](CMorphology& m, int y) { return m.ErodeRow(scratch, y); });
  }
  if (filter.pairs) MarkWholePairs(mask.Pixels());
}

}  // namespace fpdcalib::odml
