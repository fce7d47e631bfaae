// The engine: the only part of the library that talks to the host, logs, and decides what runs.
// The class is wide, so its source files carry the structure; each group below names its file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/image.h"
#include "config/calib_config.h"
#include "config/templates/common_template_file.h"
#include "correction/calibration_methods.h"
#include "correction/generation/frame_sum.h"
#include "correction/generation/gain_template.h"
#include "defect/find_config.h"
#include "engine/failure.h"
#include "engine/host_link.h"
#include "engine/series/frame_store.h"
#include "engine/time_statistics.h"
#include "fpdcalib/calibration.h"
#include "fpdcalib/correct_option.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace fpdcalib {

enum class CalibrationState { NotInitialised, Ready, Generating, Generated };

enum class GenerationKind { None, PreOffset, Gain, Defect, Grid };

/// Set by PrepareCorrection from the CorrectOption of the same name.
enum class OffsetMode { None, DetectorPre, DetectorPost, Template, Paired };

class CCalibration : public ICalibration {
 public:
  CCalibration();
  ~CCalibration() override;

  ResultCode Initialize(ICalibrationHost* host, int32_t width, int32_t height, int32_t fullWidth,
                        int32_t fullHeight, const wchar_t* workDir, const wchar_t* subset,
                        uint32_t logLevel) override;
  ResultCode SetLogLevel(uint32_t level) override;
  ResultCode SetSize(int32_t fullWidth, int32_t fullHeight, int32_t x, int32_t y, int32_t width,
                     int32_t height) override;
  ResultCode SwitchSubset(const wchar_t* subset) override;
  ResultCode PrepareCorrection(uint32_t correctOption) override;
  void PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) override;
  ResultCode PreparePreOffsetTemplate() override;
  ResultCode GeneratePreOffsetTemplate() override;
  ResultCode RetrievePreOffsetTemplatePath(wchar_t* out) override;
  ResultCode PrepareGainTemplate() override;
  ResultCode SelectGainFrame(int32_t dosePoint, int32_t frame) override;
  ResultCode ClearDosePoint(int32_t dosePoint) override;
  ResultCode GenerateGainTemplate() override;
  ResultCode RetrieveGainTemplatePath(wchar_t* out) override;
  ResultCode PrepareDefectTemplate() override;
  ResultCode LoadTemporaryDefectData(int32_t index, uint16_t* outImage, int32_t outBytes,
                                     ImageInfo* outInfo) override;
  ResultCode SelectDefectFrame(int32_t index) override;
  ResultCode GenerateDefectTemplate() override;
  ResultCode RetrieveDefectTemplatePath(wchar_t* out) override;
  ResultCode RetrieveDefectTemporaryFilePath(wchar_t* out) override;
  ResultCode MergeDefectTemplates(wchar_t* path, uint32_t* outDefectCount) override;
  ResultCode PrepareLagTemplate() override;
  ResultCode SelectLagFrame() override;
  ResultCode GenerateLagTemplate() override;
  ResultCode RetrieveLagTemplatePath(wchar_t* out) override;
  ResultCode PrepareGridTemplate() override;
  ResultCode GenerateGridTemplate() override;
  ResultCode RetrieveGridTemplatePath(wchar_t* out) override;
  void EndGeneration() override;
  void DoNothing() override {}
  ResultCode ApplyDefectCalibration(uint16_t* image, int32_t expLine) override;
  ResultCode UnsupportedOperation() override { return ResultCode::NotSupported; }
  void Abort() override { DoAbort(); }

 protected:
  /// One frame on its way through a push path.
  struct Push {
    void CopyTo(Frame& frame) const { CopyPixels(image, frame.View()); }

    /// The host's pixels and record, as they came.
    ConstFrameView image;
    ImageInfo info;
    /// The record that goes back.
    ImageInfo out;
    /// Where the offset step is to read the light frame, when that is not in the work frame. It
    /// saves a copy.
    ConstFrameView light = {};
    bool stepImages = false;
    bool ghostTest = false;
    bool offsetApplied = false;
    /// The offset step has applied the gain too.
    bool gainApplied = false;
    /// This is the dark frame for which a light frame has been waiting.
    bool pairCompleted = false;
  };

  /// What a push path has done with its frame: kept or dropped it, or left the result in the work
  /// frame for the host.
  enum class PathResult { Kept, Finished };

  using Blocks = std::initializer_list<std::span<const std::byte>>;
  using PreOffsetVariant = PreOffsetNameOptions::Variant;

  // How operations fail. Every step below that answers no ResultCode throws a Failure instead.

  /// Runs `work`. A failure is logged as the alarm `failureText`, with its code, and answered.
  template <class Work>
  ResultCode Guarded(std::wstring_view failureText, Work&& work,
                     ResultCode outOfMemory = ResultCode::InternalError) const {
    const ResultCode result = Attempt(work, outOfMemory);
    return result == ResultCode::Ok ? result : Alarm(failureText, result);
  }
  /// Guarded, for the operations that report a lack of memory as such.
  template <class Work>
  ResultCode GuardedSeriesStep(std::wstring_view failureText, Work&& work) const {
    return Guarded(failureText, work, ResultCode::OutOfResources);
  }
  ResultCode Alarm(std::wstring_view failureText, ResultCode result) const;

  // life_cycle.cpp

  bool IsInitialised() const { return state_ != CalibrationState::NotInitialised; }
  bool SeriesRuns() const { return generationKind_ != GenerationKind::None; }
  void RequireInitialised() const;
  void RequireReady() const;
  /// A series of that kind, which may have been generated already.
  void RequireSeries(GenerationKind kind) const;
  /// A series of that kind that still takes frames.
  void RequireOpenSeries(GenerationKind kind) const;
  void DoAbort() noexcept;
  virtual void ReleasePreOffsetData() { preOffsetAcc_.reset(); }
  virtual void DestoryGenGainData();
  void ReleaseOffsetTemplate();

  // attributes.cpp

  uint32_t GetAttr(Attr id) const { return host_.GetAttr(id); }
  int GetIntAttr(Attr id) const { return static_cast<int>(GetAttr(id)); }
  void SetAttr(Attr id, uint32_t value) const { host_.SetAttr(id, value); }
  int ProductId() const { return GetIntAttr(Attr::ProductId); }
  Acquisition GetAcquisition() const;
  Margins GetDummyRect() const;
  bool HasDebugBits(uint32_t bits) const { return (GetAttr(Attr::DebugWord) & bits) == bits; }
  bool IsDynamic() const { return (GetAttr(Attr::ModeWord) & ModeWord::Dynamic) != 0; }
  bool IsContinuous() const { return GetAttr(Attr::ModeWord) == ModeWord::Continuous; }
  bool IsExpLineMode() const;
  bool InExpLineSubMode(uint32_t subMode) const;
  bool TakesSingleDark() const;
  OffsetType GetOffsetType(bool forPreOffsetSeries = false) const;

  // configuration.cpp

  /// Values of `Cfg_ClippingMethod`.
  static constexpr int kClipRawSaturation = 1;
  static constexpr int kClipAfterOffset = 2;

  virtual void InitAttributes();
  virtual void SetDefaultParameters();
  /// Reads "calib.ini" and "gr.ini" over the defaults. An exception leaves the old configuration.
  virtual ResultCode LoadConfigFiles();
  /// Reads the defect keys alone again. No operation of the interface uses it.
  ResultCode ReloadDefectConfig(bool withChild);
  bool DynamicChildIsStale() const;

  // prepare_correction.cpp

  ResultCode LoadOffsetTemplate(const std::wstring& path = {});
  virtual ResultCode LoadPreOffsetTemplate() { return LoadOffsetTemplate(); }

  // template_paths.cpp

  /// The name to write the template under. Before the first PrepareCorrection it is empty, which no
  /// save accepts.
  std::wstring PreOffsetSavePath(PreOffsetVariant variant = PreOffsetVariant::Selected) const;
  /// "<stem>_<size>_matrix.<extension>" in the subset folder.
  std::wstring MatrixPath(const wchar_t* stem, const wchar_t* extension) const;
  /// The folder `name` in the subset folder, ending in a separator.
  std::wstring SubsetFolder(const wchar_t* name) const;
  ResultCode RetrievePath(const wchar_t* what, wchar_t* out, size_t maxLength,
                          const std::function<std::wstring()>& makePath) const;

  // push/intake.cpp

  /// Nothing for a frame that cannot be taken, which has then gone back to the host.
  std::optional<Push> Admit(uint16_t* image, uint32_t bytes, const ImageInfo* info) const;
  void Refuse(ResultCode reason, uint16_t* image, uint32_t bytes, const ImageInfo* info) const;
  /// Reads the frame's option word and the step-image switch, and logs the push at `level`.
  void BeginPush(Push& push, CLog::Level level) const;
  /// Runs `path` and, unless it has kept the frame, hands the work frame back: as a failed one when
  /// `path` throws.
  template <class Path>
  void RunPath(const Push& push, Path&& path) {
    const bool awaited = lightWaiting_;
    try {
      if (path() == PathResult::Finished) OutputImage(true, frames_.work, push.out);
    } catch (...) {
      FailPush(push, awaited);
    }
  }
  /// For a frame whose push an exception has cut short: keeps it from shifting the pairs that
  /// follow. `awaited` tells that a light frame was waiting when it came.
  void BreakPair(ImageType type, bool awaited) noexcept;
  void OutputImage(bool good, Frame& frame, ImageInfo info) noexcept;
  bool StepImagesAllowed() const;
  void SaveStepImage(ConstFrameView image, const wchar_t* tag, ImageType type) const noexcept;
  /// The work frame, if the push asks for step images.
  void SaveStepImage(const Push& push, const wchar_t* tag) const;

  // push/steps.cpp. Each logs its own failure; none decides whether it runs.

  uint16_t FullScale() const { return fpdcalib::FullScale(bitDepth_); }
  int32_t ClippingValue() const;
  /// Logs that the step `name` cannot run.
  ResultCode FailStep(const wchar_t* name) const;
  ResultCode DoOffsetCalibration(FrameView image, ConstFrameView raw, ConstFrameView dark,
                                 bool withGain);
  ResultCode DoDefectCalibration(FrameView image, const DefectRequest& request);
  /// The pixels of the template and the rows that the last frame's exposure disturbed.
  DefectRequest PlainDefectRequest() const { return {exposure_.line, exposure_.status}; }
  /// Here the ghost correction; the class that the factory makes has another step in its place.
  virtual ResultCode ApplyTavikCalibration(FrameView image);

  // push/path_pieces.cpp: what the paths are made of, in the order in which it runs.

  /// Raises an alarm when the host has chosen `mode`, which does not suit the path.
  void ExpectOtherOffsetModeThan(OffsetMode mode) const;
  void TakeLightFrame(Push& push);
  void KeepDefectSeriesFrame(const Push& push);
  void KeepRawCopy(const Push& push);
  void KeepDarkFrame(const Push& push);
  /// Where the dark frame comes first: keeps that, takes a light frame, and drops any other. True
  /// for a light frame.
  bool TakeLightAfterDark(Push& push);
  /// For a light frame whose dark is still to come. False when it is to go back early as well.
  bool WaitsForDark(bool alwaysWait = false) const;
  /// An empty `dark` stands for the pre-offset template.
  void SubtractOffset(Push& push, ConstFrameView dark, uint32_t doneFlag, bool mayFuseGain = true);
  void SubtractPrecedingDark(Push& push);
  void SaveOffsetStepImage(const Push& push) const;
  /// True in a gain or defect series, whose frames go back after the offset step.
  bool FeedsSeries() const;
  PathResult FinishSeriesFrame(bool hasDisturbedRows = false);
  /// False when there was no gain step: the gain is applied already, or has no template.
  bool ApplyGainStep(Push& push);
  /// Pixels that were saturated in the raw frame, then the defects.
  void RepairPixels(Push& push);
  /// Grid, OD_ML and clipping.
  PathResult FinishFrame(Push& push);

  // series/progress.cpp

  struct FramesNeeded {
    int64_t preOffset, gain, defect, lagPairs;
  };
  virtual void ResetGenerationProgress();
  void AnnounceFramesNeeded(const FramesNeeded& needed) const;
  void SetCount(Attr id, int64_t count) const;
  int64_t GainFrameCount() const;
  /// The files of a defect series.
  int64_t DefectFrameCount() const;

  // series/template_files.cpp

  /// Records the product and the acquisition settings in the header.
  void DescribeTemplate(CFpdFileBase& file) const;
  static void SaveTemplate(CFpdFileBase& file, const std::wstring& path);

  // series/pre_offset.cpp

  virtual void AllocPreOffsetBuffers();
  /// Copies the pushed frame into the work frame, through OD_ML if that is configured.
  void TakePreOffsetFrame(const Push& push);
  /// Adds the work frame to the accumulator and reports the progress.
  void AppendPreOffsetFrame();
  int PreOffsetCount() const { return preOffsetAcc_ ? preOffsetAcc_->count : 0; }
  PathResult KeepPreOffsetFrame() const;
  virtual void WritePreOffsetTemplate() const;
  ResultCode SavePreOffsetTemplate(Blocks blocks,
                                   PreOffsetVariant variant = PreOffsetVariant::Selected) const;

  // series/gain.cpp

  void FilterGainFrame(FrameView frame);
  /// Keeps the work frame in "gainframes". A failure is only logged.
  void SaveGainFrame(const std::wstring& fileName) const;
  /// With `singleFrame`, from the first frame of the first dose point alone.
  virtual void GenerateGainMap(bool singleFrame);
  /// Gain frames are saved within SelectGainFrame, so there is never anything to wait for.
  static bool WaitGainFileSaved() { return true; }

  // series/defect_frames.cpp, series/defect_template.cpp

  virtual void GenerateDefectMap() { GenerateDefectMapWith({}); }
  /// `darkOverride`, unless empty, takes the place of the stored dark frames.
  void GenerateDefectMapWith(ConstFrameView darkOverride);
  /// InvalidArgument when either is null. No operation of the interface uses it.
  static ResultCode CheckTwoPointers(const void* a, const void* b);

  // benchmark_threads.cpp

  struct ThreadTimes {
    uint32_t singleThreadMs;
    uint32_t fourThreadsMs;
  };
  /// Times a block-median search with and without workers. No operation of the interface uses it.
  static ThreadTimes BenchmarkThreads();

  // For the life of the object.
  CLog log_;
  CHostLink host_{log_};
  CalibConfig config_;
  DefectFindConfig defectFind_;
  CTimeStatistics times_{config_, log_};
  /// From the first SetSize on; never null in an initialised object.
  std::unique_ptr<CCalibrationMethods> methods_;
  CalibrationState state_ = CalibrationState::NotInitialised;

  // From Initialize and SwitchSubset. Folders end in a separator.
  struct Folders {
    std::wstring work;
    std::wstring subsetName;
    std::wstring subset;
    std::wstring recIni;
  } folders_;
  int bitDepth_ = 14;
  bool sizelessNames_ = false;

  // From SetSize.
  Size size_;
  struct Frames {
    /// The frame being corrected, which goes back to the host.
    Frame work;
    Frame light;
    Frame dark;
    /// The ghost dark frame; for the dark-drift correction, the second dark frame.
    Frame ghost;
    /// The raw light frame, for clipping its saturated pixels; empty until that is configured.
    Frame clipCopy;
  } frames_;

  // From PrepareCorrection.
  OffsetMode offsetMode_ = OffsetMode::None;
  bool forceDefect_ = false;
  bool gridModuleReady_ = false;

  // From frame to frame.
  /// A light frame waits for its dark partner.
  bool lightWaiting_ = false;
  /// The last light frame was not kept, so `frames_.light` shows an earlier exposure.
  bool lightLost_ = false;
  /// Of the last pushed frame; -1 for none.
  struct Exposure {
    int line = -1;
    int status = -1;
  } exposure_;
  CStopwatch pushStart_;

  // The running series.
  GenerationKind generationKind_ = GenerationKind::None;
  struct PreOffsetAccumulator {
    FrameSum sums;
    uint16_t count = 0;
  };
  std::optional<PreOffsetAccumulator> preOffsetAcc_;
  struct GainGenData {
    CFrameStore lights;
    /// Only where the dark frame comes first.
    std::optional<CFrameStore> darks;
  };
  std::optional<GainGenData> gainGen_;

 private:
  // life_cycle.cpp
  void OpenWorkFolder(const std::wstring& workDir, uint32_t logLevel);
  void ReadLastImageTime();
  void AllocFrameBuffers();
  void FreeFrameBuffers() { frames_ = {}; }
  void RequireFreeSpace(int32_t megabytes) const;
  void BeginSeries(GenerationKind kind);
  void ReturnToReady() noexcept;
  void ReleaseGenerationData();
  void ReleaseDefectGenData() { selectedDefectFrames_.clear(); }
  void ReleaseTemplates();
  void ReleaseGainTemplate();
  void ReleaseDefectTemplate();
  void ReleaseGridModule();

  // attributes.cpp
  bool IsGosPanel() const;
  bool UseSizelessTemplateNames() const;
  bool UsesPairedDefectFrames() const;
  bool IsDualFrameProduct() const;
  bool IsIdleTimeTooShort() const;
  DroppedLines GetTileSeamColumns() const;
  bool RecordLastImageTime() const noexcept;

  // configuration.cpp
  static constexpr DetectorTraits kUnknownDetector{.panelKind = -1};
  /// Also forgets what was measured or set up under the old configuration.
  void SetConfigDefaults(const DetectorTraits& detector);
  ResultCode ReadConfigFiles();
  void MapConfigIntoFrame();
  bool ClipsRawSaturation() const { return config_.Cfg_ClippingMethod == kClipRawSaturation; }

  // prepare_correction.cpp
  struct LoadedByCall;
  void SelectTemplates(uint32_t option);
  void PrepareOdMl();
  void LoadTemplates(uint32_t option, LoadedByCall& loaded);
  void LoadDefaultPreOffsetTemplate();
  ResultCode LoadGainTemplate();
  ResultCode LoadDefectTemplate();
  void InitGridModule();
  void ReleaseUnwantedTemplates(uint32_t option);

  // template_paths.cpp
  std::wstring GainSavePath() const;
  std::wstring DefectSavePath() const;
  std::wstring GridTemplatePath() const { return folders_.subset + L"grid"; }
  void RequireSelection() const;
  static void HandOutPath(const std::wstring& path, wchar_t* out, size_t maxLength);
  /// The path in a host's buffer of kPathCapacity characters, which must hold its terminator.
  static std::wstring TakePath(const wchar_t* in);

  // push/intake.cpp
  /// Nothing for a frame that takes one of the push paths.
  std::optional<PathResult> PushSpecialFrame(const Push& push);
  PathResult RouteFrame(Push& push);
  /// To be called while an exception is being handled.
  void FailPush(const Push& push, bool awaited) noexcept;
  void FinishWorkFrame(ImageType type);
  void CompleteInfo(ConstFrameView image, ImageInfo& info);
  void FillMeans(ConstFrameView image, ImageInfo& info) const;

  // push/steps.cpp
  Levels CurrentLevels() const { return Levels(bitDepth_, config_.Cfg_Base); }
  template <class Step>
  ResultCode RunStep(const wchar_t* name, Stage stage, Step&& step);
  ResultCode DoGainCalibration(FrameView image);
  void DoClippingCalibration(FrameView image, int explicitValue);
  const GhostCoefficients& SelectGhostCoefficients() const;
  void ApplyOdMl(FrameView image, bool finish);
  /// ApplyOdMl, between the log lines "OD_ML <purpose>." and "~OD_ML <purpose>.".
  void ApplyOdMlFor(const wchar_t* purpose, std::initializer_list<FrameView> images);
  void SuppressGridLines(FrameView image);
  void WarnOfForeignGeometry(bool& warned, const wchar_t* filter) const;

  // push/path_pieces.cpp
  bool FrameAsksForDefects() const;
  bool SuppressesGrid(const Push& push) const;
  void ClipRawSaturation(const Push& push);
  void ApplyDefectStep(Push& push);
  /// A repair that the frame can do without, unless it was left half done for lack of memory.
  void TryDefectCalibration();
  void Restore(const Push& push);
  void ApplyClippingStep(const Push& push);

  // push/engine_paths.cpp
  void PushGhostDarkFrame(const Push& push);
  PathResult PushImageDefault(Push& push);
  PathResult PushImageLightFirst(Push& push) { return PushImageDefault(push); }
  PathResult PushImageDarkFirst(Push& push);
  /// False when the frame has to wait for its partner.
  bool SubtractPairedOffset(Push& push);
  void NoteLightFrameTime(const Push& push);
  void TrackExposure(const Push& push);
  int64_t FramesSinceGhostDark() const;
  bool GhostCorrectionIsPossible() const;
  bool GhostCorrectionIsDue(const Push& push) const;
  void CorrectGhost(const Push& push);
  void DumpGhostTestFrame(const wchar_t* kind, ConstFrameView frame) const noexcept;
  void DumpGhostTestLight(const Push& push, bool withDark) const noexcept;

  // series/progress.cpp
  /// The indices of a defect series: one or two for each file.
  int64_t DefectSelectionCount() const;
  void UpdateGainProgress() const;
  void UpdateDefectProgress() const;

  // series/template_files.cpp
  void DescribeReadout(CFpdFileBase& file) const;
  uint16_t FramesEncodedFlag() const { return HasDebugBits(DebugWord::RawAccess) ? 0 : 1; }
  CCommonTemplateFile MakeFramesFile(std::wstring_view typeName, Blocks frames) const;

  // series/pre_offset.cpp
  PathResult PushPreOffsetFrame(const Push& push);
  void AccumulatePreOffsetFrame(ConstFrameView frame);

  // series/gain.cpp
  CFrameStore MakeGainFrameStore() const;
  void CreateGenGainData();
  void StoreGainFrame(int32_t dosePoint, int32_t frame);
  void GeneratePreOffsetFromDarks() const;
  GainFrames RequireGainFrames(bool singleFrame) const;

  // series/defect_frames.cpp
  /// Free space that every selection and generation of a defect series needs.
  static constexpr int kDefectWorkingSpaceMB = 100;
  void CheckTooHighPixels(ConstFrameView image) const;
  CCommonTemplateFile MakeDefectPair();
  /// The stored pair with the member `index` replaced, or a new one.
  CCommonTemplateFile CompleteDefectPair(int32_t index);
  std::wstring DefectFramesPath(int32_t pair) const;
  bool LoadDefectPair(int32_t pair, CCommonTemplateFile& file) const;
  void ClearDefectDosePoint(int32_t dosePoint);

  // series/defect_template.cpp
  void SetupDefectFinder(DefectFindConfig& run, MapView pixelMap) const;
  void BuildGridParts(DefectFindConfig& run) const;
  void RunDefectFinder(DefectFindConfig& run) const;
  void WriteDefectTemplate(MapView pixelMap) const;
  /// False when there is no template to back up.
  bool BackUpDefectTemplate(const std::wstring& path) const;
  void GenerateGainByDefect(const DefectFindConfig& run) const;

  /// A "calib.ini" has been loaded since Initialize.
  bool configLoaded_ = false;
  uint32_t lastImageTick_ = 0;

  struct GeometryWarnings {
    bool odMl = false;
    bool grid = false;
  } geometryWarnings_;

  /// What the ghost correction remembers of earlier frames.
  struct GhostHistory {
    uint32_t prevLightTick = 0;
    /// Seconds since the previous light frame; for the product that judges its exposures, frames.
    double currentGhostInterval = 0;
    int64_t framesSinceExposure = 0;
    bool hadExposure = false;
  } ghost_;

  /// The indices that SelectDefectFrame has been given in this series.
  std::set<int64_t> selectedDefectFrames_;
};

}  // namespace fpdcalib
