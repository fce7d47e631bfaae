// The pre-offset series of the concrete class, which asks the host for every frame. Depending on
// the product and the acquisition it averages a number of dark frames, measures the dark level
// after three idle times, or collects the two frames of the exposure-line mode.
#include <functional>

#include "correction/statistics/pre_offset_factors.h"
#include "engine/kivo_calibration.h"

namespace fpdcalib {

void CKivoCalibration::AllocPreOffsetBuffers() {
  if (IsContinuous()) return CCalibration::AllocPreOffsetBuffers();
  const bool tripleDark = IsTripleDarkProduct();
  const bool singleDark = TakesSingleDark();
  const OffsetType type = GetOffsetType();
  const uint32_t delay = GetAttr(Attr::DelayTime);

  if (!tripleDark &&
      (singleDark || type == OffsetType::LightFirst || type == OffsetType::DarkFirst)) {
    CCalibration::AllocPreOffsetBuffers();
    host_.RequestFrame(delay, singleDark ? RequestKind::Dark : RequestKind::Pair);
  } else if (!tripleDark && IsExpLineMode()) {
    threePlanes_ = {std::vector<uint16_t>(3 * size_.Area()), false, false};
    acqState_ = AcqState::FirstExpLine;
    host_.RequestFrame(InExpLineSubMode(ExpLineSubMode::Defect) ? 1000 : delay,
                       RequestKind::ExposureLine);
  } else {
    darkSums_ = {{FrameSum(size_), FrameSum(size_), FrameSum(size_)}, 0, 0};
    acqState_ = AcqState::Intervals;
    host_.RequestFrame((tripleDark ? kTripleDarkSchedule : kNormalSchedule)[0], RequestKind::Dark);
  }
}

bool CKivoCalibration::AveragesPreOffsetFrames() const {
  return GetOffsetType(/*forPreOffsetSeries=*/true) == OffsetType::PreOffsetSeries;
}

void CKivoCalibration::AppendAndRequest(int total, std::optional<RequestKind> request) {
  if (PreOffsetCount() >= total) return;
  AppendPreOffsetFrame();
  if (request && PreOffsetCount() < total) host_.RequestFrame(GetAttr(Attr::DelayTime), *request);
}

void CKivoCalibration::AdvanceSchedule(const Schedule& schedule) {
  if (acqState_ != AcqState::Intervals) return;
  IntervalDarkSums& series = *darkSums_;
  AddFrame(series.sums[series.interval], frames_.work);
  series.interval = (series.interval + 1) % static_cast<int>(schedule.size());
  if (series.interval == 0) ++series.cycles;
  const bool complete = series.cycles == kCycleCount;
  const uint32_t nextIdleTime = schedule[series.interval];

  if (complete) acqState_ = AcqState::Complete;
  SetCount(Attr::PreOffsetFramesAcquired, series.cycles * std::ssize(schedule) + series.interval);
  if (!complete) {
    host_.RequestFrame(nextIdleTime, RequestKind::Dark);
  } else if (schedule == kNormalSchedule) {
    Guarded(L"Failed to save the 2000 ms pre-offset template...(%d)", [&] {
      Check(SavePreOffsetTemplate({frames_.work.Bytes()}, PreOffsetVariant::Dark2000));
    });
  }
}

CCalibration::PathResult CKivoCalibration::PushDefaultPreOffset(const Push& push) {
  TakePreOffsetFrame(push);
  AdvanceSchedule(kNormalSchedule);
  return PathResult::Kept;
}

CCalibration::PathResult CKivoCalibration::PushLightDarkPreOffset(const Push& push) {
  if (push.info.type != ImageType::ExposureLine) return PathResult::Kept;
  TakePreOffsetFrame(push);
  if (IsTripleDarkProduct()) {
    AdvanceSchedule(kTripleDarkSchedule);
  } else {
    AppendAndRequest(GetIntAttr(Attr::PreOffsetFramesNeeded),
                     TakesSingleDark() ? std::nullopt : std::optional(RequestKind::Pair));
  }
  return KeepPreOffsetFrame();
}

CCalibration::PathResult CKivoCalibration::PushDarkLightPreOffset(const Push& push) {
  const bool wantsFrames = PreOffsetCount() < config_.Cfg_PreOffsetTotalFrames;
  if (push.info.type == ImageType::Light) {
    if (wantsFrames) TakePreOffsetFrame(push);
    AppendAndRequest(config_.Cfg_PreOffsetTotalFrames, RequestKind::Pair);
    return KeepPreOffsetFrame();
  }
  if (push.info.type != ImageType::ExposureLine) {
    push.CopyTo(frames_.dark);
  } else if (wantsFrames) {
    host_.RequestFrame(GetAttr(Attr::DelayTime), RequestKind::Pair);
  }
  return PathResult::Kept;
}

CCalibration::PathResult CKivoCalibration::PushExpLinePreOffset(const Push& push) {
  TakePreOffsetFrame(push);
  const bool isLight = push.info.type == ImageType::Light;
  if (GetAcquisition().HasDynamicExpLine() && preOffsetAcc_) {
    if (isLight) AppendAndRequest(config_.Cfg_PreOffsetTotalFrames, RequestKind::Dark);
  } else if (isLight) {
    StoreExpLinePlane();
  } else {
    AdvanceExpLineStage();
  }
  return KeepPreOffsetFrame();
}

void CKivoCalibration::StoreExpLinePlane() {
  const auto plane = [&](size_t index) { return &threePlanes_->pixels[index * size_.Area()]; };
  if (acqState_ == AcqState::FirstExpLine) {
    std::ranges::copy(frames_.work.Pixels(), plane(0));
    threePlanes_->hasFirst = true;
  } else if (acqState_ == AcqState::SecondExpLine) {
    std::ranges::copy(frames_.work.Pixels(), plane(1));
    // The file stores this difference modulo 2^16.
    std::ranges::transform(frames_.work.Pixels(), frames_.dark.Pixels(), plane(2),
                           std::minus<uint16_t>());
    threePlanes_->hasSecond = true;
  }
}

void CKivoCalibration::AdvanceExpLineStage() {
  if (acqState_ == AcqState::FirstExpLine) {
    const bool forDefects = GetAttr(Attr::ExpLineSubMode) == ExpLineSubMode::Defect;
    const uint32_t delay = forDefects ? 2000 : GetAttr(Attr::DelayTime);
    acqState_ = AcqState::SecondExpLine;
    SetCount(Attr::PreOffsetFramesAcquired, 1);
    SleepMs(forDefects ? 5000 : 1000);
    host_.RequestFrame(delay, RequestKind::Dark);
  } else if (acqState_ == AcqState::SecondExpLine) {
    acqState_ = AcqState::Complete;
    SetCount(Attr::PreOffsetFramesAcquired, 2);
  }
}

void CKivoCalibration::WritePreOffsetTemplate() const {
  // A three-plane product whose series began in a continuous acquisition has averaged its frames
  // and has no interval sums.
  if (IsTripleDarkProduct() && darkSums_) {
    GenerateTripleDarkPreOffsetTemplate();
  } else if (IsContinuous() || AveragesPreOffsetFrames()) {
    CCalibration::WritePreOffsetTemplate();
  } else if (IsExpLineMode()) {
    Require(threePlanes_ && threePlanes_->hasFirst && threePlanes_->hasSecond,
            ResultCode::FramesMissing);
    Check(SavePreOffsetTemplate({std::as_bytes(std::span(threePlanes_->pixels))}));
  } else {
    const IntervalDarkSums& series = RequireWholeCycles();
    Check(AttemptOrInternalError([&] { GenerateFactorTemplate(series); }));
  }
}

const CKivoCalibration::IntervalDarkSums& CKivoCalibration::RequireWholeCycles() const {
  Require(darkSums_ && darkSums_->cycles >= 1 && darkSums_->interval == 0,
          ResultCode::FramesMissing);
  return *darkSums_;
}

void CKivoCalibration::GenerateTripleDarkPreOffsetTemplate() const {
  const IntervalDarkSums& series = RequireWholeCycles();
  const auto mean = [&](size_t interval) { return MeanOf(series.sums[interval], series.cycles); };
  Check(SavePreOffsetTemplate({mean(2).Bytes(), mean(1).Bytes(), mean(0).Bytes()},
                              PreOffsetVariant::Plain));
}

void CKivoCalibration::GenerateFactorTemplate(const IntervalDarkSums& series) const {
  constexpr uint32_t kPollMs = 10;
  const auto check = [](AuxiliaryResult result) {
    Require(result == AuxiliaryResult::Ok, ResultCode::InternalError);
  };
  CPreOffsetFacCaculator fit(size_);
  for (size_t interval = 0; interval < kNormalSchedule.size(); ++interval) {
    check(fit.AddFrame(kNormalSchedule[interval], series.cycles, series.sums[interval].Pixels()));
  }
  check(fit.Start());
  while (!fit.IsFinished()) SleepMs(kPollMs);

  CCommonTemplateFile file(kKpTypeName);
  DescribeTemplate(file);
  Check(file.SetData(size_, {std::as_bytes(fit.Result())}));
  SaveTemplate(file, MatrixPath(L"offset", L"kp"));
}

}  // namespace fpdcalib
