// The concrete class's PushImage and its paths for the offset types 0 to 3.
#include <algorithm>
#include <cstring>
#include <span>

#include "engine/kivo_calibration.h"

namespace fpdcalib {

// Takes a frame from the host and passes it through, leaves it to the base class in continuous
// mode, or corrects it along the path that the offset type selects. frames_.work holds the image
// under correction, and a path ends in RunCommonTail unless it returns Kept or goes into a
// pre-offset series. A pair spans two pushes: the light frame is stored in frames_.light, and the
// later dark frame is subtracted from it. lightWaiting_ and lightLost_ carry the state of that
// pair from push to push, so a refused push must update them too.
void CKivoCalibration::PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) {
  pushStart_ = {};
  if (image != nullptr && info != nullptr) {
    if (info->type == ImageType::Preview) return PushPreviewImage(image, bytes, *info);
    if (info->type == ImageType::Raw) return PassThrough(image, bytes, *info);
  }
  bool continuous = false;
  const ResultCode asked = Attempt([&] { continuous = IsContinuous(); });
  if (asked != ResultCode::Ok) {
    // The refused frame may be half of a pair. BreakPair ends a waiting pair, or marks the light
    // frame as lost, so that the next dark frame is not subtracted from an older light frame.
    if (info != nullptr) BreakPair(info->type, lightWaiting_);
    return Refuse(asked, image, bytes, info);
  }
  if (continuous) return CCalibration::PushImage(image, bytes, info);

  if (std::optional<Push> push = Admit(image, bytes, info)) {
    RunPath(*push, [&] {
      BeginPush(*push, CLog::Level::Info);
      return RouteByOffsetType(*push);
    });
  }
}

void CKivoCalibration::PassThrough(uint16_t* image, uint32_t bytes, const ImageInfo& info) {
  if (frames_.work.Empty()) return Refuse(ResultCode::WrongState, image, bytes, &info);
  // A host may push the very buffer that it has been handed. What a short frame lacks is 0, not
  // the pixels of the frame before.
  const std::span<std::byte> work = std::as_writable_bytes(frames_.work.Pixels());
  // Any byte count is accepted here, unlike in Admit: for a work frame of 2000 bytes, a push of
  // 1500 copies 1500 and zeroes the last 500, and a push of 3000 is cut to 2000.
  const size_t copied = std::min<size_t>(bytes, work.size());
  std::memmove(work.data(), image, copied);
  std::ranges::fill(work.subspan(copied), std::byte{0});
  OutputImage(true, frames_.work, info);
}

CCalibration::PathResult CKivoCalibration::RouteByOffsetType(Push& push) {
  exposure_ = {};
  if (config_.Cfg_EnableOriginalDarkImage &&
      (push.info.type == ImageType::Dark || push.info.type == ImageType::ExposureLine)) {
    push.out.type = ImageType::Light;
  }
  switch (GetOffsetType()) {
    case OffsetType::LightFirst:
      return PushImageOfLightDarkOffset(push);
    case OffsetType::DarkFirst:
      return PushImageOfDarkLightOffset(push);
    case OffsetType::ExpLine:
      return PushImageOfExpLineMode(push);
    default:
      return PushImageOfDefaultOffset(push);
  }
}

CCalibration::PathResult CKivoCalibration::PushImageOfDefaultOffset(Push& push) {
  // lightWaiting_, not the image type, tells that this frame is the dark one; it must then not
  // replace the work and raw copies of the light frame.
  if (!lightWaiting_) {
    TakeLightFrame(push);
    KeepRawCopy(push);
  }
  if (generationKind_ == GenerationKind::PreOffset) return PushDefaultPreOffset(push);

  if (offsetMode_ == OffsetMode::Template) {
    SubtractOffset(push, {}, CorrectionDoneFlags::Offset);
  } else if (offsetMode_ == OffsetMode::Paired && lightWaiting_) {
    CompletePair(push);
  } else if (offsetMode_ == OffsetMode::Paired) {
    // The pair is recorded before the host is asked, so that the state is complete whenever the
    // dark frame arrives. Without a wait, the light frame goes on as a preview, without a dark
    // frame of its own.
    BeginPair();
    push.out.type = ImageType::PreviewInformation;
    host_.RequestFrame(push.info.frameNumber, RequestKind::Dark);
    if (WaitsForDark()) return PathResult::Kept;
    SubtractOffset(push, {}, CorrectionDoneFlags::Offset);
  }
  return RunCommonTail(push);
}

void CKivoCalibration::BeginPair() {
  lightWaiting_ = true;
  lightLost_ = false;
  frames_.light = frames_.work;
}

