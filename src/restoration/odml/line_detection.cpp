/*
 * Finds the row segments in which enough pixels of the residual stand out, and marks them. For one
 * row at a time, CSegmentFinder thresholds the pixels, mirrors the result into the padding, slides
 * a counting window along each lattice and folds the marks beyond the edge back in. The line pass
 * adds the segments to the mask; the point pass takes the marks outside them and closes the gaps
 * between those. Each band of rows has its own finder, because the rows inside it are scratch.
 */
#include "restoration/odml/line_detection.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"
#include "restoration/odml/morphology.h"
#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

constexpr int kLineThreads = 4;
constexpr int kPointThreads = 2;

class CSegmentFinder {
 public:
  // With width 5 and step 2, the second lattice is centred on 1, 3 and 5. The rows are therefore
  // one column wider than the frame, and their padding reaches column 5 + Last().
  CSegmentFinder(const CMirror& mirror, const SegmentSearch& search, ConstResidualView residual)
      : mirror_(mirror),
        search_(search),
        residual_(residual),
        row_{0, mirror.Width()},
        standsOut_(mirror, {0, mirror.Width() + mirror.Width() % search.run.step},
                   search.run.Last()),
        marks_(standsOut_) {}

  /// 1 for the pixels of row `y` that lie in a segment. The result lasts until the next call.
  std::span<const uint8_t> FindInRow(int y) {
    marks_.Clear();
    // An empty run fails this test too, since minCount is positive, and the row comes back
    // unmarked.
    if (search_.minCount <= search_.run.count) {
      TestPixels(y);
      for (int start = 0; start < search_.run.step; ++start) SearchLattice(start);
      marks_.FoldEdges();
    }
    return marks_.Span(row_);
  }

 private:
  void TestPixels(int y) {
    const std::span above = residual_.Row(mirror_.Row(y - 1));
    const std::span row = residual_.Row(y);
    const std::span below = residual_.Row(mirror_.Row(y + 1));
    const std::span standsOut = standsOut_.Span(row_);
    VectorLoop(row.size(), [=, threshold = search_.threshold](size_t x) {
      standsOut[x] = 2 * std::abs(row[x]) - std::abs(above[x]) - std::abs(below[x]) > threshold;
    });
    // Windows near the edges count pixels in the padding, so it must be filled before a lattice is
    // searched.
    standsOut_.MirrorEdges();
  }

  void SearchLattice(int start) {
    const int step = search_.run.step;
    const int first = search_.run.First();
    const int last = search_.run.Last();
    const int minCount = search_.minCount;
    // The lattices have equally many windows: with an odd width, the last is centred just outside.
    const int end = start + mirror_.Width();
    const uint8_t* const standsOut = &standsOut_[0];

    // Between windows, the count covers all taps but the last. With First() -1, Last() 2 and step
    // 1 it starts with columns -1 to 1; centre 0 adds column 2, tests the four pixels and drops
    // column -1.
    int count = 0;
    for (int x = start + first; x < start + last; x += step) count += standsOut[x];
    int next = start;  // Windows mark nothing left of the frame, and no pixel twice.
    for (int centre = start; centre < end; centre += step) {
      count += standsOut[centre + last];
      if (count >= minCount) {
        for (next = std::max(next, centre + first); next <= centre + last; next += step) {
          marks_[next] = 1;
        }
      }
      count -= standsOut[centre + first];
    }
  }

  CMirror mirror_;
  SegmentSearch search_;
  ConstResidualView residual_;
  Band row_;
  CPaddedRow<uint8_t> standsOut_;
  CPaddedRow<uint8_t> marks_;
};

/// `points` becomes the marks of `lineMask` that lie in no segment.
void FindPoints(CSegmentFinder& finder, int y, ConstMapView lineMask, MapView points) {
  const std::span marks = lineMask.Row(y);
  const std::span row = points.Row(y);
  std::ranges::copy(marks, row.begin());
  if (!HasMarks(marks)) return;
  const std::span inSegment = finder.FindInRow(y);
  // ~1 is 0xFE and clears a mark; ~0 is 0xFF and keeps it.
  VectorLoop(row.size(), [=](size_t x) { row[x] &= ~inSegment[x]; });
}

}  // namespace

void DetectOdMlLineDefects(const CMirror& mirror, const SegmentSearch& search,
                           ConstResidualView residual, MapView lineMask) {
  RunInBands(mirror.Height(), kLineThreads, [&](Band rows) {
    CSegmentFinder finder(mirror, search, residual);
    for (int y = rows.begin; y < rows.end; ++y) AddMarks(finder.FindInRow(y), lineMask.Row(y));
  });
}

void DetectOdMlPointDefects(const CMirror& mirror, const SegmentSearch& search,
                            const Window& window, ConstResidualView residual, MapView lineMask,
                            MapView points, MapView grownPoints) {
  RunInBands(mirror.Height(), kPointThreads, [&](Band rows) {
    CSegmentFinder finder(mirror, search, residual);
    for (int y = rows.begin; y < rows.end; ++y) FindPoints(finder, y, lineMask, points);
  });

  CMorphology growth(mirror, window);
  // Dilation and then erosion close the gaps. With a window of one row and three columns, marks in
  // columns 3 and 5 grow to 2 to 6 and shrink to 3 to 5, which fills column 4.
  for (int y = 0; y < mirror.Height(); ++y) {
    std::ranges::copy(growth.DilateRow(points, y), grownPoints.Row(y).begin());
  }

  // Erosion reads grown rows beyond its own band, so the dilation must be complete before it
  // starts.
  RunInBands(mirror.Height(), kPointThreads, [&](Band rows) {
    CMorphology morphology(mirror, window);
    for (int y = rows.begin; y < rows.end; ++y) {
      AddMarks(morphology.ErodeRow(grownPoints, y), lineMask.Row(y));
    }
  });
}

}  // namespace fpdcalib::odml
