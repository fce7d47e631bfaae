#include "correction/cluster/fills.h"

#include <algorithm>
#include <vector>

namespace fpdcalib::cluster {
namespace {

/// The row, the column and both diagonals of a 5 x 5 square, without the pixel under repair.
constexpr int kMaskRadius = 2;
constexpr Point kStarMask[] = {{-2, -2}, {-2, 0}, {-2, 2}, {-1, -1}, {-1, 0}, {-1, 1},
                               {0, -2},  {0, -1}, {0, 1},  {0, 2},   {1, -1}, {1, 0},
                               {1, 1},   {2, -2}, {2, 0},  {2, 2}};

/// Reflects `index` about the edge pixels until it lies in the frame.
int Mirror(int index, int length) {
  if (length == 1) return 0;
  while (index < 0 || index >= length) index = index < 0 ? -index : 2 * (length - 1) - index;
  return index;
}

/// The mean over `mask`, mirrored at the edges, of the pixels whose mark is below `limit`.
std::optional<uint16_t> MirroredMean(const Canvas& canvas, Point centre,
                                     std::span<const Point> mask, Mark limit = Mark::Defective) {
  CMean mean;
  for (const Point step : mask) {
    const Point point{Mirror(centre.y + step.y, canvas.image.Height()),
                      Mirror(centre.x + step.x, canvas.image.Width())};
    if (canvas.MarkAt(point) < limit) mean.Add(canvas.ValueAt(point));
  }
  return mean.Value();
}

/// The mean of the usable neighbours that lie in the frame.
std::optional<uint16_t> ClippedMean(const Canvas& canvas, Point centre) {
  CMean mean;
  for (const Point step : kEightNeighbours) {
    const Point point = centre + step;
    if (!canvas.image.Bounds().Contains(point.y, point.x)) continue;
    if (canvas.MarkAt(point) != Mark::Defective) mean.Add(canvas.ValueAt(point));
  }
  return mean.Value();
}

void FillSmallCluster(const Canvas& canvas, const ClusterRecord& cluster,
                      const ClusterRules& rules) {
  for (const Point point : cluster.points) {
    const bool goodOnly =
        rules.goodOnlyAtEdge && !canvas.image.Bounds().Contains(Around(point, kMaskRadius));
    const auto mean =
        MirroredMean(canvas, point, kStarMask, goodOnly ? Mark::SmallFill : Mark::Defective);
    canvas.Fill(point, mean ? mean : rules.isolatedValue, Mark::SmallFill);
  }
}

void FillMediumCluster(const Canvas& canvas, const ClusterRecord& cluster,
                       const ClusterRules& rules) {
  if (!canvas.image.Bounds().Contains(Grow(cluster.box, rules.search.radii.range))) {
    for (const Point point : cluster.points) {
      const auto mean = ClippedMean(canvas, point);
      canvas.Fill(point, mean ? mean : rules.isolatedValue, Mark::EdgeFill);
    }
    return;
  }
  const FillOrder order = MarchInwards(cluster, canvas, rules.marchOrder);
  for (const Point point : order.points) {
    canvas.Fill(point, EstimatePixel(canvas, rules.search, point, order.bandBox, Mark::Defective),
                Mark::OrderedFill);
  }
}

bool IsCompact(const Rect& box) {
  constexpr int kLineAspect = 10;
  constexpr int kLineLength = 200;
  const int longSide = std::max(box.Width(), box.Height());
  const int shortSide = std::min(box.Width(), box.Height());
  return longSide < kLineAspect * shortSide && longSide < kLineLength;
}

/// A pixel whose whole window is still defective waits for a later round, after its neighbours.
void FillLargeCluster(const Canvas& canvas, const ClusterRecord& cluster,
                      const ClusterRules& rules) {
  if (IsCompact(cluster.box) && !rules.fillCompact) return;
  std::vector<Point> waiting = cluster.points;
  for (bool progress = true; progress;) {
    size_t stillWaiting = 0;
    for (const Point point : waiting) {
      const auto value = EstimatePixel(canvas, rules.search, point, Around(point), Mark::LargeFill);
      if (!canvas.Fill(point, value, Mark::LargeFill)) waiting[stillWaiting++] = point;
    }
    progress = stillWaiting < waiting.size();
    waiting.resize(stillWaiting);
  }
}

void FillBucketsByMean(const Canvas& canvas, const BucketRecord& region,
                       std::span<const Point> mask, Mark mark) {
  for (const BucketEntry& entry : region.entries) {
    canvas.Fill(entry.point, MirroredMean(canvas, entry.point, mask), mark);
  }
}

void FillBucketsByPatch(const Canvas& canvas, const BucketRecord& region,
                        const PatchSearch& search) {
  for (const auto& [point, goodNeighbours] : region.entries) {
    const auto mark = static_cast<Mark>(static_cast<int>(Mark::BucketPatch) - goodNeighbours);
    const auto value = EstimatePixel(canvas, search, point, Around(point), mark);
    canvas.Fill(point, value.value_or(canvas.ValueAt(point)), mark);
  }
}

}  // namespace

void CorrectClusters(const Canvas& canvas, std::span<const ClusterRecord> clusters,
                     const ClusterRules& rules) {
  for (const ClusterRecord& cluster : clusters) {
    for (const Point point : cluster.points) canvas.SetMark(point, Mark::Defective);
  }
  for (const ClusterRecord& cluster : clusters) {
    if (std::ssize(cluster.points) < rules.minSize) {
      FillSmallCluster(canvas, cluster, rules);
    } else if (std::ssize(cluster.points) > rules.maxSize) {
      FillLargeCluster(canvas, cluster, rules);
    } else {
      FillMediumCluster(canvas, cluster, rules);
    }
  }
}

void CorrectBuckets(const Canvas& canvas, std::span<const BucketRecord> regions,
                    const BucketRules& rules) {
  for (const BucketRecord& region : regions) {
    for (const BucketEntry& entry : region.entries) canvas.SetMark(entry.point, Mark::Defective);
  }
  for (const BucketRecord& region : regions) {
    if (std::ssize(region.entries) < rules.minSize) {
      FillBucketsByMean(canvas, region, kStarMask, Mark::BucketMaskMean);
    } else if (rules.search) {
      FillBucketsByPatch(canvas, region, *rules.search);
    } else {
      FillBucketsByMean(canvas, region, kEightNeighbours, Mark::BucketBoxMean);
    }
  }
}

}  // namespace fpdcalib::cluster
