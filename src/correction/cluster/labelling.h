// Groups the defective (non-zero) pixels of a map, once per loaded template. The order of the
// points is the order in which they are repaired, so it is part of the result.
#pragma once

#include <vector>

#include "base/image.h"
#include "correction/cluster/point.h"

namespace fpdcalib::cluster {

/// One 4-connected cluster of defective pixels.
struct ClusterRecord {
  Rect box;
  std::vector<Point> points;
};

/// The clusters of `map`, in raster order of their first pixels. Every defective pixel is in
/// exactly one. Labels are joined through one parent link only, so a region with many branches
/// can come out as several clusters.
std::vector<ClusterRecord> LabelClusters(ConstMapView map);

/// Smallest first; clusters of one size keep their order.
void SortBySize(std::vector<ClusterRecord>& clusters);

struct BucketEntry {
  Point point;
  int goodNeighbours = 0;  ///< The pixel's bucket.
};

/// One connected region: the pixels with the most good neighbours first, and within a bucket in
/// the order in which a flood from the region's first pixel reaches them.
struct BucketRecord {
  std::vector<BucketEntry> entries;
};

enum class Connectivity { Four, Eight };

/// The regions of `map`, in raster order of their first pixels.
std::vector<BucketRecord> LabelClustersByNeighbours(ConstMapView map, Connectivity connectivity);

}  // namespace fpdcalib::cluster
