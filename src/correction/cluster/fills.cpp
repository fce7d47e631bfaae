#include "correction/cluster/fills.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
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

bool FillLargePixel(const Canvas& canvas, const PatchSearch& search, Point point) {
  return canvas.Fill(point, EstimatePixel(canvas, search, point, Around(point), Mark::LargeFill),
                     Mark::LargeFill);
}

/// Goes round `waiting` until no more of it can be filled. A dead band takes a round per line, so a
/// pixel that had nothing to go by sleeps through the rounds until one near it has been filled.
void FillInRounds(const Canvas& canvas, const PatchSearch& search, std::span<const Point> waiting) {
  constexpr int kAwake = -1;
  const Rect box = BoundingBox(waiting);
  Image<int> sleepers({box.Width(), box.Height()}, kAwake);  // Their indices in `waiting`.
  using Turn = std::pair<int, int>;                          // A round and such an index.
  std::priority_queue<Turn, std::vector<Turn>, std::greater<>> turns;

  const auto takeTurn = [&](int round, int index) {
    const Point point = waiting[index];
    if (!FillLargePixel(canvas, search, point)) {
      sleepers(point.y - box.top, point.x - box.left) = index;
      return;
    }
    // At an edge of the frame a window is shifted, and reaches twice as far to one side.
    const Rect nearby = Intersect(Around(point, 2 * search.radii.window), box);
    for (int y = nearby.top; y <= nearby.bottom; ++y) {
      for (int x = nearby.left; x <= nearby.right; ++x) {
        const int sleeper = std::exchange(sleepers(y - box.top, x - box.left), kAwake);
        if (sleeper != kAwake) turns.emplace(sleeper > index ? round : round + 1, sleeper);
      }
    }
  };
  for (int index = 0; index < std::ssize(waiting); ++index) takeTurn(0, index);
  while (!turns.empty()) {
    const auto [round, index] = turns.top();
    turns.pop();
    takeTurn(round, index);
  }
}

/// A pixel whose whole window is still defective waits for a later round, after its neighbours.
void FillLargeCluster(const Canvas& canvas, const ClusterRecord& cluster,
                      const ClusterRules& rules) {
  if (IsCompact(cluster.box) && !rules.fillCompact) return;
  std::vector<Point> waiting;
  for (const Point point : cluster.points) {
    if (!FillLargePixel(canvas, rules.search, point)) waiting.push_back(point);
  }
  if (!waiting.empty()) FillInRounds(canvas, rules.search, waiting);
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
                     ClusterRules rules) {
  size_t defectCount = 0;
  for (const ClusterRecord& cluster : clusters) {
    for (const Point point : cluster.points) canvas.SetMark(point, Mark::Defective);
    defectCount += cluster.points.size();
  }
  rules.search.radii.range = AffordableRange(rules.search.radii, defectCount);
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
                    BucketRules rules) {
  size_t defectCount = 0;
  for (const BucketRecord& region : regions) {
    for (const BucketEntry& entry : region.entries) canvas.SetMark(entry.point, Mark::Defective);
    defectCount += region.entries.size();
  }
  if (rules.search) rules.search->radii.range = AffordableRange(rules.search->radii, defectCount);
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
