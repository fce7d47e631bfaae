// A pixel stands out when its residual R is large against those of the rows next to it:
//
//   2 |R(y, x)| - |R(y - 1, x)| - |R(y + 1, x)| > threshold.
//
// A segment is a window along a row, within one lattice, in which enough pixels stand out.
#pragma once

#include "base/image.h"
#include "restoration/odml/guided_filter.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

struct SegmentSearch {
  double threshold = 0;
  Taps run;          ///< May be empty.
  int minCount = 1;  ///< Positive.
};

/// Adds the pixels of all segments to `lineMask`.
void DetectOdMlLineDefects(const CMirror& mirror, const SegmentSearch& search,
                           ConstResidualView residual, MapView lineMask);

/// Takes the marks of `lineMask` that lie in no segment, and marks the gaps between them that
/// `window` does not fit into.
void DetectOdMlPointDefects(const CMirror& mirror, const SegmentSearch& search,
                            const Window& window, ConstResidualView residual, MapView lineMask,
                            MapView points, MapView grownPoints);

}  // namespace fpdcalib::odml
