// The defect search over a default series: 4 doses, 19 scrambled pairs of the reference frame.
// Method 2, the default, is to stay within 8000 frame copies and 450 added MB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "defect/simulated_series.h"
#include "platform/format.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

using test::SimulatedSeries;

constexpr int kDeadPixelPitch = 97;

/// Stores the series at the first call.
SimulatedSeries& DefaultSeries() {
  static SimulatedSeries series({kSide, kSide}, 4, 16);
  if (!series.folder.Has(L"dftframes/1.dff")) {
    Image<test::SimulatedPixel> panel = test::GoodPanel({kSide, kSide});
    for (int y = 0; y < kSide; y += kDeadPixelPitch) {
      for (int x = 0; x < kSide; x += kDeadPixelPitch) panel(y, x).gain = 0;
    }
    series.Expose(panel);
  }
  return series;
}

void FindDefects(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  SimulatedSeries& series = DefaultSeries();
  series.Configure(FormatString("Cfg_FindMethod=%d\nCfg_FindDefectMaxThreads=%d\n%s%s", method,
                                state.range(1), test::kHardCuts,
                                method == 6 ? test::kFirstDoseCuts : ""));
  ResetPeakMemory();
  const double before = PeakMegabytes();
  MeasureInFrameCopies(
      state, [] {},
      [&] {
        if (series.Find() != FindResult::Ok) state.SkipWithError("The search failed");
      });
  state.counters["added_MB"] = state.counters["peak_MB"] - before;
  state.counters["marked"] = static_cast<double>(std::ranges::count(series.map.Pixels(), kMarked));
}

BENCHMARK(FindDefects)
    ->ArgNames({"method", "threads"})
    ->Args({2, 4})
    ->Args({2, 1})
    ->ArgsProduct({{3, 4, 5, 6}, {4}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
