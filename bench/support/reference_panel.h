// The panel on which the main correction path is measured.
#pragma once

#include <string>
#include <vector>

#include "base/image.h"
#include "platform/format.h"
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

  Size size = kSize;
  /// An exposure that spans the 14-bit range, so that it is clipped and meets every dose point.
  Frame raw = test::RandomFrame(size, 1000, 16000, 1);
  Frame offset = test::RandomFrame(size, 700, 900, 2);
  Frame gain = test::RandomFrame(size, 7200, 8800, 3);

  /// 10,000 single pixels, two rows and two columns.
  Map Defects() const {
    Map map(size);
    test::Random random(4);
    for (int i = 0; i < 10000; ++i) {
      const int y = random.Between(0, size.height - 1);
      map(y, random.Between(0, size.width - 1)) = kMarked;
    }
    for (int x = 0; x < size.width; ++x) map(500, x) = map(size.height - 300, x) = kMarked;
    for (int y = 0; y < size.height; ++y) map(y, 900) = map(y, size.width - 400) = kMarked;
    return map;
  }

  /// Writes the templates of a product without a group into `folder`. The gain template has
  /// `gainPoints` evenly spaced doses, the highest of which is `gain`.
  void WriteTemplates(const std::wstring& folder, int gainPoints = 1) const {
    std::vector<test::GainPlane> planes;
    for (int point = 1; point <= gainPoints; ++point) {
      const auto atDose = [&](int value) { return kBase + (value - kBase) * point / gainPoints; };
      planes.push_back({test::MakeImage(size, [&](int y, int x) { return atDose(gain(y, x)); }),
                        static_cast<uint16_t>(atDose(kGainTarget))});
    }
    const auto path = [&](const wchar_t* kind, const wchar_t* extension) {
      return FormatWString(L"%s%s_%dx%d.%s", folder, kind, size.width, size.height, extension);
    };
    test::WriteOffsetTemplate(path(L"offset", L"off"), {offset});
    test::WriteGainTemplate(path(L"gain", L"gn"), planes);
    test::WriteDefectTemplate(path(L"defect", L"dft"), Defects());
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
