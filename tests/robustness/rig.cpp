/*
 * Plays the host and the detector for one panel. The stage methods reach the object mostly through
 * Call, which turns a result other than Ok into a Refusal. Expose pushes the frames; ReceiveImage
 * keeps the good pixels and notes a failure, RequestFrame notes a request, and Expose reads both
 * notes to choose what follows and whether to throw. Pixels depend only on panel size, dose, age
 * and exposure line, so a repeated stage can be compared with an earlier run.
 */
#include "robustness/rig.h"

#include <array>
#include <filesystem>

#include "platform/file.h"
#include "platform/format.h"
#include "support/frames.h"
#include "support/memory_disk.h"

namespace fpdcalib::test {
namespace {

using enum ImageType;

[[maybe_unused]] const bool kInMemory = (PreferMemoryDisk(), true);

constexpr char kCalibIni[] = R"(
[offset]
Cfg_GenPreOffsetTmplMinSpaceMB=0
Cfg_PreOffsetTotalFrames=2
[gain]
Cfg_GenGainTmplMinSpaceMB=0
Cfg_MaxGainFramesInPoint=2
[defect]
Cfg_GenDefectTmplMinSpaceMB=0
Cfg_EnableSaveMergedAnyway=1
Cfg_DoseCount=1
Cfg_FramesOfHighestDose=2
Cfg_StdHardCut1Min=500
Cfg_StdHardCut1Min2=500
Cfg_MaxBadPointsInLinePercent=50
Cfg_ClusterDftWndRadius=1
Cfg_ClusterDftRangeRadius=4
[od-ml]
Cfg_OdmlPF_1=4
Cfg_OdmlPF_2=4
Cfg_OdmlPF_3=4
Cfg_OdmlWB=2
Cfg_OdmlWC=2
Cfg_OdmlWPB=2
Cfg_OdmlWPC=2
Cfg_OdmlWPD=2
)";

constexpr char kGrIni[] = R"(
[std]
Cfg_GrBranch=%d
Cfg_GrLineRange=32
Cfg_GrScratchLine=4
Cfg_GrMarginZone=2
)";

/// What a host may throw is anything.
void ThrowIfFaulty() {
  // An int slips past a handler for std::exception, so only a handler for int or a catch-all stops
  // it.
  if (Fault::Fails(Event::HostCall)) throw 42;
}

}  // namespace

Rig::Rig(const Panel& panel) : panel_(panel), detector_(panel.productId, panel.size) {
  // The panel's attributes go in first, since emplace leaves a key that is already there. The
  // DebugWord 0 of kContinuousPanel therefore stays.
  detector_.host.attributes.insert(panel.attributes.begin(), panel.attributes.end());
  // Scrambled frames take a hundred writes each, so they are left to the panels that ask.
  detector_.host.attributes.emplace(Attr::DebugWord, DebugWord::RawAccess);
  detector_.host[Attr::GateBandHeight] = 8;
  // The shared text ends in a line break, so the panel's first section heading starts a line of
  // its own.
  detector_.folder.Write(L"calib.ini", kCalibIni + panel.calibIni);
  detector_.folder.Write(L"gr.ini", FormatString(kGrIni, panel.gridMode));
}

void Rig::Destroy() {
  const InLibrary inside;
  detector_.calibration.reset();
}

void Rig::Initialize() {
  if (!detector_.calibration) detector_.calibration.reset((InLibrary(), CreateFpdCalibrationObj()));
  if (!detector_.calibration) throw Refusal(ResultCode::OutOfResources);
  Abort();
  const auto [width, height] = panel_.size;
  Call(&ICalibration::Initialize, static_cast<ICalibrationHost*>(this), width, height, width,
       height, workDir_.c_str(), L"", logLevel);
}

void Rig::ReadConfigurationAgain() {
  const auto [width, height] = panel_.size;
  Abort();
  Call(&ICalibration::SetSize, width, height, 0, 0, width, height);
  Call(&ICalibration::SwitchSubset, L"Default");
}

void Rig::Abort() {
  const InLibrary inside;
  detector_->Abort();
}

void Rig::PrepareCorrection(uint32_t option) {
  detector_.host[Attr::FrameOption] = option;
  Call(&ICalibration::PrepareCorrection, option);
}

