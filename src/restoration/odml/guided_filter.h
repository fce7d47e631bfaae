// The self-guided filter of He, Sun and Tang ("Guided Image Filtering", ECCV 2010). Each window of
// n values p is fitted with a p + b, where
//
//   D = n sum(p^2) - sum(p)^2,   E = eps n^2,   a = D / (D + E),   b = E / (D + E) sum(p) / n,
//
// and a pixel's estimate is q = (p sum(a) + sum(b)) / n over its window. Where the variance is far
// below eps, q is the local mean; where it is far above, q follows the pixel. So the residual p - q
// keeps faint lines and points, and drops both flat areas and strong edges.
//
// All sums are running sums in double precision, started at row or column 0. Their rounding is part
// of the result: bands are cut across the direction in which the sums run, never along it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "restoration/odml/window.h"

namespace fpdcalib::odml {

using ResidualView = ImageView<double>;
using ConstResidualView = ImageView<const double>;

/// In a larger window, D of 16-bit pixels would not fit 64 bits.
inline constexpr int kMaxFilterPixels = 32768;

/// The bits of a residual's side of a threshold. A residual equal to the threshold has neither.
inline constexpr uint8_t kBright = 1;
inline constexpr uint8_t kDark = 2;

struct FilterPass {
  Window window;
  int32_t eps = 1;  ///< Positive, in squared pixel units.

  /// A window that extends both ways keeps to columns of the centre's parity.
  static constexpr FilterPass OfRadii(int horizontal, int vertical, int32_t eps) {
    return {{Taps::OfRadius(vertical), Taps::OfRadius(horizontal, vertical > 0 ? 2 : 1)}, eps};
  }
};

/// Writes the residual of `image`.
void RunOdMlFilterPass(const CMirror& mirror, const FilterPass& pass, ConstFrameView image,
                       ResidualView residual);

/// Writes kBright where the residual of `image` is above `threshold` and kDark where it is below.
void RunOdMlFilterPass(const CMirror& mirror, const FilterPass& pass, ConstFrameView image,
                       double threshold, MapView sides);

/// Replaces `residual` by its own residual.
void RunOdMlResidualFilterPass(const CMirror& mirror, const FilterPass& pass,
                               ResidualView residual);

/// The filter along one row, up to sum(a) and sum(b).
class CRowFilter {
 public:
  CRowFilter(const CMirror& mirror, Taps taps, int32_t eps);

  /// Where the caller puts the row; Run leaves it as it is.
  std::span<double> Values() { return values_.Span(row_); }

  void Run();

  std::span<const double> SumsOfA() const { return firstSums_; }
  std::span<const double> SumsOfB() const { return secondSums_; }

 private:
  Band row_;
  Taps taps_;
  int32_t eps_;
  CPaddedRow<double> values_;
  CPaddedRow<double> a_;
  CPaddedRow<double> b_;
  std::vector<double> firstSums_;   ///< Of the values, then of a.
  std::vector<double> secondSums_;  ///< Of their squares, then of b.
};

}  // namespace fpdcalib::odml
