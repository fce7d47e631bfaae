// The corrections of the exposure-line mode, each with the line at the top so that it treats the
// whole reference frame. The aim for each is at most 25 frame copies.
#include "correction/exposure_line/band_correction.h"
#include "correction/exposure_line/lag_correction.h"
#include "support/loaded_methods.h"

namespace fpdcalib::bench {
namespace {

// The 3072 rows of the frame hold exactly six such periods.
constexpr int kPeriod = 512;
constexpr float kFsyncLag = 0.0003F;

// The corrections work in place, so each run starts again from the raw frame; otherwise the second
// would treat pixels already corrected.
template <class Correct>
void MeasureOnFreshFrames(benchmark::State& state, Correct&& correct) {
  const ReferencePanel panel;
  Frame frame;
  MeasureInFrameCopies(
      state, [&] { frame = panel.raw; }, [&] { correct(frame.View()); });
}

void Bands(benchmark::State& state) {
  MeasureOnFreshFrames(state, [](FrameView frame) {
    CorrectExpLineBands(frame, 0, kPeriod, kFsyncLag, UINT16_MAX, ReferencePanel::kBase);
  });
}

// Times both calls together as one step. They take the period before the 0, whereas
// CorrectExpLineBands takes it after.
void InterleavedBands(benchmark::State& state) {
  MeasureOnFreshFrames(state, [](FrameView frame) {
    CorrectExpLineSingleRow(frame, kPeriod, 0, UINT16_MAX);
    CorrectExpLineInterleaved(frame, kPeriod, 0, UINT16_MAX, kFsyncLag);
  });
}

void Lag(benchmark::State& state) {
  // One equal ratio for every kLagBlockWidth of the frame's columns.
  const std::vector<double> ratios(kSide / kLagBlockWidth, 0.023);
  MeasureOnFreshFrames(state, [&](FrameView frame) {
    ApplyLagCorrection(frame, 1, ratios, {1000, 35, 0.9, LagMode::Power});
  });
}

void DarkDrift(benchmark::State& state, int gainPoints) {
  const ReferencePanel panel;
  LoadedMethods loaded(panel, k16BitProduct, gainPoints);
  // Values from 700 to 1000, against 700 to 900 in the panel's offset, stand for a dark level that
  // has drifted.
  const Frame drifted = test::RandomFrame(ReferencePanel::kSize, 700, 1000);
  Frame frame;
  Frame dark;
  MeasureInFrameCopies(
      state,
      [&] {
        frame = panel.raw;
        dark = drifted;
      },
      [&] {
        // The dark frame is corrected against the offset first, as the next call uses the result.
        // Both frames are therefore restored before each run.
        test::RequireOk(loaded.methods.CorrectDarkPair(dark, panel.offset));
        loaded.methods.ApplyTavikWithDark(frame, dark, 0.8);
      });
}

// An odd number of runs gives Median a true middle: index 15 of 31 sorted times.
BENCHMARK(Bands)->UseManualTime()->Iterations(31);
BENCHMARK(InterleavedBands)->UseManualTime()->Iterations(31);
BENCHMARK(Lag)->UseManualTime()->Iterations(31);
BENCHMARK_CAPTURE(DarkDrift, 1_point, 1)->UseManualTime()->Iterations(31);
BENCHMARK_CAPTURE(DarkDrift, 3_points, 3)->UseManualTime()->Iterations(31);

}  // namespace
}  // namespace fpdcalib::bench
