// Calibrates a simulated panel, corrects exposures of a phantom, and checks the results.
//
// Usage: fpdcalib_demo [output folder]
#include <chrono>
#include <cstdio>
#include <fstream>

#include "calib_ini.h"
#include "host.h"
#include "picture.h"

namespace demo {
namespace {

using namespace fpdcalib;
namespace fs = std::filesystem;

// Flat fields and phantom share this dose. With a gain of up to about 1.16 and a dark level of
// about 2400, a good pixel reads roughly 25500, well inside 16 bits.
constexpr double kDose = 20000;
constexpr uint32_t kAllTemplates =
    CorrectOption::TemplateOffset | CorrectOption::Gain | CorrectOption::Defect;

/// No stage may leave a larger error. The panel's noise alone is about 0.12 %.
constexpr double kErrorBoundPercent = 0.3;

// Each stage builds on what the earlier ones left behind: templates in the work folder, the
// options chosen last in `host_`, and the state of `panel_`. The stages are therefore not
// independent tests and cannot be reordered freely.
class Demo {
 public:
  // The temporary stream closes at the end of its statement, so the configuration is on disk
  // before Initialize reads it. Opening it also truncates, which drops the section that
  // RemoveUnknownLine appended in an earlier run.
  explicit Demo(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "calib.ini") << kCalibIni;
    host_.Initialize(folder_);
  }

  /// False when a result misses its bound.
  bool Run() {
    // The gain series is taken with the offset template switched on, so the dark series comes
    // first. The last stage has to stay last, because it changes both the panel and the
    // configuration for good.
    RunStage("pre-offset series", &Demo::MakePreOffsetTemplate);
    RunStage("gain series", &Demo::MakeGainTemplate);
    RunStage("defect series", &Demo::MakeDefectTemplate);
    RunStage("exposure", &Demo::CorrectExposure);
    RunStage("grid lines", &Demo::RemoveGridLines);
    RunStage("unknown line", &Demo::RemoveUnknownLine);
    return passed_;
  }

 private:
  // The stage prints its own result between the name and the time. If it throws, the line stays
  // unfinished, which is why the message in main begins with a line break.
  void RunStage(const char* name, void (Demo::*stage)()) {
    std::printf("%-18s ", name);
    const auto start = std::chrono::steady_clock::now();
    (this->*stage)();
    const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
    std::printf("  (%.2f s)\n", time.count());
  }

  void MakePreOffsetTemplate() {
    host_.Prepare(0);
    Check(host_->PreparePreOffsetTemplate());
    // The count reaches the host through SetAttribute. Read before the series is prepared, it
    // would be 0 and the loop would push nothing.
    const int frames = host_.Attribute(HostAttribute::PreOffsetFramesNeeded);
    for (int i = 0; i < frames; ++i) host_.Push(panel_.Expose(FlatField(0)), ImageType::Dark);
    Check(host_->GeneratePreOffsetTemplate());
    host_->EndGeneration();
    std::printf("%d dark frames", frames);
  }

  void MakeGainTemplate() {
    host_.Prepare(CorrectOption::TemplateOffset);
    Check(host_->PrepareGainTemplate());
    const int frames = host_.Attribute(HostAttribute::GainFramesNeeded);
    for (int i = 0; i < frames; ++i) {
      host_.Push(panel_.Expose(FlatField(kDose)));
      // All frames go to dose point 0; `i` is the frame's place within that point.
      Check(host_->SelectGainFrame(0, i));
    }
    Check(host_->GenerateGainTemplate());
    std::printf("%d flat fields", frames);
  }

  // There is no Prepare here, so the frame option is still the TemplateOffset that the gain series
  // chose.
  void MakeDefectTemplate() {
    Check(host_->PrepareDefectTemplate());
    const int frames = host_.Attribute(HostAttribute::DefectFramesNeeded);
    // The doses are 5000, 10000 and 15000 for the first three frames, and 20000 from the fourth
    // on.
    for (int i = 0; i < frames; ++i) {
      // One frame at each of three rising doses, all the others at the fourth.
      host_.Push(panel_.Expose(FlatField(kDose * std::min(i + 1, 4) / 4)));
      Check(host_->SelectDefectFrame(i));
    }
    Check(host_->GenerateDefectTemplate());

    const std::string map = ReadDefectMap();
    int found = 0;
    int missed = 0;
    int falselyMarked = 0;
    for (size_t i = 0; i < kPixelCount; ++i) {
      found += map[i] != 0 && panel_.IsBad(i);
      missed += map[i] == 0 && panel_.IsBad(i);
      falselyMarked += map[i] != 0 && !panel_.IsBad(i);
    }
    std::printf("%d flat fields: %d bad pixels found, %d missed, %d falsely marked", frames, found,
                missed, falselyMarked);
    // A missed pixel fails the run at once. The allowance for false marks is an integer quotient:
    // the panel has at most 2356 bad pixels, which allows 23, while fewer than 100 found would
    // allow none.
    passed_ &= missed == 0 && falselyMarked <= found / 100;
  }

