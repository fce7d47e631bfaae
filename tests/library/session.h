#pragma once

#include <filesystem>
#include <fstream>

#include "library/module.h"
#include "support/recording_host.h"

namespace fpdcalib::test {

/// A host with one object of the loaded library.
class Session {
 public:
  /// `folder` and `workDir` spell the same folder, which is emptied first.
  Session(const std::filesystem::path& folder, const wchar_t* workDir,
          const wchar_t* subset = nullptr) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "calib.ini") << kCalibIni;
    host_[HostAttribute::ProductId] = 48;
    host_[HostAttribute::BitDepth] = 16;
    host_[HostAttribute::ModeWord] = ModeWord::Continuous;
    Require(calibration_->Initialize(&host_, kSide, kSide, kSide, kSide, workDir, subset, 0));
  }
  ~Session() { module_.Destroy(calibration_); }

  ICalibration* operator->() const { return calibration_; }

  /// Throws unless a frame comes back flat. Leaves the pool's workers waiting.
  void CalibrateAndCorrect() {
    Prepare(0);
    Require(calibration_->PreparePreOffsetTemplate());
    for (int frame = 0; frame < 4; ++frame) Push(0, ImageType::Dark);
    Require(calibration_->GeneratePreOffsetTemplate());

    Prepare(CorrectOption::TemplateOffset);
    Require(calibration_->PrepareGainTemplate());
    Push(400);
    Require(calibration_->SelectGainFrame(0, 0));
    Require(calibration_->GenerateGainTemplate());

    Prepare(CorrectOption::TemplateOffset | CorrectOption::Gain);
    Push(100);
    const RecordingHost::Received& corrected = host_.received.at(1);
    if (corrected.result != 1 || corrected.pixels != std::vector<uint16_t>(kArea, 100 + 4000 / 4)) {
      throw std::runtime_error("the frame is not flat");
    }
  }

 private:
  static constexpr int kSide = 64;
  static constexpr int kArea = kSide * kSide;

  /// Starts the pool, sets OD_ML up, and has the object write "rec.ini" at its end.
  static constexpr char kCalibIni[] = R"([gain]
Cfg_FixedGainReferenceVal=4100
[parellel]
Cfg_ParellelLanesOfOffsetAndGain=4
Cfg_ParellelLanesOfOffset=4
Cfg_ParellelLanesOfClipping=4
[od-ml]
Cfg_EnableOdml=1
[else]
Cfg_MinIdleTimeBeforeGenTempl=1
)";

  static void Require(ResultCode result) {
    if (result != ResultCode::Ok) throw std::runtime_error("an operation failed");
  }

  void Prepare(uint32_t option) {
    host_[HostAttribute::FrameOption] = option;
    Require(calibration_->PrepareCorrection(option));
  }

  void Push(int dose, ImageType type = ImageType::Light) {
    uint16_t pixels[kArea];
    for (int i = 0; i < kArea; ++i) pixels[i] = 1000 + i / kSide + dose * (8 + i % 16);
    ImageInfo info{};
    info.type = type;
    info.exposureLine = kNoExposureLine;
    info.timeTick = 77;
    calibration_->PushImage(pixels, sizeof pixels, &info);
  }

  Module module_;
  RecordingHost host_;
  ICalibration* calibration_ = module_.Create();
};

/// Keeps a busy session, in the folder "plugin", in a static of another shared library.
extern "C" FPDCALIB_API void StartPluginSession();

}  // namespace fpdcalib::test
