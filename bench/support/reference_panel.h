// The panel on which the main correction path is measured.
#pragma once

#include <string>
#include <vector>

#include "base/image.h"
#include "support/frames.h"
#include "support/template_files.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {

struct ReferencePanel {
  static constexpr Size kSize{kSide, kSide};
  /// The defaults of `Cfg_Base` and of the clipping value.
  static constexpr uint16_t kBase = 100;
  static constexpr uint16_t kClip = 13000;
  static constexpr uint16_t kGainTarget = 8000;

  /// An exposure that spans the 14-bit range, so that it is clipped and meets every dose point.
  Frame raw = test::RandomFrame(kSize, 1000, 16000, 1);
  Frame offset = test::RandomFrame(kSize, 700, 900, 2);
  Frame gain = test::RandomFrame(kSize, 7200, 8800, 3);

  /// 10,000 single pixels, two rows and two columns.
  static Map Defects() {
    Map map(kSize);
    test::Random random(4);
    for (int i = 0; i < 10000; ++i) {
      const int y = random.Between(0, kSide - 1);
      map(y, random.Between(0, kSide - 1)) = kMarked;
    }
    for (int i = 0; i < kSide; ++i)
      map(500, i) = map(2100, i) = map(i, 900) = map(i, 2600) = kMarked;
    return map;
  }

  /// Writes the templates of a product without a group into `folder`. The gain template has
  /// `gainPoints` evenly spaced doses, the highest of which is `gain`.
  void WriteTemplates(const std::wstring& folder, int gainPoints = 1) const {
    std::vector<test::GainPlane> planes;
    for (int point = 1; point <= gainPoints; ++point) {
      const auto atDose = [&](int value) { return kBase + (value - kBase) * point / gainPoints; };
      planes.push_back({test::MakeImage(kSize, [&](int y, int x) { return atDose(gain(y, x)); }),
                        static_cast<uint16_t>(atDose(kGainTarget))});
    }
    test::WriteOffsetTemplate(folder + L"offset_3072x3072.off", {offset});
    test::WriteGainTemplate(folder + L"gain_3072x3072.gn", planes);
    test::WriteDefectTemplate(folder + L"defect_3072x3072.dft", Defects());
  }
};

/// Median time that OpenCV needs to subtract the offset, divide by the gain, add the base and clip.
/// 0 when the benchmarks were built without it.
double OpenCvMilliseconds(const ReferencePanel& panel);

/// Measure with OpenCV as the yardstick ("opencv"); without it, with a frame copy.
template <class Step>
void MeasureAgainstOpenCv(benchmark::State& state, const ReferencePanel& panel, Step&& step) {
  const auto nothing = [] {};
  if (const double yardstick = OpenCvMilliseconds(panel); yardstick > 0) {
    Measure(state, "opencv", yardstick, nothing, step);
    state.counters["opencv_ms"] = yardstick;
  } else {
    MeasureInFrameCopies(state, nothing, step);
  }
}

}  // namespace fpdcalib::bench
