#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "correction/cluster/canvas.h"

namespace fpdcalib::cluster {

/// As a configured radius: use the default.
inline constexpr int kDefaultRadius = -1;

struct SearchRadii {
  int window = 1;  ///< Half-side of the windows that are compared.
  int range = 10;  ///< Half-side of the region that the candidate windows lie in.
};

/// The radii to search a frame of `size` with: each `configured` one, or its default for
/// kDefaultRadius, with the window limited to 1..9 and the range to 1..what fits the frame.
SearchRadii ResolveRadii(SearchRadii configured, Size size, SearchRadii defaults = {});

/// The range of `radii`, cut if the searches for `defectCount` pixels would compare more than 10^10
/// pairs of pixels, which takes seconds. It is never cut below 50.
int AffordableRange(SearchRadii radii, size_t defectCount);

enum class PatchMeasure {
  /// The least sum of absolute differences; the first among equals.
  Differences,
  /// The last window within 1 % at every pixel, one with a good source before one with a repaired
  /// source; Differences when there is none.
  Ratio,
  /// The least angle between the windows taken as vectors; the first among equals.
  Angle,
};

struct PatchSearch {
  SearchRadii radii;
  PatchMeasure measure = PatchMeasure::Differences;
  /// Candidate rows: how many are left out at the top, and the step between them.
  int firstRow = 0;
  int rowStep = 1;
  /// Leave out candidates by their running number, counted from 0 along those rows.
  bool skipEven = false;
  bool skipOdd = false;
  /// Leaves repaired pixels out of the comparison.
  bool compareGoodOnly = false;
};

/// A value for `pixel`: its counterpart in the nearby window that is most like the window around
/// it. Candidate windows that overlap `avoid` are left out. The result is the mean of the usable
/// pixels around `pixel` when there is no candidate, nothing to compare, or the counterpart's mark
/// is not below `order`; and nothing when there is no usable pixel either.
std::optional<uint16_t> EstimatePixel(const Canvas& canvas, const PatchSearch& search, Point pixel,
                                      const Rect& avoid, Mark order);

}  // namespace fpdcalib::cluster
