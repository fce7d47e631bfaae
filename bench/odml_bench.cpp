// Targets: the default pipeline within 300 frame copies and 160 MB, and a set-up that takes about
// as long as one frame.
#include "restoration/odml/odml_module.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kSize{kSide, kSide};

/// What the configuration gives when only Cfg_EnableOdml is set, with two saturation values that
/// are searched for in vain.
OdMlParams DefaultParams() {
  return {
      .EnableP = true, .EnableW = true, .IsFirstP = true, .IsDual = true, .Pro = {16383, 65535}};
}

/// A noisy ramp with row noise and a defective line in every hundred.
const Frame& Scene() {
  static const Frame scene = [] {
    test::Random random;
    double rowOffset = 0;
    return test::MakeImage(kSize, [&](int y, int x) {
      if (x == 0) rowOffset = random.Noise(6) + (y % 100 == 50 ? 80 : 0);
      return 3000 + 0.5 * x + rowOffset + random.Noise(10);
    });
  }();
  return scene;
}

void Filter(benchmark::State& state, const OdMlParams& params) {
  Frame frame = Scene();
  const double copyMs = FrameCopyMilliseconds();
  ResetPeakMemory();
  const double megabytesBefore = PeakMegabytes();
  if (SetUpOdMlModule(kSize, params) != OdMlSetUpResult::Ready) {
    return state.SkipWithError("set-up failed");
  }
  Measure(
      state, "frame_copies", copyMs, [&] { frame = Scene(); },
      [&] { ProcessOdMlFrame(frame, true); });
  state.counters["module_MB"] = PeakMegabytes() - megabytesBefore;
  FreeOdMlModule();
}

void OdMlDefaults(benchmark::State& state) { Filter(state, DefaultParams()); }

/// The worst case of the line fill and the line repair.
void OdMlEveryPixelMarked(benchmark::State& state) {
  OdMlParams params = DefaultParams();
  params.PT.fill(-1e9);
  Filter(state, params);
}

void OdMlSetUp(benchmark::State& state) {
  MeasureInFrameCopies(state, FreeOdMlModule, [] { SetUpOdMlModule(kSize, DefaultParams()); });
  FreeOdMlModule();
}

BENCHMARK(OdMlDefaults)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(OdMlEveryPixelMarked)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OdMlSetUp)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
