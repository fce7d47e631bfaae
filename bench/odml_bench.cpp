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

/// A noisy ramp with row noise and a defective line in every hundred. It is drawn anew for each
/// run, as a stored copy would count towards the peak memory.
void DrawScene(FrameView frame) {
  test::Random random;
  for (int y = 0; y < frame.Height(); ++y) {
    const int level = 3000 + random.Between(-10, 10) + (y % 100 == 50 ? 80 : 0);
    for (int x = 0; x < frame.Width(); ++x) frame(y, x) = level + x / 2 + random.Between(-17, 17);
  }
}

void Filter(benchmark::State& state, const OdMlParams& params) {
  if (SetUpOdMlModule(kSize, params) != OdMlSetUpResult::Ready) {
    return state.SkipWithError("set-up failed");
  }
  Frame frame(kSize);
  MeasureInFrameCopies(
      state, [&] { DrawScene(frame); }, [&] { ProcessOdMlFrame(frame, true); });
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
