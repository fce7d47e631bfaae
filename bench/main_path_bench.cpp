// The way of every frame, with the default lane settings: offset and gain into the work frame,
// defect repair by plan, clipping. The aim for 16 bits and one gain point is an "opencv" ratio of
// 0.6 at most.
#include "support/loaded_methods.h"

namespace fpdcalib::bench {
namespace {

using test::RequireOk;

void MainPath(benchmark::State& state, int product, int gainPoints) {
  const ReferencePanel panel;
  LoadedMethods loaded(panel, product, gainPoints);
  CCalibrationMethods& methods = loaded.methods;
  Frame work(ReferencePanel::kSize);
  MeasureAgainstOpenCv(state, panel, [&] {
    RequireOk(methods.ApplyOffsetCalibration(work, panel.raw, {}, true));
    RequireOk(methods.ApplyDefectCalibration(work, {}));
    methods.ApplyClippingCalibration(work, ReferencePanel::kClip, -1);
  });
}

BENCHMARK_CAPTURE(MainPath, 16_bit, k16BitProduct, 1)->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(MainPath, 14_bit, k14BitProduct, 1)->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(MainPath, 16_bit_3_points, k16BitProduct, 3)->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(MainPath, 14_bit_3_points, k14BitProduct, 3)->UseManualTime()->Iterations(101);

}  // namespace
}  // namespace fpdcalib::bench
