// The pre-offset series in its plain form: a number of dark frames, averaged.
#include "engine/calibration.h"

namespace fpdcalib {

ResultCode CCalibration::PreparePreOffsetTemplate() {
  return GuardedSeriesStep(L"Failed to prepare for generation of pre-offset template...(%d)", [&] {
    Require(!IsIdleTimeTooShort(), ResultCode::TooSoon);
    DoAbort();
    RequireReady();
    RequireFreeSpace(config_.Cfg_GenPreOffsetTmplMinSpaceMB);
    ResetGenerationProgress();
    try {
      AllocPreOffsetBuffers();
    } catch (...) {
      ReleasePreOffsetData();
      throw;
    }
    BeginSeries(GenerationKind::PreOffset);
    log_.info(L"Prepared for generation of pre-offset template.");
  });
}

void CCalibration::AllocPreOffsetBuffers() { preOffsetAcc_ = {FrameSum(size_), 0}; }

CCalibration::PathResult CCalibration::PushPreOffsetFrame(const Push& push) {
  if (GetOffsetType() == OffsetType::DarkFirst && push.info.type != ImageType::Dark) {
    return PathResult::Kept;
  }
  if (PreOffsetCount() < config_.Cfg_PreOffsetTotalFrames) {
    TakePreOffsetFrame(push);
    AppendPreOffsetFrame();
  }
  return KeepPreOffsetFrame();
}

void CCalibration::TakePreOffsetFrame(const Push& push) {
  push.CopyTo(frames_.work);
  if (config_.Cfg_OdmlEnableWhenGenOffset) ApplyOdMlFor(L"offset", {frames_.work});
}

void CCalibration::AppendPreOffsetFrame() {
  Check(Guarded(L"Failed to push image while appending frame of pre-offset template...(%d)",
                [&] { AccumulatePreOffsetFrame(frames_.work); }));
  SetCount(Attr::PreOffsetFramesAcquired, PreOffsetCount());
}

void CCalibration::AccumulatePreOffsetFrame(ConstFrameView frame) {
  // These products subtract a fresh dark frame first; their template holds only what remains.
  const bool holdsDifferences = GetOffsetType() == OffsetType::DarkFirst &&
                                IsInGroup(ProductId(), ProductGroup::DarkAndTemplate);
  Require(preOffsetAcc_.has_value(), ResultCode::WrongState);
  ++preOffsetAcc_->count;
  AddFrame(preOffsetAcc_->sums, frame);
  if (holdsDifferences) SubtractFrame(preOffsetAcc_->sums, frames_.dark);
}

CCalibration::PathResult CCalibration::KeepPreOffsetFrame() const {
  log_.info(L"Push image...Acquired frame of pre-offset template.");
  return PathResult::Kept;
}

ResultCode CCalibration::GeneratePreOffsetTemplate() {
  return GuardedSeriesStep(L"Failed to generate pre-offset template...(%d)", [&] {
    RequireSeries(GenerationKind::PreOffset);
    WritePreOffsetTemplate();
    state_ = CalibrationState::Generated;
    log_.info(L"Generated pre-offset template.");
  });
}

void CCalibration::WritePreOffsetTemplate() const {
  const int needed = TakesSingleDark() ? 1 : config_.Cfg_PreOffsetTotalFrames;
  Require(PreOffsetCount() == needed, ResultCode::FramesMissing);
  Check(SavePreOffsetTemplate({MeanOf(preOffsetAcc_->sums, needed).Bytes()}));
}

ResultCode CCalibration::SavePreOffsetTemplate(Blocks blocks, PreOffsetVariant variant) const {
  return AttemptOrInternalError([&] {
    CCommonTemplateFile file(kOffsetTypeName);
    DescribeTemplate(file);
    file.SetFramePeriod(GetAttr(Attr::FramePeriod));
    Check(file.SetData(size_, blocks));
    SaveTemplate(file, PreOffsetSavePath(variant));
  });
}

}  // namespace fpdcalib
