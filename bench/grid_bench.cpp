// Grid-line suppression of one reference frame, detection included, on one thread.
//
// Targets: modes 0 and 4 within 2 times the bare transforms that they need ("bare_fftw"), mode 14
// within 5 times, and columns within 1.25 times rows ("over_rows").
#include <cmath>
#include <numbers>

#include "restoration/grid/grid_module.h"
#include "restoration/grid/real_transform.h"
#include "support/frames.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr int kRuns = 15;

/// Every mode finds a grid of this many cycles per pixel with its default settings.
constexpr double kGridFrequency = 0.44;

Frame StripedFrame(bool alongColumns) {
  test::Random random;
  return test::MakeImage({kSide, kSide}, [&](int y, int x) {
    const double phase = 2 * std::numbers::pi * kGridFrequency * (alongColumns ? y : x);
    return 10000 + 500 * std::sin(phase) + random.Between(-50, 50);
  });
}

enum class Trip { Forward, ThereAndBack };

/// Time of `lines` transforms and nothing else, on buffers that stay in the cache.
template <class Real>
double TransformMilliseconds(int length, int lines, Trip trip) {
  grid::CRealTransform<Real> transform(length);
  std::ranges::fill(transform.Samples(), Real{0});
  return MedianMilliseconds(kRuns, [&] {
    for (int line = 0; line < lines; ++line) {
      if (trip == Trip::Forward) transform.Forward();
      if (trip == Trip::ThereAndBack) transform.Filter({});
    }
  });
}

/// The transforms that a mode cannot do without: those of its detector and those of its filter.
double BareTransformMilliseconds(int mode) {
  if (mode < 4) {
    return TransformMilliseconds<float>(4096, 2 * kSide, Trip::Forward) +
           TransformMilliseconds<float>(4096, kSide, Trip::ThereAndBack);
  }
  return TransformMilliseconds<float>(1024, 2 * 1024, Trip::Forward) +
         (mode < 8 ? TransformMilliseconds<float>(kSide + 2 * 32, kSide, Trip::ThereAndBack)
                   : TransformMilliseconds<double>(kSide, kSide, Trip::ThereAndBack));
}

void GridSuppression(benchmark::State& state) {
  const auto mode = static_cast<int8_t>(state.range(0));
  const bool alongColumns = state.range(1) != 0;
  if (!SetUpGridModule({kSide, kSide}, {.Branch = mode, .RingingMethod = 0})) {
    return state.SkipWithError("The set-up failed.");
  }
  const Frame striped = StripedFrame(alongColumns);
  Frame frame;
  const auto suppress = [&] { ApplyGridSuppression(frame); };
  Measure(
      state, "bare_fftw", BareTransformMilliseconds(mode), [&] { frame = striped; }, suppress);
  if (frame == striped) state.SkipWithError("The grid was not found.");

  if (alongColumns) {
    const Frame turned = StripedFrame(false);
    std::vector<double> ratios(kRuns);
    for (double& ratio : ratios) {
      frame = striped;
      ratio = Milliseconds(suppress);
      frame = turned;
      ratio /= Milliseconds(suppress);
    }
    state.counters["over_rows"] = Median(ratios);
  }
  FreeGridModule();
}
BENCHMARK(GridSuppression)
    ->ArgNames({"mode", "columns"})
    ->ArgsProduct({{0, 4, 14}, {0, 1}})
    ->Iterations(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
