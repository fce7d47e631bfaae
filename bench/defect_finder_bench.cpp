// A default defect series: 4 doses, 19 scrambled pairs of the reference frame. Its whole generation
// is to stay within 8000 frame copies and 450 added MB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "defect/simulated_series.h"
#include "platform/format.h"
#include "support/detector.h"
#include "support/template_files.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

using test::SimulatedSeries;

// With a side of 3072 the multiples of 97 run from 0 to 3007, 32 along each axis, so the panel
// gets 32 * 32 = 1024 dead pixels.
constexpr int kDeadPixelPitch = 97;

/// Stores the series at the first call.
SimulatedSeries& DefaultSeries() {
  // Being static, the series is shared by both benchmarks and all their rows, which call this
  // before their timing starts.
  static SimulatedSeries series({kSide, kSide}, 4, 16);
  // The first frame file stands for the whole series: once it exists, later calls skip the
  // exposure.
  if (!series.folder.Has(L"dftframes/1.dff")) {
    Image<test::SimulatedPixel> panel = test::GoodPanel({kSide, kSide});
    for (int y = 0; y < kSide; y += kDeadPixelPitch) {
      for (int x = 0; x < kSide; x += kDeadPixelPitch) panel(y, x).gain = 0;
    }
    series.Expose(panel);
  }
  return series;
}

// The baseline is the memory in use just before the measurement, so a baseline of 600 MB and a
// peak of 950 MB give 350 added.
template <class Step>
void MeasureWithAddedMemory(benchmark::State& state, Step&& step) {
  ResetPeakMemory();
  const double before = PeakMegabytes();
  MeasureInFrameCopies(
      state, [] {}, step);
  // Measure sets "peak_MB" at its end, so the subtraction has to follow it.
  state.counters["added_MB"] = state.counters["peak_MB"] - before;
}

/// Through the interface, with the template and its report.
void GenerateDefectTemplate(benchmark::State& state) {
  using test::RequireOk;
  test::Detector detector(48, {kSide, kSide});
  detector.host[HostAttribute::GateBandHeight] = 512;
  RequireOk(detector.Initialize(FormatString("[defect]\n%s", test::kHardCuts)));
  // The link lets the detector's folder show the shared frames without a second copy of them on
  // disk.
  std::filesystem::create_directory_symlink(
      DefaultSeries().folder.Path(L"dftframes"),
      detector.folder.Path(test::Detector::InSubset(L"dftframes")));
  RequireOk(detector.Prepare(0));
  RequireOk(detector->PrepareDefectTemplate());
  detector.host[HostAttribute::DefectFramesSelected] =
      detector.host[HostAttribute::DefectFramesNeeded];
  MeasureWithAddedMemory(state, [&] { RequireOk(detector->GenerateDefectTemplate()); });
}

/// The search alone.
void FindDefects(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  SimulatedSeries& series = DefaultSeries();
  // Since the series is shared, each row sets its own method and thread count before it is timed.
  // Only method 6 gets the first-dose cuts as well.
  series.Configure(FormatString("Cfg_FindMethod=%d\nCfg_FindDefectMaxThreads=%d\n%s%s", method,
                                state.range(1), test::kHardCuts,
                                method == 6 ? test::kFirstDoseCuts : ""));
  MeasureWithAddedMemory(state, [&] {
    if (series.Find() != FindResult::Ok) state.SkipWithError("The search failed");
  });
  // Counted outside the timed step, from the map that the last search left.
  state.counters["marked"] = static_cast<double>(std::ranges::count(series.map.Pixels(), kMarked));
}

BENCHMARK(GenerateDefectTemplate)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Five rows: method 2 on four threads and on one, then methods 3, 5 and 6 on four.
BENCHMARK(FindDefects)
    ->ArgNames({"method", "threads"})
    ->Args({2, 4})
    ->Args({2, 1})
    ->ArgsProduct({{3, 5, 6}, {4}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
