// The defect step by neighbour means, on the reference frame with 10,000 points and 4 lines.
#include "correction/repair/defect_corrector.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kSize{kSide, kSide};

DefectMaps TypicalDefects() {
  DefectMaps maps = DefectData(kSize).Template();
  test::Random random;
  for (int i = 0; i < 10'000; ++i) {
    maps.pixelMap.Pixels()[random.Between(0, kSide * kSide - 1)] = kMarked;
  }
  for (const int line : {700, 2100}) {
    maps.rowFlags[line] = maps.colFlags[line] = kMarked;
    for (int i = 0; i < kSide; ++i) maps.pixelMap(line, i) = maps.pixelMap(i, line) = kMarked;
  }
  return maps;
}

void DefectStep(benchmark::State& state, bool buildPlan, DefectRequest request) {
  const DefectSettings settings{
      .margins = {}, .buildPlan = buildPlan, .expLinePeriod = 512, .expLineStart = 0};
  CDefectCorrector corrector;
  corrector.Load(TypicalDefects(), settings);
  const Frame source = test::RandomFrame(kSize, 1000, 9000);
  Frame frame(kSize);
  MeasureInFrameCopies(
      state, [&] { frame = source; },
      [&] { corrector.ApplyDefectCalibration(frame, request, settings); });
}

BENCHMARK_CAPTURE(DefectStep, ByPlan, true, {})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(DefectStep, Direct, false, {})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(DefectStep, WithDisturbedRows, true, {100, 4})->UseManualTime()->Iterations(101);

}  // namespace
}  // namespace fpdcalib::bench
