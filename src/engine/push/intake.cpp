// Both ends of every push: taking the frame in, and handing it back.
#include "correction/frame_tools.h"
#include "correction/statistics/image_statistics.h"
#include "engine/calibration.h"
#include "engine/raw_file.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

constexpr wchar_t kFailedToPush[] = L"Failed to push image...(%d)";
constexpr wchar_t kExceptionInPush[] = L"Failed to push image...Exception.";

}  // namespace

void CCalibration::PushImage(uint16_t* image, uint32_t bytes, ImageInfo* info) {
  pushStart_ = {};
  exposure_ = {};
  if (info != nullptr && generationKind_ != GenerationKind::PreOffset) {
    lastImageTick_ = info->timeTick;
  }
  std::optional<Push> push = Admit(image, bytes, info);
  if (!push) return;

  bool tookPushPath = false;
  RunPath(*push, [&] {
    BeginPush(*push, CLog::Level::Debug);
    if (const std::optional<PathResult> result = PushSpecialFrame(*push)) return *result;
    tookPushPath = true;
    return RouteFrame(*push);
  });
  if (!tookPushPath) return;
  times_.AddTimeStatistic(Stage::PushImage, pushStart_.ElapsedMs());
  log_.debug(L"Push image.");
}

std::optional<CCalibration::PathResult> CCalibration::PushSpecialFrame(const Push& push) {
  // Tested before the pre-offset branch, so that a ghost dark frame arriving during generation is
  // not fed to the series.
  if (push.info.type == ImageType::GhostDark) {
    PushGhostDarkFrame(push);
    return PathResult::Kept;
  }
  if (push.info.type == ImageType::PreviewInformation) {
    const uint32_t modeWord = GetAttr(Attr::ModeWord);
    if (modeWord == ModeWord::Preview || modeWord == ModeWord::PreExposurePreview) {
      log_.info(L"Push image...Acquired frame of preview.");
      return PathResult::Kept;
    }
  }
  if (generationKind_ == GenerationKind::PreOffset) return PushPreOffsetFrame(push);
  return std::nullopt;
}

CCalibration::PathResult CCalibration::RouteFrame(Push& push) {
  push.ghostTest = config_.Cfg_EnableSaveGhostTestData &&
                   HasDebugBits(DebugWord::Details | DebugWord::RawAccess) &&
                   IsDirectory(SubsetFolder(L"testghost"));
  switch (GetOffsetType()) {
    case OffsetType::LightFirst:
      return PushImageLightFirst(push);
    case OffsetType::DarkFirst:
      return PushImageDarkFirst(push);
    default:
      return PushImageDefault(push);
  }
}

std::optional<CCalibration::Push> CCalibration::Admit(uint16_t* image, uint32_t bytes,
                                                      const ImageInfo* info) const {
  // The order matters: the pointers are tested before the size branch, which dereferences info.
  // The size must match exactly, since Push describes the buffer by size_ alone.
  if (state_ != CalibrationState::Ready && state_ != CalibrationState::Generating) {
    Refuse(ResultCode::WrongState, image, bytes, info);
  } else if (image == nullptr || info == nullptr) {
    Refuse(ResultCode::InvalidArgument, image, bytes, info);
  } else if (bytes != frames_.work.Bytes().size()) {
    log_.alarm(L"Failed to push image...Wrong size.");
    host_.ReceiveImage(false, image, bytes, *info);
  } else {
    return Push{.image = {image, size_}, .info = *info, .out = *info};
  }
  return std::nullopt;
}

void CCalibration::Refuse(ResultCode reason, uint16_t* image, uint32_t bytes,
                          const ImageInfo* info) const {
  log_.alarm(kFailedToPush, reason);
  host_.ReceiveImage(false, image, bytes, info != nullptr ? *info : ImageInfo{});
}

void CCalibration::BeginPush(Push& push, CLog::Level level) const {
  const uint32_t option = GetAttr(Attr::FrameOption);
  // Keeps the low 16 bits: an option of 0x30012 starts the flags as 0x0012. The exposure-line path
  // reads a nonzero start as a frame already corrected.
  push.out.correctionFlags = option & 0xFFFF;
  log_.Log(level, L"To push image.(ImageType: 0x%x, CorrectOption: 0x%x)",
           ImageType{push.info.type}, option);
  push.stepImages = config_.Cfg_EnableSaveStepImg && StepImagesAllowed();
  if (push.stepImages) SaveStepImage(push.image, L"push", push.info.type);
}

// An awaited pair ends here whatever type of frame failed, so the next frame opens a new one. If
// none was awaited, a failed light frame sets lightLost_, and SubtractDarkFromKeptLight then fails
// the dark frame that follows.
void CCalibration::BreakPair(ImageType type, bool awaited) noexcept {
  if (awaited || type == ImageType::ExposureLine) {
    lightWaiting_ = false;
  } else if (type == ImageType::Light) {
    lightLost_ = true;
  }
}

