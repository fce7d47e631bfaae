// The way of every frame, with the default lane settings: copy, offset and gain, defect repair by
// plan, clipping. The aim for 16 bits and one gain point is an "opencv" ratio of 0.6 at most.
#include "correction/calibration_methods.h"
#include "support/reference_panel.h"
#include "support/temp_folder.h"

namespace fpdcalib::bench {
namespace {

using test::RequireOk;

constexpr int k16BitProduct = 119;
constexpr int k14BitProduct = 29;

void MainPath(benchmark::State& state, int product, int gainPoints) {
  const ReferencePanel panel;
  const test::TempFolder folder;
  folder.MakeFolder(L"Correct/Default");
  panel.WriteTemplates(folder.Path(L"Correct/Default/"), gainPoints);

  const CalibValues config;
  CCalibrationMethods methods(false, config);
  RequireOk(methods.SetSize({0, 0, ReferencePanel::kSize, ReferencePanel::kSize}, product, 0));
  RequireOk(methods.PrepareCorrection({}, folder.Path(), L"", true));
  RequireOk(methods.LoadPreOffsetTemplate());
  RequireOk(methods.LoadGainTemplate());
  RequireOk(methods.LoadDefectTemplate(true));

  Frame work(ReferencePanel::kSize);
  MeasureAgainstOpenCv(state, panel, [&] {
    CopyPixels(panel.raw, work.View());
    RequireOk(methods.ApplyOffsetCalibration(work, {}, true));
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
