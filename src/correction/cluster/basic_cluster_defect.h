#pragma once

#include <vector>

#include "base/image.h"
#include "correction/cluster/canvas.h"
#include "correction/cluster/labelling.h"

namespace fpdcalib {

/// The corrector of `Cfg_DefectMethod` 1. It repairs cluster by cluster, smallest first: up to 4
/// pixels by a masked mean, up to 40 from the rim inwards by patch search, larger ones by patch
/// search if they are long and thin. Compact clusters above 40 pixels stay as they are.
class CBasicClusterDefect {
 public:
  /// A corrector without defects, for frames of `size`.
  explicit CBasicClusterDefect(Size size) : marks_(size, cluster::Mark::Good) {}

  /// Takes its defects (the non-zero bytes) from the top-left corner of `map`, which is not needed
  /// afterwards. False, with nothing changed, when the map is smaller than the frame.
  [[nodiscard]] bool LoadDefectMap(ConstMapView map);

  /// Repairs `image` in place; only defective pixels change. The radii are
  /// `Cfg_ClusterDftWndRadius` and `Cfg_ClusterDftRangeRadius` as configured: -1 selects the
  /// default (1 and 10) of that radius, and any other value is limited to what the frame allows.
  void Correct(FrameView image, int wndRadius, int rangeRadius);

 private:
  Image<cluster::Mark> marks_;
  std::vector<cluster::ClusterRecord> clusters_;
};

}  // namespace fpdcalib
