#include "correction/cluster/labelling.h"

#include <algorithm>
#include <functional>

namespace fpdcalib::cluster {
namespace {

/// One raster pass that hands every defective pixel to a label and links the labels that meet.
/// A parent is always older than its child.
class CLabeller {
 public:
  explicit CLabeller(ConstMapView map) {
    std::vector<int> above(map.Width(), kNone);
    for (int y = 0; y < map.Height(); ++y) {
      int left = kNone;
      for (int x = 0; x < map.Width(); ++x) {
        left = map(y, x) == 0 ? kNone : Assign({y, x}, left, above[x]);
        above[x] = left;
      }
    }
  }

  /// Appends the points of every label to those of its parent, youngest label first. Only the
  /// offsets move meanwhile, so that long chains of labels cost no more than short ones.
  std::vector<ClusterRecord> Merge() && {
    for (size_t index = labels_.size(); index-- > 0;) {
      Label& label = labels_[index];
      if (label.parent == kNone) continue;
      label.offset = labels_[label.parent].count;
      labels_[label.parent].count += label.count;
    }
    std::vector<ClusterRecord> clusters;
    for (Label& label : labels_) {
      if (label.parent == kNone) {
        label.cluster = static_cast<int>(clusters.size());
        clusters.emplace_back().points.resize(label.count);
      } else {
        label.cluster = labels_[label.parent].cluster;
        label.offset += labels_[label.parent].offset;
      }
    }
    for (const Member& member : members_) {
      Label& label = labels_[member.label];
      clusters[label.cluster].points[label.offset++] = member.point;
    }
    for (ClusterRecord& cluster : clusters) cluster.box = BoundingBox(cluster.points);
    return clusters;
  }

 private:
  static constexpr int kNone = -1;

  struct Label {
    int parent = kNone;
    int count = 0;
    int cluster = 0;
    int offset = 0;  ///< Where its points start among those of the cluster.
  };

  struct Member {
    Point point;
    int label;
  };

  /// One step up only, which decides how regions are split and in what order they are repaired.
  int Root(int label) const {
    return labels_[label].parent == kNone ? label : labels_[label].parent;
  }

  int Append(int label, Point point) {
    members_.push_back({point, label});
    ++labels_[label].count;
    return label;
  }

  int Join(int a, int b) {
    if (Root(a) > Root(b)) std::swap(a, b);
    const int root = Root(a);
    const int otherRoot = Root(b);
    if (otherRoot != root) labels_[otherRoot].parent = labels_[b].parent = root;
    return root;
  }

  /// Returns the label that `point` shows to its right and lower neighbours.
  int Assign(Point point, int left, int above) {
    if (left == kNone && above == kNone) {
      labels_.emplace_back();
      return Append(static_cast<int>(labels_.size()) - 1, point);
    }
    if (left != kNone && above != kNone) return Append(Join(left, above), point);
    const int neighbour = Append(left != kNone ? left : above, point);
    return point.x == 0 || point.y == 0 ? neighbour : Root(neighbour);
  }

  std::vector<Label> labels_;
  std::vector<Member> members_;
};

/// Floods breadth first from `seed` and clears the region in `unvisited`.
BucketRecord FloodRegion(ConstMapView map, MapView unvisited, Point seed,
                         std::span<const Point> steps) {
  std::vector<BucketEntry> queue{{seed}};
  unvisited(seed.y, seed.x) = 0;
  for (size_t front = 0; front < queue.size(); ++front) {
    for (const Point step : steps) {
      const Point next = queue[front].point + step;
      if (!map.Bounds().Contains(next.y, next.x)) continue;
      if (map(next.y, next.x) == 0) ++queue[front].goodNeighbours;
      if (std::exchange(unvisited(next.y, next.x), 0) != 0) queue.push_back({next});
    }
  }
  std::ranges::stable_sort(queue, std::greater{}, &BucketEntry::goodNeighbours);
  return {std::move(queue)};
}

}  // namespace

std::vector<ClusterRecord> LabelClusters(ConstMapView map) { return CLabeller(map).Merge(); }

void SortBySize(std::vector<ClusterRecord>& clusters) {
  std::ranges::stable_sort(clusters, {},
                           [](const ClusterRecord& cluster) { return cluster.points.size(); });
}

std::vector<BucketRecord> LabelClustersByNeighbours(ConstMapView map, Connectivity connectivity) {
  std::span<const Point> steps = kEightNeighbours;
  if (connectivity == Connectivity::Four) steps = kFourNeighbours;
  Map unvisited(map);
  std::vector<BucketRecord> regions;
  for (int y = 0; y < map.Height(); ++y) {
    for (int x = 0; x < map.Width(); ++x) {
      if (unvisited(y, x) != 0) regions.push_back(FloodRegion(map, unvisited, {y, x}, steps));
    }
  }
  return regions;
}

}  // namespace fpdcalib::cluster
