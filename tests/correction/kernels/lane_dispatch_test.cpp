#include "correction/kernels/lane_dispatch.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "base/parallel.h"
#include "correction/kernels/pool_registry.h"
#include "platform/processor.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

struct PoolClient {
  const int id = RegisterThreadPoolClient();
  ~PoolClient() { UnregisterThreadPoolClient(id); }
};

TEST(LaneDispatch, CountsLanes) {
  const int processors = LogicalProcessorCount();
  const struct {
    LaneSetting setting;
    size_t pixels;
    int expected;
  } cases[] = {
      {{false, 0}, 1048576, 1},
      {{false, 0}, 1048577, 4},
      {{false, 1}, 9000000, 1},
      {{false, 3}, 10, 3},
      {{false, 10}, 10, 4},
      {{false, -2}, 1000, 4},
      {{true, 5 - processors}, 99, 5},
      {{false, 70000}, 9000000, kMaxLanes},
      {{true, INT_MAX}, 9000000, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountLanes(c.setting, c.pixels), c.expected) << "case " << &c - cases;
  }
}

/// How often each pixel of a frame was handed out.
std::vector<int> CountVisits(const Lanes& lanes, size_t pixels) {
  std::vector<int> visits(pixels);
  RunInLanes(lanes, pixels, [&](Chunk chunk) {
    for (int& count : chunk.Of(std::span(visits))) ++count;
  });
  return visits;
}

TEST(LaneDispatch, DoesEachPixelOnceHoweverFewThreadsStart) {
  FakeSystem system;
  for (const int threads : {0, 2, 100}) {
    system.threadsLeft = threads;
    const PoolClient client;
    for (const size_t pixels : {1, 3, 10, 1001}) {
      EXPECT_EQ(CountVisits({{false, 3}, client.id}, pixels), std::vector<int>(pixels, 1));
    }
  }
  EXPECT_EQ(CountVisits({{false, 3}, /*poolClientId=*/0}, 10), std::vector<int>(10, 1));
}

TEST(LaneDispatch, ServesClientsOnSeveralThreads) {
  RunOnThreads(3, [](int) {
    for (int round = 0; round < 20; ++round) {
      const PoolClient client;
      EXPECT_EQ(CountVisits({{false, 2 + round % 2}, client.id}, 50), std::vector<int>(50, 1));
    }
  });
}

TEST(LaneDispatch, ResultsDoNotDependOnTheLanes) {
  constexpr Size kSize{101, 7};
  const Frame source = RandomFrame(kSize, 0, 9000, 1);
  const Frame dark = RandomFrame(kSize, 0, 500, 2);
  const Frame gains = RandomFrame({kSize.width, 3 * kSize.height}, 1000, 8000, 3);
  const uint16_t targets[] = {2000, 4000, 6000};
  const GainPoints points{targets, gains.Pixels(), kSize.Area()};
  const ConstPixelSpan src = source.Pixels();
  const ConstPixelSpan offset = dark.Pixels();
  const Levels levels(16, 100);
  const std::function<void(Lanes, PixelSpan)> dispatchers[] = {
      [&](Lanes l, PixelSpan p) {
        SubtractOffsetParallel(l, p, src, offset, points.planes, levels);
      },
      [&](Lanes l, PixelSpan p) { ApplyGainParallel(l, p, src, points.planes, 3000, levels); },
      [&](Lanes l, PixelSpan p) {
        ApplyOffsetGainParallel(l, p, p, offset, points.planes, 3000, levels);
      },
      [&](Lanes l, PixelSpan p) { ApplyMultiPointGainParallel(l, p, points, {}, levels); },
      [&](Lanes l, PixelSpan p) { ClipPixelsParallel(l, p, src, 16, 5000); },
      [&](Lanes l, PixelSpan p) { ApplyTavikKernelParallel(l, p, src, offset, 0.3, 250, 65535); },
  };
  const PoolClient client;
  for (const auto& dispatch : dispatchers) {
    const auto run = [&](int lanes) {
      Frame frame = source;
      dispatch({{false, lanes}, client.id}, frame.Pixels());
      return frame;
    };
    EXPECT_NE(run(1), source);
    EXPECT_EQ(run(5), run(1)) << "dispatcher " << &dispatch - dispatchers;
  }
}

}  // namespace
}  // namespace fpdcalib::test
