// The class that the factory makes: the engine, plus the push paths by offset type, the interval
// pre-offset series, previews and the exposure-line mode. Under ModeWord::Continuous it leaves
// frames and series to its base class.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "correction/exposure_line/lag_correction.h"
#include "correction/generation/lag_template.h"
#include "engine/calibration.h"

namespace fpdcalib {

class CKivoCalibration : public CCalibration {
 public:
  ~CKivoCalibration() override;

  ResultCode Initialize(ICalibrationHost* host, int32_t width, int32_t height, int32_t fullWidth,
                        int32_t fullHeight, const wchar_t* workDir, const wchar_t* subset,
                        uint32_t logLevel) override;
  ResultCode SetSize(int32_t fullWidth, int32_t fullHeight, int32_t x, int32_t y, int32_t width,
                     int32_t height) override;
  ResultCode PrepareCorrection(uint32_t correctOption) override;
  void PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) override;
  ResultCode PrepareGainTemplate() override;
  ResultCode SelectGainFrame(int32_t dosePoint, int32_t frame) override;
  ResultCode RetrieveLagTemplatePath(wchar_t* out) override;

 protected:
  // life_cycle.cpp
  void ReleasePreOffsetData() override;
  void DestoryGenGainData() override;

  // configuration.cpp
  void InitAttributes() override;
  void SetDefaultParameters() override;
  ResultCode LoadConfigFiles() override;

  // prepare_correction.cpp
  ResultCode LoadPreOffsetTemplate() override;

  // push/exposure_line_steps.cpp
  /// The dark-drift correction.
  ResultCode ApplyTavikCalibration(FrameView image) override;
  ResultCode ApplyLagCalibration(FrameView image, int expLine);
  /// `dark`, unless empty, takes the place of the pre-offset template. No push path uses it.
  ResultCode ApplyMicrophonyCalibration(FrameView image, ConstFrameView dark, int refRow);

  // series/progress.cpp
  void ResetGenerationProgress() override;

  // series/requested_pre_offset.cpp
  void AllocPreOffsetBuffers() override;
  void WritePreOffsetTemplate() const override;

  // series/lag.cpp
  void GenerateGainMap(bool singleFrame) override;
  /// Also leaves a flat field, composed of the same frames, as the first of the first dose point.
  void GenerateLagMap();
  /// Fills `coefficients` with row `row` of a table that has as many in each row.
  ResultCode LoadLagCoefficients(std::span<double> coefficients, uint32_t row) const;

  // series/defect_template.cpp
  void GenerateDefectMap() override;

 private:
  /// Which frames the pre-offset series waits for.
  enum class AcqState { Idle, Intervals, FirstExpLine, SecondExpLine, Complete };

  /// The idle times of one cycle of dark frames, in milliseconds.
  using Schedule = std::array<uint32_t, 3>;
  static constexpr Schedule kNormalSchedule = {10000, 5000, 2000};
  static constexpr Schedule kTripleDarkSchedule = {2200, 1200, 700};
  static constexpr int kCycleCount = 3;

  struct IntervalDarkSums {
    /// One for each idle time of the schedule.
    std::array<FrameSum, 3> sums;
    /// Completed cycles, and the position within the next.
    int cycles;
    int interval;
  };

  /// Two frames of the exposure-line mode, and the second's difference from the dark frame.
  struct ThreePlanes {
    std::vector<uint16_t> pixels;
    bool hasFirst;
    bool hasSecond;
  };

  // attributes.cpp
  bool IsTripleDarkProduct() const;

  // push/concrete_paths.cpp
  void PassThrough(uint16_t* image, uint32_t bytes, const ImageInfo& info);
  PathResult RouteByOffsetType(Push& push);
  PathResult PushImageOfDefaultOffset(Push& push);
  PathResult PushImageOfLightDarkOffset(Push& push);
  PathResult PushImageOfDarkLightOffset(Push& push);
  void BeginPair();
  void CompletePair(Push& push);
  void SubtractDarkFromKeptLight(Push& push);
  /// False when the frame has to wait for its partner.
  bool TakeLightOfPair(Push& push);
  ConstFrameView EarlyPreviewDark(const Push& push) const;
  void ClipAfterOffset(const wchar_t* imageKind);
  PathResult RunCommonTail(Push& push, bool hasDisturbedRows = false);

  // push/exposure_line_path.cpp
  PathResult PushImageOfExpLineMode(Push& push);
  /// False for a frame that is only kept, or dropped.
  bool SortExpLineFrame(Push& push);
  static bool CarriesCoefficient(const Push& push);
  void TakeExpLineFrame(const Push& push, const Acquisition& acquisition);
  /// False when the frame has to wait for its partner.
  bool SubtractExpLineOffset(Push& push);
  void CorrectLag(const Push& push);
  void CorrectDarkDrift(Push& push);

  // push/exposure_line_steps.cpp
  template <class Step>
  ResultCode RunOptionalStep(const wchar_t* name, Step&& step);
  LagModel GetLagModel() const;

  // push/preview.cpp
  void PushPreviewImage(uint16_t* image, uint32_t bytes, const ImageInfo& info);
  void FillPreviewDummy(FrameView preview, ImageType type) const;
  void CorrectPreviewImage(FrameView preview, const ImageInfo& info) const;

  // series/progress.cpp
  int64_t PreOffsetFramesNeeded() const;
  int64_t GainFramesNeeded(bool tenFrames) const;

  // series/requested_pre_offset.cpp
  bool AveragesPreOffsetFrames() const;
  /// Accumulates the work frame unless there are `total`, and asks for the next while there are
  /// not.
  void AppendAndRequest(int total, std::optional<RequestKind> request);
  void AdvanceSchedule(const Schedule& schedule);
  PathResult PushDefaultPreOffset(const Push& push);
  PathResult PushLightDarkPreOffset(const Push& push);
  PathResult PushDarkLightPreOffset(const Push& push);
  PathResult PushExpLinePreOffset(const Push& push);
  void StoreExpLinePlane();
  void AdvanceExpLineStage();
  const IntervalDarkSums& RequireWholeCycles() const;
  void GenerateTripleDarkPreOffsetTemplate() const;
  void GenerateFactorTemplate(const IntervalDarkSums& series) const;

  // series/lag.cpp
  bool IsLagSeries() const { return !IsContinuous() && InExpLineSubMode(ExpLineSubMode::Lag); }
  void SelectExpLineGainFrame(int32_t index);
  void SaveLagTemplate(const Image<double>& table, const LagModel& model, double reference) const;
  std::wstring LagTemplatePath() const { return MatrixPath(L"lag", L"lag"); }

  // The pre-offset series. The data that a state needs exists for as long as the state lasts.
  AcqState acqState_ = AcqState::Idle;
  std::optional<IntervalDarkSums> darkSums_;
  std::optional<ThreePlanes> threePlanes_;

  /// The gain series of the lag sub-mode, by ascending exposure line.
  std::vector<ExpLineGainFrame> expLineGainFrames_;

  /// Of the last exposure-line frame.
  double tavikCoefficient_ = 0;
};

}  // namespace fpdcalib
