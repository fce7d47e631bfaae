/*
 * Turns bounds on a value into marks: MarkBeyondSigma reduces fractional bounds to the first and
 * last whole value allowed, and MarkOutside compares the pixels with those.
 */
#include "defect/marking/marks.h"

#include <cmath>

#include "base/saturate.h"

namespace fpdcalib {

int MarkOutside(MapView map, ConstFrameView image, const Rect& area, int first, int last) {
  // Clamping a `first` of 70000 to the pixel range would spare the value 65535, so a range that no
  // pixel can reach marks the whole area here.
  if (first > UINT16_MAX || last < 0) return MarkWhere(map.Sub(area), [] { return true; });
  const auto isOutside = [low = ClampPixel(first), high = ClampPixel(last)](uint16_t value) {
    return value < low || value > high;
  };
  return MarkWhere(map.Sub(area), isOutside, image.Sub(area));
}

int MarkBeyondSigma(MapView map, ConstFrameView image, const Rect& area, double centre,
                    double sigma, Factors factors) {
  const double low = centre - factors.lo * sigma;
  const double high = centre + factors.hi * sigma;
  // A low bound of 99.2 becomes 100, so 99 is marked. A bound that is NaN leaves its own side
  // open.
  return MarkOutside(map, image, area, std::isnan(low) ? 0 : SaturateCast<int>(std::ceil(low)),
                     std::isnan(high) ? UINT16_MAX : SaturateCast<int>(std::floor(high)));
}

}  // namespace fpdcalib
