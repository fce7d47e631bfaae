/*
 * Times three statistics on one random frame. They only read it, so nothing is restored between
 * runs, and DoNotOptimize keeps the compiler from dropping a result that nobody uses.
 */
#include "correction/statistics/image_statistics.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kFrame{kSide, kSide};

template <class Statistic>
void Statistics(benchmark::State& state, Statistic statistic) {
  const Frame frame = test::RandomFrame(kFrame, 9000, 11000);
  MeasureInFrameCopies(
      state, [] {}, [&] { benchmark::DoNotOptimize(statistic(frame)); });
}

// Fits the rectangle median to the one-argument call in Statistics.
uint32_t WholeFrameMedian(ConstFrameView frame) {
  return ComputeRectMedianU16(frame, frame.Bounds());
}

BENCHMARK_CAPTURE(Statistics, Mean, ComputeImageMean)->UseManualTime();
BENCHMARK_CAPTURE(Statistics, MaxBlockMedian, ComputeMaxBlockMedianU16)->UseManualTime();
BENCHMARK_CAPTURE(Statistics, Median, WholeFrameMedian)->UseManualTime();

}  // namespace
}  // namespace fpdcalib::bench
