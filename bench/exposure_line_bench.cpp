// The corrections of the exposure-line mode, each with the line at the top so that it treats the
// whole reference frame. The aim for each is at most 25 frame copies.
#include "correction/exposure_line/band_correction.h"
#include "correction/exposure_line/lag_correction.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kSize{kSide, kSide};
constexpr int kPeriod = 512;
constexpr float kFsyncLag = 0.0003F;

template <class Correct>
void MeasureOnFreshFrames(benchmark::State& state, Correct&& correct) {
  const Frame source = test::RandomFrame(kSize, 1000, 9000);
  Frame frame(kSize);
  MeasureInFrameCopies(
      state, [&] { frame = source; }, [&] { correct(frame.View()); });
}

void Bands(benchmark::State& state) {
  MeasureOnFreshFrames(state, [](FrameView frame) {
    CorrectExpLineBands(frame, 0, kPeriod, kFsyncLag, UINT16_MAX, 100);
  });
}

void InterleavedBands(benchmark::State& state) {
  MeasureOnFreshFrames(state, [](FrameView frame) {
    CorrectExpLineSingleRow(frame, kPeriod, 0, UINT16_MAX);
    CorrectExpLineInterleaved(frame, kPeriod, 0, UINT16_MAX, kFsyncLag);
  });
}

void Lag(benchmark::State& state) {
  const std::vector<double> ratios(kSide / kLagBlockWidth, 0.023);
  MeasureOnFreshFrames(state, [&](FrameView frame) {
    ApplyLagCorrection(frame, 1, ratios, {1000, 35, 0.9, LagMode::Power});
  });
}

BENCHMARK(Bands)->UseManualTime()->Iterations(31);
BENCHMARK(InterleavedBands)->UseManualTime()->Iterations(31);
BENCHMARK(Lag)->UseManualTime()->Iterations(31);

}  // namespace
}  // namespace fpdcalib::bench
