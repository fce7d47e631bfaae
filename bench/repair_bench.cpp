// The defect step by neighbour means, on the reference frame with 10,000 points and 4 lines.
#include "correction/repair/defect_corrector.h"
#include "support/reference_panel.h"

namespace fpdcalib::bench {
namespace {

// The same defects and frame serve every case, so the rows differ only in the plan flag and the
// request.
void DefectStep(benchmark::State& state, bool buildPlan, DefectRequest request) {
  const DefectSettings settings{
      .margins = {}, .buildPlan = buildPlan, .expLinePeriod = 512, .expLineStart = 0};
  CDefectCorrector corrector;
  const ReferencePanel panel;
  // One vector of zeros serves as both flag lists, so the defects come from the map alone.
  const std::vector<uint8_t> noFlags(kSide);
  // Loading stays outside the timed step, and the same settings go to both calls.
  test::RequireOk(corrector.Load({panel.Defects(), noFlags, noFlags}, settings));
  Frame frame;
  MeasureInFrameCopies(
      state, [&] { frame = panel.raw; },
      [&] { test::RequireOk(corrector.ApplyDefectCalibration(frame, request, settings)); });
}

BENCHMARK_CAPTURE(DefectStep, ByPlan, true, {})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(DefectStep, Direct, false, {})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(DefectStep, WithDisturbedRows, true, {100, 4})->UseManualTime()->Iterations(101);

}  // namespace
}  // namespace fpdcalib::bench