void Rig::CollectDarks() {
  PrepareCorrection(0);
  Call(&ICalibration::PreparePreOffsetTemplate);
  for (uint32_t left = detector_.host[Attr::PreOffsetFramesNeeded]; left > 0; --left) Expose(0);
}

void Rig::CollectFlatFields() {
  PrepareCorrection(panel_.offsetOption);
  Call(&ICalibration::PrepareGainTemplate);
  Call(&ICalibration::ClearDosePoint, 0);
  const bool lag = detector_.host[Attr::ExpLineSubMode] == ExpLineSubMode::Lag;
  for (int index = 0; index < (lag ? kLagFrameCount : 2); ++index) {
    // The dose grows by one per frame to give other noise. For a lag template the line also moves
    // down, from row kLagEdgeRows to kLagEdgeRows above the bottom of kLagPanel.
    Expose(8000 + index, lag ? kLagEdgeRows + index * (kLagLineSpacing + 1) : 4);
    Call(&ICalibration::SelectGainFrame, 0, index);
  }
}

void Rig::CollectDefectFrames() {
  PrepareCorrection(panel_.offsetOption);
  Call(&ICalibration::PrepareDefectTemplate);
  for (int index = 0; index < 2; ++index) {
    Expose(6000 + index);
    Call(&ICalibration::SelectDefectFrame, index);
  }
  Frame stored(panel_.size);
  ImageInfo info{};
  Call(&ICalibration::LoadTemporaryDefectData, 1, stored.Data(),
       static_cast<int32_t>(stored.Bytes().size()), &info);
  frames.emplace_back(stored.Pixels().begin(), stored.Pixels().end());
}

void Rig::MakeGridTemplate() {
  PrepareCorrection(panel_.offsetOption);
  Call(&ICalibration::PrepareGridTemplate);
  // Dose 3000 is the one for which Shoot draws grid lines, so this image has to fall between the
  // two grid calls.
  TakeImage();
  Call(&ICalibration::GenerateGridTemplate);
  const InLibrary inside;
  detector_->EndGeneration();
}

void Rig::Calibrate() {
  CollectDarks();
  GeneratePreOffset();
  CollectFlatFields();
  GenerateGain();
  CollectDefectFrames();
  GenerateDefects();
  MakeGridTemplate();
}

void Rig::Prepare() {
  using namespace CorrectOption;
  PrepareCorrection(panel_.offsetOption | Gain | Defect | DefectAndGrid);
}

void Rig::PrepareAndTakeImage() {
  Prepare();
  TakeImage();
}

void Rig::TakeOtherImage() {
  Prepare();
  Expose(2000);
}

void Rig::Restart() {
  Destroy();
  Initialize();
  Prepare();
}

void Rig::UseTheRest() {
  using I = ICalibration;
  Call(&I::SetLogLevel, logLevel);
  PrepareCorrection(0);
  Frame frame = Shoot(3000);
  Call(&I::ApplyDefectCalibration, frame.Data(), -1);
  frames.emplace_back(frame.Pixels().begin(), frame.Pixels().end());

  std::array<wchar_t, kPathCapacity> path{};
  // Every call gets the same buffer, so MergeDefectTemplates below receives it as the last one,
  // RetrieveDefectTemplatePath, left it. That entry has to stay last.
  for (const auto retrieve :
       {&I::RetrievePreOffsetTemplatePath, &I::RetrieveGainTemplatePath,
        &I::RetrieveLagTemplatePath, &I::RetrieveGridTemplatePath,
        &I::RetrieveDefectTemporaryFilePath, &I::RetrieveDefectTemplatePath}) {
    Call(retrieve, path.data());
  }
  uint32_t defectCount = 0;
  Call(&I::MergeDefectTemplates, path.data(), &defectCount);
}

