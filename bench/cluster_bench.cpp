// The cluster correctors on a panel with 10,000 single defects, 200 clusters of 5 to 40 pixels and
// 4 full lines. Budget for methods 1 and 2: 25 frame copies.
#include "correction/cluster/basic_cluster_defect.h"
#include "correction/cluster/cluster_defect.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kSize{kSide, kSide};

/// Marks the first `count` pixels that a random walk from (y, x) visits.
void PlantCluster(Map& map, int y, int x, int count, test::Random& random) {
  while (count > 0) {
    if (std::exchange(map(y, x), kMarked) == 0) --count;
    int& axis = random.Between(0, 1) == 0 ? y : x;
    axis = std::clamp(axis + 2 * random.Between(0, 1) - 1, 0, kSide - 1);
  }
}

Map MakeDefects() {
  Map map(kSize);
  test::Random random;
  const auto plant = [&](int count) {
    const int y = random.Between(0, kSide - 1);
    PlantCluster(map, y, random.Between(0, kSide - 1), count, random);
  };
  for (int i = 0; i < 10000; ++i) plant(1);
  for (int i = 0; i < 200; ++i) plant(random.Between(5, 40));
  for (int i = 0; i < kSide; ++i) map(700, i) = map(2100, i) = map(i, 900) = map(i, 2500) = kMarked;
  return map;
}

/// Shading and noise, with dead pixels at the defects.
Frame MakeExposure(const Map& map) {
  test::Random random;
  return test::MakeImage(kSize, [&](int y, int x) {
    return map(y, x) != 0 ? 0 : 12000 + 2 * y + x + random.Between(-150, 150);
  });
}

template <class Correct>
void MeasureRepair(benchmark::State& state, const Map& map, Correct&& correct) {
  const Frame exposure = MakeExposure(map);
  Frame frame;
  MeasureInFrameCopies(
      state, [&] { frame = exposure; }, [&] { correct(frame.View()); });
}

void BasicClusters(benchmark::State& state) {
  const Map map = MakeDefects();
  CBasicClusterDefect corrector(kSize);
  if (!corrector.LoadDefectMap(map)) return state.SkipWithError("The map was refused.");
  MeasureRepair(state, map, [&](FrameView frame) { corrector.Correct(frame, -1, -1); });
}

void Clusters(benchmark::State& state) {
  const Map map = MakeDefects();
  CClusterDefect corrector;
  const auto optionBits = static_cast<uint32_t>(state.range(0) - 2);
  if (!corrector.Init(map, optionBits, -1, -1)) return state.SkipWithError("Out of memory.");
  MeasureRepair(state, map, [&](FrameView frame) { corrector.Correct(frame, -1, -1); });
}

BENCHMARK(BasicClusters)->UseManualTime()->Unit(benchmark::kMillisecond);
// The default search, then the angle measure, the ratio test, bucket means and bucket patches.
BENCHMARK(Clusters)
    ->ArgName("method")
    ->ArgsProduct({{2, 2 + 0x04, 2 + 0x100, 2 + 0x20, 2 + 0xA0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
