#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "correction/cluster/labelling.h"
#include "correction/cluster/patch_search.h"

namespace fpdcalib {

/// The bits of `Cfg_DefectMethod` - 2.
enum class ClusterOption : uint32_t {
  EvenRows = 0x01,         ///< Patch candidates on every second row, from the first.
  OddRows = 0x02,          ///< The same from the second row; EvenRows wins.
  AngleMeasure = 0x04,     ///< Patches are compared by the angle between them.
  Unsorted = 0x08,         ///< Clusters are repaired in raster order, not smallest first.
  FillCompact = 0x10,      ///< Compact large clusters are repaired too.
  Buckets8 = 0x20,         ///< Bucket mode over 8-connected regions.
  Buckets4 = 0x40,         ///< Bucket mode over 4-connected regions; wins over Buckets8.
  BucketPatches = 0x80,    ///< Bucket mode fills by patch search, not by the 3 x 3 mean.
  RatioTest = 0x100,       ///< Prefers a patch within 1 % at every pixel; AngleMeasure wins.
  EvenCandidates = 0x200,  ///< Every second patch candidate, from the first.
  OddCandidates = 0x400,   ///< Every second patch candidate, from the second.
};

/// The corrector of `Cfg_DefectMethod` 2 and above: the plan of CBasicClusterDefect with
/// adjustable size classes and patch search. In bucket mode it repairs regions of any shape
/// instead, starting with the pixels that have the most good neighbours.
class CClusterDefect {
 public:
  /// Replaces the defects by the non-zero bytes of `defectMap`, which is not needed afterwards.
  /// The radii are `Cfg_ClusterDftWndRadius` and `Cfg_ClusterDftRangeRadius` as configured (-1 for
  /// the default). False, with no defects held, when memory runs out.
  [[nodiscard]] bool Init(ConstMapView defectMap, uint32_t optionBits, int wndRadius,
                          int rangeRadius);

  /// Repairs `image`, which has the size of the map, in place; only defective pixels change.
  /// Clusters below `minSize` pixels are small and those above `maxSize` large; a negative value
  /// selects 5 and 40. In bucket mode, regions below `minSize` take the masked mean.
  void Correct(FrameView image, int minSize, int maxSize);

  /// Forgets the defects and frees their memory.
  void Release() { *this = {}; }

 private:
  bool Has(ClusterOption option) const {
    return (optionBits_ & static_cast<uint32_t>(option)) != 0;
  }
  bool InBucketMode() const { return Has(ClusterOption::Buckets8) || Has(ClusterOption::Buckets4); }
  cluster::PatchSearch MakeSearch(cluster::SearchRadii configured, Size size) const;

  uint32_t optionBits_ = 0;
  cluster::PatchSearch search_;
  Image<cluster::Mark> marks_;
  std::vector<cluster::ClusterRecord> clusters_;
  std::vector<cluster::BucketRecord> buckets_;
};

}  // namespace fpdcalib
