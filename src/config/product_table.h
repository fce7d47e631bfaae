#pragma once

#include <cstdint>

namespace fpdcalib {

/// What the library knows about one detector product.
struct ProductRecord {
  uint32_t id;
  /// Size of the sensor.
  int width, height;
  /// Dummy lines on each edge of the full frame.
  int dummyTop, dummyBottom, dummyLeft, dummyRight;
  /// Row period and first row of the exposure-line marks.
  int expLinePeriod, expLineStart;
  int bitDepth;
  /// Not 0: the columns of the upper and of the lower half fail independently.
  int flag;
};

/// The table of the supported products.
class CFpdProdManager {
 public:
  /// Null for an unknown id. A record lives as long as the library.
  static const ProductRecord* Find(uint32_t productId);
};

}  // namespace fpdcalib
