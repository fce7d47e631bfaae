// The repair of one frame, shared by both correctors. `canvas.marks` must be Good at every pixel
// outside the given clusters or regions; the marks inside them are reset by each call. The range
// of the search is limited by AffordableRange.
#pragma once

#include <span>

#include "correction/cluster/canvas.h"
#include "correction/cluster/fill_order.h"
#include "correction/cluster/labelling.h"
#include "correction/cluster/patch_search.h"

namespace fpdcalib::cluster {

struct ClusterRules {
  PatchSearch search;
  /// Pixel counts of a medium cluster; those below are small, those above large.
  int minSize = 5;
  int maxSize = 40;
  NeighbourOrder marchOrder = {kUp, kLeft, kRight, kDown};
  /// Large clusters are repaired whatever their shape.
  bool fillCompact = false;
  /// A masked mean that reaches over the edge of the frame leaves repaired pixels out.
  bool goodOnlyAtEdge = false;
  /// The value of a small or edge fill without usable neighbours; none leaves the pixel defective.
  std::optional<uint16_t> isolatedValue = std::nullopt;
};

/// Repairs the clusters in the order given, each by the fill of its size class.
void CorrectClusters(const Canvas& canvas, std::span<const ClusterRecord> clusters,
                     ClusterRules rules);

struct BucketRules {
  /// Regions of fewer pixels take the masked mean.
  int minSize = 0;
  /// For the other regions; without it they take the 3 x 3 mean.
  std::optional<PatchSearch> search = std::nullopt;
};

/// Repairs the regions in the order given.
void CorrectBuckets(const Canvas& canvas, std::span<const BucketRecord> regions, BucketRules rules);

}  // namespace fpdcalib::cluster