void CCalibration::FailPush(const Push& push, bool awaited) noexcept {
  try {
    // Rethrows the exception being handled to sort it by type, so FailPush may be called only
    // while one is being handled; elsewhere this would end the process.
    throw;
  } catch (const Failure&) {
    // The step has said why.
  } catch (...) {
    log_.alarm(kExceptionInPush);
    BreakPair(push.info.type, awaited);
  }
  OutputImage(false, frames_.work, push.out);
}

void CCalibration::OutputImage(bool good, Frame& frame, ImageInfo info) noexcept {
  const ResultCode result = Attempt([&] {
    // Compared by address: the fills apply to the work frame, and a dark frame sent out for
    // debugging keeps its pixels.
    if (&frame == &frames_.work) FinishWorkFrame(info.type);
    CompleteInfo(frame, info);
  });
  if (result != ResultCode::Ok) log_.alarm(kExceptionInPush);
  // Stands outside Attempt so that the host gets an answer even when finishing fails; the first
  // argument is then false.
  host_.ReceiveImage(good && result == ResultCode::Ok, frame.Data(),
                     static_cast<uint32_t>(frame.Bytes().size()), info);
}

void CCalibration::FinishWorkFrame(ImageType type) {
  const bool stepImages = config_.Cfg_EnableSaveStepImg && StepImagesAllowed();
  if (stepImages) SaveStepImage(frames_.work, L"corrected", type);
  if (config_.Cfg_EnableFillDummy) {
    FillDummy(frames_.work, FullScale(), config_.effectiveMargins);
    if (stepImages) SaveStepImage(frames_.work, L"filldummy", type);
  }
  if (config_.Cfg_EnableFillChamfering && config_.Cfg_ChamferingLength >= 1) {
    methods_->ZeroChamferPixels(frames_.work);
    if (stepImages) SaveStepImage(frames_.work, L"fill_chamfering", type);
  }
}

void CCalibration::CompleteInfo(ConstFrameView image, ImageInfo& info) {
  FillMeans(image, info);
  // With a delay of 3 this holds from the third frame after the end of the exposure. hadExposure
  // is tested too, because the count runs on during a new exposure.
  if (ghost_.framesSinceExposure >= config_.Cfg_GhostDelayFrames && !ghost_.hadExposure &&
      GetAttr(Attr::AutoStopAllowed) == 1) {
    log_.info(L"Auto stop SeqAcq.");
    info.autoStop = 1;
  }
  times_.AddTimeStatistic(Stage::CorrectFinish, pushStart_.ElapsedMs());
  const Rect& area = config_.defKeyArea;
  log_.debug(L"CenterAvg=%d,AvgVal=%d,[%d,%d],(%d,%d,%d,%d)", int{info.keyAreaMean},
             int{info.frameMean}, size_.width, size_.height, area.left, area.top, area.right,
             area.bottom);
}

void CCalibration::FillMeans(ConstFrameView image, ImageInfo& info) const {
  // Runs after the fills, so filled pixels enter the mean; when switched off, frameMean keeps the
  // value it came with.
  if (config_.Cfg_EnableCalcAvgValueOfImage) info.frameMean = ComputeImageMean(image);
  info.keyAreaMean = ComputeRectMean(image, config_.defKeyArea);
}

bool CCalibration::StepImagesAllowed() const {
  return HasDebugBits(DebugWord::RawAccess) && IsDirectory(SubsetFolder(L"stepimg"));
}

void CCalibration::SaveStepImage(ConstFrameView image, const wchar_t* tag,
                                 ImageType type) const noexcept {
  Attempt([&] {
    if (!HasDebugBits(DebugWord::RawAccess)) {
      log_.warn(L"Failed to save step image without authority of RAW!");
      return;
    }
    std::wstring prefix = SubsetFolder(L"stepimg");
    if (IsDirectory(prefix + L"time")) {
      const LocalTime now = LocalTimeNow();
      // Milliseconds come from the microseconds: 45678 gives 045.
      prefix +=
          FormatWString(L"time%s%04d%02d%02d%02d%02d%02d%03d_", kSeparator, now.year, now.month,
                        now.day, now.hour, now.minute, now.second, now.microsecond / 1000);
    }
    SaveRawFile(image, FormatWString(L"%s%x_%s_%dx%d.raw", prefix, static_cast<uint16_t>(type), tag,
                                     image.Width(), image.Height()));
  });
}

void CCalibration::SaveStepImage(const Push& push, const wchar_t* tag) const {
  // Uses the answer that BeginPush stored, so that the folder is not looked up for each step when
  // saving is off.
  if (push.stepImages) SaveStepImage(frames_.work, tag, push.out.type);
}

}  // namespace fpdcalib