void CKivoCalibration::CompletePair(Push& push) {
  // Cleared before the steps that can fail, so that after a failure the next frame starts a new
  // pair instead of being taken for another dark one.
  lightWaiting_ = false;
  push.pairCompleted = true;
  push.CopyTo(frames_.dark);
  SubtractDarkFromKeptLight(push);
}

void CKivoCalibration::SubtractDarkFromKeptLight(Push& push) {
  // After a lost light frame, frames_.light still holds that of an earlier push, and subtracting
  // from it would give a plausible image of the wrong exposure.
  if (lightLost_) Check(FailStep(L"offset"));
  push.light = frames_.light;
  SubtractOffset(push, frames_.dark, CorrectionDoneFlags::PairedOffset);
}

CCalibration::PathResult CKivoCalibration::PushImageOfLightDarkOffset(Push& push) {
  ExpectOtherOffsetModeThan(OffsetMode::Template);
  if (generationKind_ == GenerationKind::PreOffset) return PushLightDarkPreOffset(push);

  const bool paired = offsetMode_ == OffsetMode::Paired;
  const bool isLight = push.info.type == ImageType::Light;
  if ((TakesSingleDark() || IsExpLineMode()) && (paired || isLight) &&
      push.info.exposureLine != kNoExposureLine) {
    exposure_ = {push.info.exposureLine, ExposureStatus::WholeRows};
  }

  if (isLight) {
    if (!TakeLightOfPair(push)) return PathResult::Kept;
  } else if (push.info.type != ImageType::ExposureLine) {
    return PathResult::Kept;
  } else {
    push.CopyTo(frames_.dark);
    if (paired || SeriesRuns()) {
      SubtractDarkFromKeptLight(push);
      ClipAfterOffset(L"FullImage");
    } else {
      push.CopyTo(frames_.work);
    }
  }
  return RunCommonTail(push, exposure_.line >= 0);
}

bool CKivoCalibration::TakeLightOfPair(Push& push) {
  push.CopyTo(frames_.work);
  push.CopyTo(frames_.light);
  lightLost_ = false;
  KeepRawCopy(push);
  const bool paired = offsetMode_ == OffsetMode::Paired;
  if (paired || (SeriesRuns() && offsetMode_ == OffsetMode::None)) {
    if (WaitsForDark(SeriesRuns())) return false;
    push.out.type = ImageType::PreviewInformation;
    SubtractOffset(push, EarlyPreviewDark(push), CorrectionDoneFlags::Offset);
    ClipAfterOffset(L"PrevImage");
  }
  return true;
}

ConstFrameView CKivoCalibration::EarlyPreviewDark(const Push& push) const {
  if (!IsTripleDarkProduct()) return {};
  // Here the frame number is the frame's idle time. The planes go from the shortest interval up.
  const uint32_t idleMs = push.info.frameNumber;
  // The bounds are inclusive: an idle time equal to entry 2 still takes plane 0, one equal to
  // entry 1 takes plane 1, and anything longer takes plane 2. Entry 0 is not consulted.
  if (idleMs <= kTripleDarkSchedule[2]) return methods_->PreOffsetPlane(0);
  return methods_->PreOffsetPlane(idleMs <= kTripleDarkSchedule[1] ? 1 : 2);
}

void CKivoCalibration::ClipAfterOffset(const wchar_t* imageKind) {
  if (!config_.clipAfterOffset || methods_->ClippingValue() == 0) return;
  methods_->ApplyClippingCalibration(frames_.work, methods_->ClippingValue(), -1);
  log_.info(L"%s applied clipping calibration after offset.", imageKind);
}

CCalibration::PathResult CKivoCalibration::PushImageOfDarkLightOffset(Push& push) {
  ExpectOtherOffsetModeThan(OffsetMode::Paired);
  if (generationKind_ == GenerationKind::PreOffset) return PushDarkLightPreOffset(push);

  if (!TakeLightAfterDark(push)) {
    if (push.info.type == ImageType::Dark && !SeriesRuns() && HasDebugBits(DebugWord::Details)) {
      OutputImage(true, frames_.dark, push.out);
    }
    return PathResult::Kept;
  }
  SubtractPrecedingDark(push);
  return RunCommonTail(push);
}

CCalibration::PathResult CKivoCalibration::RunCommonTail(Push& push, bool hasDisturbedRows) {
  SaveOffsetStepImage(push);
  // A series takes its frames right after the offset step; gain and pixel repair are not run on
  // them here.
  if (FeedsSeries()) return FinishSeriesFrame(hasDisturbedRows);
  ApplyGainStep(push);
  RepairPixels(push);
  return FinishFrame(push);
}

}  // namespace fpdcalib
