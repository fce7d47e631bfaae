/*
 * Checks the order in which defects are grouped and filled, which matters because filled pixels
 * can feed later fills. Small maps drawn as text go to the two labelling functions, whose point
 * lists are compared element by element. The last test hands a labelled cluster and a map of marks
 * to MarchInwards and checks the resulting fill order.
 */
#include <gmock/gmock.h>

#include <string_view>

#include "correction/cluster/fill_order.h"
#include "correction/cluster/labelling.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using namespace cluster;
using Points = std::vector<Point>;

/// Any non-zero byte is a defect, so '#' can stand for itself.
Map Draw(const std::vector<std::string_view>& rows) {
  // The first row sets the width, so no row may be shorter.
  return MakeImage<uint8_t>({static_cast<int>(rows[0].size()), static_cast<int>(rows.size())},
                            [&](int y, int x) { return rows[y][x] == '#' ? '#' : 0; });
}

TEST(ClusterLabelling, JoinsThroughOneParentLinkAndAppendsYoungestFirst) {
  // The last join takes the middle branch away from the right one.
  const auto clusters = LabelClusters(Draw({".....#.",  //
                                            "#..#.#.",  //
                                            "#.####.",  //
                                            "###...#"}));
  ASSERT_EQ(clusters.size(), 3U);
  // Points are (row, column). (2, 5) touches (2, 4), yet the two end up in different clusters.
  EXPECT_EQ(clusters[0].points, (Points{{0, 5}, {1, 5}, {2, 5}}));
  EXPECT_EQ(clusters[1].points,
            (Points{{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 3}, {2, 3}, {2, 4}}));
  EXPECT_EQ(clusters[1].box, (Rect{0, 1, 4, 3}));
  EXPECT_EQ(clusters[2].points, (Points{{3, 6}}));
}

TEST(ClusterLabelling, BucketsPutThePixelsWithMostGoodNeighboursFirst) {
  const Map map = Draw({"###..",  //
                        "...#.",  //
                        "....."});
  const auto regions = [&](Connectivity connectivity) {
    std::vector<std::vector<std::pair<int, int>>> columnAndBucket;
    for (const BucketRecord& region : LabelClustersByNeighbours(map, connectivity)) {
      auto& list = columnAndBucket.emplace_back();
      // The column alone identifies a pixel, since no two defects of this map share one.
      for (const BucketEntry& e : region.entries) list.emplace_back(e.point.x, e.goodNeighbours);
    }
    return columnAndBucket;
  };
  using Regions = decltype(regions(Connectivity::Four));
  // Neighbours outside the frame do not count as good: (0, 0) has five of them and one defect,
  // which leaves 2.
  EXPECT_EQ(regions(Connectivity::Eight), (Regions{{{3, 7}, {1, 3}, {2, 3}, {0, 2}}}));
  // Without diagonals (1, 3) forms a region of its own with 4 good neighbours.
  EXPECT_EQ(regions(Connectivity::Four), (Regions{{{2, 2}, {0, 1}, {1, 1}}, {{3, 4}}}));
}

TEST(ClusterFillOrder, AnAdvancingPixelHoldsBackItsNeighboursInTheBand) {
  const Map map = Draw({".......",  //
                        ".#####.",  //
                        "......."});
  auto marks = MakeImage<Mark>(
      map.GetSize(), [&](int y, int x) { return map(y, x) != 0 ? Mark::Defective : Mark::Good; });
  const FillOrder order =
      MarchInwards(LabelClusters(map).front(), {{}, marks}, {kUp, kLeft, kRight, kDown});
  // The band reaches one pixel beyond the cluster, from columns 1 to 5 out to 0 to 6, which here
  // is the whole map.
  EXPECT_EQ(order.bandBox, map.Bounds());
  // The sort is stable, so the pixel that was held back last leads those of equal time.
  EXPECT_EQ(order.points, (Points{{1, 1}, {1, 3}, {1, 5}, {1, 4}, {1, 2}}));
}

}  // namespace
}  // namespace fpdcalib::test