  /// The first block of the template file; docs/file-formats.md has the layout.
  std::string ReadDefectMap() {
    constexpr int kFirstPayload = 1024 + 16;
    wchar_t path[kPathCapacity];
    Check(host_->RetrieveDefectTemplatePath(path));
    // Zero means unmarked, so if the file cannot be read, every bad pixel counts as missed and the
    // stage fails.
    std::string map(kPixelCount, '\0');
    std::ifstream(FromLibraryPath(path), std::ios::binary)
        .seekg(kFirstPayload)
        .read(map.data(), kPixelCount);
    return map;
  }

  void CorrectExposure() {
    host_.Prepare(kAllTemplates);
    const Pixels raw = panel_.Expose(phantom_);
    // The library may keep a frame and return none; value() then throws, and main reports it.
    Compare(raw, host_.Push(raw).value(), "raw.png", "corrected.png");
  }

  void RemoveGridLines() {
    const Pixels raw = panel_.Expose(BehindGrid(phantom_));
    // Corrected with the options of the preceding stage, which leave the grid lines in. The same
    // raw frame is corrected again below, so the two results differ only by the grid correction.
    const Pixels before = host_.Push(raw).value();

    Check(host_->PrepareGridTemplate());
    host_.Push(panel_.Expose(BehindGrid(FlatField(kDose))));
    Check(host_->GenerateGridTemplate());
    host_->EndGeneration();
    host_.Prepare(kAllTemplates | CorrectOption::DefectAndGrid);
    Compare(before, host_.Push(raw).value(), "grid-before.png", "grid-after.png");
  }

  void RemoveUnknownLine() {
    constexpr int kRow = 560;
    // The templates were made before this disturbance, so they do not contain it. 300 counts are
    // 1.5 % of the full dose.
    panel_.DisturbRow(kRow, 300);
    const Pixels raw = panel_.Expose(phantom_);
    host_.Prepare(kAllTemplates);
    const Pixels before = host_.Push(raw).value();

    // The new key takes effect only when the configuration is read again, hence the second
    // Initialize and Prepare.
    std::ofstream(folder_ / "calib.ini", std::ios::app) << "[od-ml]\nCfg_EnableOdml=1\n";
    host_.Initialize(folder_);
    host_.Prepare(kAllTemplates);
    std::printf("in its row, ");
    // Only the disturbed row is measured. Over all 1024 rows an error of 1.5 % in one row would
    // shrink by a factor of 32 to about 0.05 % and pass unnoticed.
    Compare(before, host_.Push(raw).value(), "line-before.png", "line-after.png", kRow, kRow);
  }

  void Compare(const Pixels& before, const Pixels& after, const char* beforeName,
               const char* afterName, int firstRow = 0, int lastRow = kHeight - 1) {
    const double error = ErrorPercent(after, phantom_, firstRow, lastRow);
    std::printf("error %.2f %% before, %.2f %% after",
                ErrorPercent(before, phantom_, firstRow, lastRow), error);
    // Only the corrected frame is bounded, and a failure is never cleared by a later stage.
    passed_ &= error <= kErrorBoundPercent;
    WritePicture(before, folder_ / beforeName);
    WritePicture(after, folder_ / afterName);
  }

  fs::path folder_;
  Host host_;
  Panel panel_;
  Scene phantom_ = Phantom(kDose);
  bool passed_ = true;
};

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  try {
    const char* folder = argc > 1 ? argv[1] : "demo-output";
    // Built inside the try block, so that errors from the constructor are reported as well.
    const bool passed = demo::Demo(folder).Run();
    std::printf("%s the bound of %.1f %%. Pictures, templates and the log are in %s\n",
                passed ? "Within" : "FAILED: a defect was misjudged or an error is above",
                demo::kErrorBoundPercent, folder);
    return passed ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "\nFAILED: %s\n", error.what());
    return 1;
  }
}
