/*
 * Checks the base helpers for geometry, images, saturation, order statistics and threads. The
 * inputs include extreme integers, a view inside a larger frame and a system that has no threads
 * left. The tests share no state, so they can run in any order.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <stdexcept>

#include "base/image.h"
#include "base/order_statistics.h"
#include "base/parallel.h"
#include "base/saturate.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

TEST(Geometry, MarginsNeverLeadOutsideTheFrame) {
  // Right and bottom are inclusive: 10 - 1 - 3 = 6 and 8 - 1 - 4 = 3.
  EXPECT_EQ(InnerRect({10, 8}, {1, 2, 3, 4}), (Rect{1, 2, 6, 3}));
  // Negative margins count as 0, even INT_MIN, which cannot be negated.
  EXPECT_EQ(InnerRect({10, 8}, {-5, INT_MIN, 0, 0}), (Rect{0, 0, 9, 7}));
  EXPECT_TRUE(InnerRect({10, 8}, {5, 0, 5, 0}).Empty());
  EXPECT_TRUE(InnerRect({10, 8}, {0, INT_MAX, 0, INT_MAX}).Empty());
}

TEST(Image, SubViewsKeepTheStrideOfTheirFrame) {
  Frame frame = MakeImage({4, 3}, [](int y, int x) { return 10 * y + x; });
  const FrameView corner = frame.View().Sub({2, 1, 3, 2});
  EXPECT_THAT(Frame(corner).Pixels(), ElementsAre(12, 13, 22, 23));
  EXPECT_EQ(TransposedView(corner)(0, 1), 22);
  CopyPixels(corner, frame.View().Sub({0, 0, 1, 1}));
  // The lower row of the corner, 22 and 23, lands in the first two columns; the other two keep 12
  // and 13.
  EXPECT_THAT(frame.Row(1), ElementsAre(22, 23, 12, 13));
}

TEST(Saturate, TruncatesAndLimits) {
  EXPECT_EQ(ClampPixel(-1), 0);
  EXPECT_EQ(ClampPixel(70000, 16383), 16383);
  EXPECT_EQ(ClampPixel(99.9), 99);
  EXPECT_EQ(SaturateCast<int>(1e300), INT_MAX);
  EXPECT_EQ(SaturateCast<int>(-3e9F), INT_MIN);
  EXPECT_EQ(SaturateCast<int>(std::nan("")), 0);
}

TEST(OrderStatistics, FindsBothMiddleValues) {
  std::vector values{9, 1, 7, 3};
  const auto [lower, upper] = SelectMiddle(std::span(values));
  EXPECT_EQ(lower, 3);
  EXPECT_EQ(upper, 7);
}

TEST(Parallel, CoversEveryIndexOnceEvenWithoutThreads) {
  for (const int threads : {0, 1, 100}) {
    FakeSystem system;
    system.threadsLeft = threads;
    std::vector<int> visits(11);
    RunInBands(11, 4, [&](Band band) {
      // No lock is needed as long as bands do not overlap; an index in two bands would be counted
      // twice.
      for (int i = band.begin; i < band.end; ++i) ++visits[i];
    });
    EXPECT_THAT(visits, Each(1));
    EXPECT_EQ(TryRunOnThreads(4, [](int) {}), threads == 100);
  }
}

TEST(Parallel, HandsAWorkersExceptionToTheCaller) {
  const auto task = [](int index) {
    if (index == 0) throw std::runtime_error("worker");
  };
  EXPECT_THROW(RunOnThreads(3, task), std::runtime_error);
}

}  // namespace
}  // namespace fpdcalib::test