Frame Rig::Shoot(int dose, int exposureLine) const {
  // The same dose and age give the same noise, on which all comparisons rest. Dose 8000 at age 1
  // gives the seed 8011.
  std::minstd_rand random(dose + 10 * age + 1);
  return MakeImage(panel_.size, [&](int y, int x) {
    const bool dead = (y == 5 && x == 7 + age) || (y / 3 == 3 && x / 3 == 4);
    // Rows above the exposure line lose a fiftieth of the dose. At dose 3000 and age 1 they lie
    // between 3990 and 4010 and the others between 4050 and 4070, before the shadow is taken off.
    const int lag = y < exposureLine && exposureLine != kNoExposureLine ? dose / 50 : 0;
    const int level = 1000 + 50 * age + static_cast<int>(random() % 21) + dose - lag;
    // Grid lines and a faint line defect, which only the image shows.
    const int shadow = dose == 3000 ? x % 3 * 100 + (y == 3 ? 60 : 0) : 0;
    return dead && dose > 0 ? 0 : level - shadow;
  });
}

void Rig::Expose(int dose, int exposureLine) {
  frameFailed_ = frameRequested_ = false;
  for (const ImageType type : panel_.exposure) {
    // The dark frame that follows a light frame comes whatever has become of that.
    const bool follows = type == ExposureLine && (frameRequested_ || !panel_.darkOnRequest);
    // After a failure only a frame of type ExposureLine still goes out. On kIntervalPanel it also
    // needs a request made during this exposure; on kTripleDarkPanel it is pushed in any case.
    if (frameFailed_ && !follows) break;
    Frame frame = Shoot(type == Light ? dose : 0, exposureLine);
    ImageInfo info = Detector::Info(type, static_cast<uint16_t>(exposureLine));
    const InLibrary inside;
    detector_->PushImage(frame.Data(), static_cast<uint32_t>(frame.Bytes().size()), &info);
  }
  if (frameFailed_) throw Refusal(ResultCode::Failed);
}

Files Rig::ReadFiles() const {
  namespace fs = std::filesystem;
  constexpr size_t kStampStart = 2;
  constexpr size_t kStampLength = 32;
  const fs::path root = ToStdPath(workDir_);
  Files files;
  if (!fs::exists(root / "Correct")) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "Correct")) {
    if (!entry.is_regular_file()) continue;
    const std::wstring name = entry.path().wstring().substr(workDir_.size());
    std::string& bytes = files[name];
    bytes = ReadWholeFile(entry.path().wstring()).value();
    // Zeroes bytes 2 to 33, or files of two runs could differ by their stamps alone. RestoreFiles
    // writes back what was read here, so a file it rewrites has zeros there too.
    if (bytes.starts_with("II")) bytes.replace(kStampStart, kStampLength, kStampLength, '\0');
  }
  return files;
}

void Rig::RemoveStoredFrames() const {
  for (const wchar_t* folder : {L"gainframes", L"dftframes"}) {
    std::filesystem::remove_all(ToStdPath(detector_.folder.Path(Detector::InSubset(folder))));
  }
}

void Rig::RestoreFiles(const Files& files) const {
  for (const auto& [name, bytes] : ReadFiles()) {
    if (!files.contains(name)) {
      RemoveFile(detector_.folder.Path(name));
    } else if (files.at(name) != bytes) {
      detector_.folder.Write(name, files.at(name));
    }
  }
}

std::string Rig::TakeLog() {
  std::string lines = detector_.Log();
  detector_.folder.Write(L"calibration.log", {});
  return lines;
}

void Rig::ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, ImageInfo* /*info*/,
                       uint8_t /*flag*/) {
  // Stays set until the next exposure, so a later good frame cannot hide an earlier failure.
  frameFailed_ |= result != 1;
  // The copy is the host's own work, so it is made under a guard that ends before the throw. A
  // good frame counts even if the host then throws.
  if (const InLibrary outside(false); result == 1) frames.emplace_back(image, image + bytes / 2);
  ThrowIfFaulty();
}

void Rig::GetAttribute(HostAttribute id, AttributeRecord* record) {
  ThrowIfFaulty();
  detector_.host.GetAttribute(id, record);
}

void Rig::RequestFrame(uint32_t /*value*/, RequestKind /*kind*/) {
  // Noted before the throw, so Expose still sees a request whose call failed.
  frameRequested_ = true;
  ThrowIfFaulty();
}

void Rig::SetAttribute(HostAttribute id, AttributeRecord* record) {
  ThrowIfFaulty();
  const InLibrary outside(false);
  detector_.host[id] = record->value;
}

}  // namespace fpdcalib::test
