#pragma once

#include <array>
#include <vector>

#include "correction/cluster/canvas.h"
#include "correction/cluster/labelling.h"

namespace fpdcalib::cluster {

/// The order in which the four direct neighbours of a pixel are visited.
using NeighbourOrder = std::array<Point, 4>;

struct FillOrder {
  /// The box of the usable pixels that touch the cluster.
  Rect bandBox;
  /// The pixels of the cluster as a front reaches them that starts from those usable pixels. Any
  /// that other defects shut in are missing.
  std::vector<Point> points;
};

/// `cluster` must not touch the edge of the frame.
FillOrder MarchInwards(const ClusterRecord& cluster, const Canvas& canvas,
                       const NeighbourOrder& neighbours);

}  // namespace fpdcalib::cluster
