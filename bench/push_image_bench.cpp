// PushImage from end to end, with offset, gain, defects and clipping, on frames of several sizes.
// The aim at 3072 x 3072 is an "opencv" ratio of 0.6 at most.
#include "support/detector.h"
#include "support/loaded_methods.h"

namespace fpdcalib::bench {
namespace {

void PushImage(benchmark::State& state, Size size) {
  ReferencePanel panel{.size = size};
  test::Detector detector(k16BitProduct, size);
  detector.host.keepsPixels = false;
  test::RequireOk(detector.Initialize());
  test::RequireOk(detector->SetLogLevel(1));
  panel.WriteTemplates(detector.folder.Path(test::Detector::InSubset(L"")));
  test::RequireOk(detector.Prepare(CorrectOption::TemplateOffset | CorrectOption::Gain |
                                   CorrectOption::Defect));

  ImageInfo info = test::Detector::Info(ImageType::Light);
  const auto bytes = static_cast<uint32_t>(panel.raw.Bytes().size());
  MeasureAgainstOpenCv(state, panel, [&] { detector->PushImage(panel.raw.Data(), bytes, &info); });
  if (detector.host.received.back().result != 1) state.SkipWithError("the frame failed");
}

BENCHMARK_CAPTURE(PushImage, 1024x1024, Size{1024, 1024})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(PushImage, 1536x1536, Size{1536, 1536})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(PushImage, 2048x2048, Size{2048, 2048})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(PushImage, 3072x3072, Size{3072, 3072})->UseManualTime()->Iterations(101);
BENCHMARK_CAPTURE(PushImage, 3584x4352, Size{3584, 4352})->UseManualTime()->Iterations(101);

}  // namespace
}  // namespace fpdcalib::bench
