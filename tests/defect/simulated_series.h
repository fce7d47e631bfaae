// A defect series of a simulated panel whose defects are known.
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/calib_config.h"
#include "config/templates/common_template_file.h"
#include "defect/finder/defect_finder.h"
#include "defect/finder_setup.h"
#include "defect/grid_parts.h"
#include "support/frames.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {

/// The settings that docs/defect-detection.md recommends for a dark level of 1500.
inline constexpr char kHardCuts[] = "Cfg_StdHardCut1Min=500\nCfg_StdHardCut1Min2=500\n";
inline constexpr char kFirstDoseCuts[] =
    "Cfg_StdWeakCut1Min=6\nCfg_StdWeakCut1Min2=6\nCfg_StdWeakCut2Min=6\n"
    "Cfg_StdWeakCut2Min2=9\nCfg_StdWeakCut2Max2=9\nCfg_StdWeakCut6Trim=400\n";

struct SimulatedPixel {
  float dark = 1500;
  float gain = 1;
  float noise = 1;    ///< Relative to that of a good pixel.
  float lowGain = 1;  ///< Further factor on the gain below the highest dose.
};

/// Good pixels: the dark level scatters by 30 and the gain by 1 %.
inline Image<SimulatedPixel> GoodPanel(Size size) {
  Random random;
  return MakeImage<SimulatedPixel>(size, [&](int, int) {
    return SimulatedPixel{static_cast<float>(1500 + random.Noise(30)),
                          static_cast<float>(1 + random.Noise(0.01))};
  });
}

/// The stored frames of a series, and a finder set up for them.
class SimulatedSeries {
 public:
  static constexpr int kHighestSignal = 12000;

  TempFolder folder;
  CalibConfig config;
  DefectRunInput run{.effectiveMargins = [](const Margins& margins) { return margins; }};
  DefectFindConfig record;
  Map map;

  SimulatedSeries(Size size, int doseCount, int framesOfHighestDose) : map(size) {
    run.pixelMap = map;
    run.doseCount = doseCount;
    run.framesOfHighestDose = framesOfHighestDose;
    config.gainKeyArea = Rect::Of(size);
    folder.MakeFolder(L"dftframes");
  }

  /// Stores all pairs of `panel`.
  void Expose(const Image<SimulatedPixel>& panel) {
    for (int number = 1; number < run.doseCount + run.framesOfHighestDose; ++number) {
      const int signal = kHighestSignal * std::min(number, run.doseCount) / run.doseCount;
      Store(number, Acquire(panel, signal), Acquire(panel, 0));
    }
  }

  void Store(int number, const Frame& light, const Frame& dark) const {
    CCommonTemplateFile file(kDefectFramesTypeName);
    file.SetEncodedFlag(1);
    const std::wstring path = folder.Path(L"dftframes/" + std::to_wstring(number) + L".dff");
    if (file.SetData(light.GetSize(), {light.Bytes(), dark.Bytes()}) != ResultCode::Ok ||
        file.Save(path, false) != ResultCode::Ok) {
      throw std::runtime_error("Cannot store a pair");
    }
  }

  /// Prepares `record` as a generation would, with these lines in section "defect".
  void Configure(const std::string& keys) {
    folder.Write(L"calib.ini", "[defect]\n" + keys);
    config.Reset();
    config.LoadIniFiles(folder.Path(L"calib.ini"), folder.Path(L"gr.ini"));
    record = {};
    record.SetDefaults(64);
    record.ReadKeys(config);
    SetupDefectFinder(record, config, run);
    if (record.enablePreGridPartition && !PartitionGridParts(record, {})) {
      throw std::runtime_error("Cannot build the grid");
    }
  }

  FindResult Find() { return FindDefectPoints(folder.Path(), record); }

  FindResult Find(const std::string& keys) {
    Configure(keys);
    return Find();
  }

 private:
  /// Read noise of 4, and photon noise of 22 at the highest dose.
  Frame Acquire(const Image<SimulatedPixel>& panel, int signal) {
    const double sigma = std::sqrt(16 + 0.04 * signal);
    return MakeImage(panel.GetSize(), [&](int y, int x) {
      const SimulatedPixel& pixel = panel(y, x);
      const double gain = pixel.gain * (signal < kHighestSignal ? pixel.lowGain : 1);
      const double noise = sigma * pixel.noise * normal_[random_.Between(0, UINT16_MAX)];
      return std::clamp(pixel.dark + gain * signal + noise + 0.5, 0.0, 65535.0);
    });
  }

  Random random_{7};
  /// Drawing from a table keeps a full-size series affordable.
  std::vector<double> normal_ = [this] {
    std::vector<double> values(UINT16_MAX + 1);
    for (double& value : values) value = random_.Noise(1);
    return values;
  }();
};

}  // namespace fpdcalib::test
