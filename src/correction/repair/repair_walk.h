// The one definition of which pixels are repaired from which, and in what order. The direct repair
// and the plan differ only in the sink that receives these writes.
//
// The interior goes first, in raster order, so that the neighbours above and to the left are
// already repaired and count as good. The edges then lean on the interior, and the chamfer rows,
// from the bottom up, on the row below.
#pragma once

#include <cstdint>
#include <span>

#include "base/image.h"
#include "correction/repair/line_pairs.h"

namespace fpdcalib {

/// What to repair in a frame.
struct DefectLayout {
  /// Contiguous and of the frame's size; a non-zero byte is a defective pixel.
  ConstMapView map;
  std::span<const LinePair> linePairs;
  /// Nothing in the margins is read or written.
  Margins margins;
  /// Length of the two cut-off top corners; 0 or less for none.
  int chamfer = 0;
};

/// How a repaired pixel follows from its sources.
enum class RepairKind : uint8_t {
  Mean,
  /// The five-point forms for the first and the second line of a pair.
  FirstOfPair,
  SecondOfPair,
};

/// Receives the writes in order. Pixels are given by their index in the contiguous frame.
class IRepairSink {
 public:
  /// `sources` is not empty; a source of double weight appears twice.
  virtual void Write(RepairKind kind, int32_t target, std::span<const int32_t> sources) = 0;

 protected:
  ~IRepairSink() = default;
};

/// Does nothing when the margins and the chamfer leave less than 3 x 3 pixels.
void WalkDefects(const DefectLayout& defects, IRepairSink& sink);

}  // namespace fpdcalib
