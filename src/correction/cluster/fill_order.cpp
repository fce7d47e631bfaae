// A fast-marching front (A. Telea, "An Image Inpainting Technique Based on the Fast Marching
// Method", 2004): the band is the rim of the hole, and its earliest pixel advances next. The times
// serve only to order the pixels and are not true distances, because SolveArrivalTime steps from
// the neighbour opposite the flagged one. Repaired values depend on exactly this order.
#include "correction/cluster/fill_order.h"

#include <algorithm>
#include <cmath>

namespace fpdcalib::cluster {
namespace {

constexpr double kUnreached = 100000.0;

enum class State : uint8_t { Outside, Inside, Band };

struct Cell {
  State state = State::Outside;
  double time = 0;
};

double SolveArrivalTime(const Cell& vertical, const Cell& horizontal) {
  if (vertical.state != State::Outside) return horizontal.time + 1;
  if (horizontal.state != State::Outside) return vertical.time + 1;
  // The solution of the quadratic for two outside cells, whose times are always 0.
  return std::sqrt(2.0) - 1;
}

/// The cells around one cluster, addressed in frame coordinates.
class CTimeGrid {
 public:
  /// The band lies one pixel outside the cluster and looks one further.
  explicit CTimeGrid(const Rect& clusterBox)
      : area_(Grow(clusterBox, 2)), cells_(Size{area_.Width(), area_.Height()}) {}

  Cell& operator[](Point point) { return cells_(point.y - area_.top, point.x - area_.left); }

  void UpdateArrivalTime(Point point) {
    const Cell& up = (*this)[point + kUp];
    const Cell& down = (*this)[point + kDown];
    const Cell& left = (*this)[point + kLeft];
    const Cell& right = (*this)[point + kRight];
    (*this)[point].time = std::min({SolveArrivalTime(up, left), SolveArrivalTime(up, right),
                                    SolveArrivalTime(down, left), SolveArrivalTime(down, right)});
  }

 private:
  Rect area_;
  Image<Cell> cells_;
};

/// A stable insertion sort: each step of the march leaves at most four entries out of place.
void SortByTime(std::span<Point> band, CTimeGrid& grid) {
  for (size_t next = 1; next < band.size(); ++next) {
    for (size_t i = next; i > 0 && grid[band[i]].time < grid[band[i - 1]].time; --i) {
      std::swap(band[i], band[i - 1]);
    }
  }
}

}  // namespace

FillOrder MarchInwards(const ClusterRecord& cluster, const Canvas& canvas,
                       const NeighbourOrder& neighbours) {
  CTimeGrid grid(cluster.box);
  std::vector<Point> band;
  for (const Point point : cluster.points) {
    grid[point] = {State::Inside, kUnreached};
    for (const Point step : neighbours) {
      const Point next = point + step;
      if (canvas.MarkAt(next) == Mark::Defective || grid[next].state != State::Outside) continue;
      grid[next].state = State::Band;
      band.push_back(next);
    }
  }

  FillOrder order{BoundingBox(band), {}};
  for (size_t front = 0; front < band.size() && order.points.size() < cluster.points.size();
       ++front) {
    SortByTime(std::span(band).subspan(front), grid);
    for (const Point step : neighbours) {
      const Point next = band[front] + step;
      if (grid[next].state == State::Outside) continue;
      grid.UpdateArrivalTime(next);
      if (std::exchange(grid[next].state, State::Band) == State::Inside) {
        order.points.push_back(next);
        band.push_back(next);
      }
    }
  }
  return order;
}

}  // namespace fpdcalib::cluster
