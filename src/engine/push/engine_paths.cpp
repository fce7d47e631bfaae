// The push paths of the engine class, with the bookkeeping of the ghost correction.
#include <atomic>
#include <cmath>

#include "correction/frame_tools.h"
#include "engine/calibration.h"
#include "engine/products.h"
#include "engine/raw_file.h"

namespace fpdcalib {
namespace {

/// Numbers the files in "testghost", across all objects.
std::atomic<int> ghostTestCounter = 0;

}  // namespace

// For the products that send one, the ghost dark frame is scaled by a sum of two exponentials in
// ghostTime: the pixels are divided by A*exp(B*t) + C*exp(D*t). At t = 0 with A = 3 and C = 1 the
// divisor is 4. Other products leave frames_.ghost as it is.
void CCalibration::PushGhostDarkFrame(const Push& push) {
  if (SendsGhostDarkFrames(ProductId())) {
    push.CopyTo(frames_.ghost);
    if (config_.Cfg_OdmlEnableWhenDark) ApplyOdMlFor(L"dark", {frames_.ghost});
    const GhostCoefficients& c = config_.ghostCoefficients.post;
    const double t = push.info.ghostTime;
    DividePixels(frames_.ghost, c.A * std::exp(c.B * t) + c.C * std::exp(c.D * t));
  }
  log_.info(L"Push image...Saved ghost dark frame.");
}

CCalibration::PathResult CCalibration::PushImageDefault(Push& push) {
  // The raw copy is of the light frame, which is the one corrected, also when its dark comes later.
  if (lightWaiting_) {
    push.CopyTo(frames_.dark);
  } else {
    TakeLightFrame(push);
    KeepRawCopy(push);
  }
  if (offsetMode_ == OffsetMode::Template) {
    SubtractOffset(push, {}, CorrectionDoneFlags::Offset);
  } else if (offsetMode_ == OffsetMode::Paired && !SubtractPairedOffset(push)) {
    return PathResult::Kept;
  }
  SaveOffsetStepImage(push);
  if (FeedsSeries()) return FinishSeriesFrame();

  const bool judgesExposure = config_.Cfg_EnableGhost && ProductId() == kExposureJudgingProduct;
  if (judgesExposure) TrackExposure(push);
  ApplyGainStep(push);
  if (push.info.type == ImageType::PreExposure &&
      GetAttr(Attr::ModeWord) == ModeWord::PreExposurePreview) {
    log_.info(L"Now frame of pre-exposure.");
  } else {
    RepairPixels(push);
    if (GhostCorrectionIsDue(push)) CorrectGhost(push);
  }
  const PathResult result = FinishFrame(push);

  // The first frame after the delay shows the ghost alone, and corrects the frames that follow.
  if (judgesExposure && !SeriesRuns() && !ghost_.hadExposure && FramesSinceGhostDark() == 0) {
    ghost_.prevLightTick = push.info.timeTick;
    // CorrectGhost copies its ghost from frames_.dark, so this slot holds the ghost image for the
    // frames that come after.
    frames_.dark = frames_.work;
  }
  return result;
}

// Called for both halves of a pair. The first call stores the light frame and returns false while
// the dark one is awaited, or true to let a preview go out; the second call subtracts and returns
// true.
bool CCalibration::SubtractPairedOffset(Push& push) {
  if (lightWaiting_) {
    if (push.ghostTest) DumpGhostTestFrame(L"dark", frames_.ghost);
    lightWaiting_ = false;
    if (!SeriesRuns()) push.light = frames_.light;
    SubtractOffset(push, frames_.dark, CorrectionDoneFlags::PairedOffset);
    return true;
  }
  if (push.info.type == ImageType::Light) {
    NoteLightFrameTime(push);
    if (push.ghostTest) DumpGhostTestLight(push, false);
  }
  lightWaiting_ = true;
  push.CopyTo(frames_.light);
  host_.RequestFrame(push.info.frameNumber, RequestKind::Dark);
  if (WaitsForDark(SeriesRuns())) return false;
  push.out.type = ImageType::PreviewInformation;
  SubtractOffset(push, {}, CorrectionDoneFlags::Offset);
  return true;
}

CCalibration::PathResult CCalibration::PushImageDarkFirst(Push& push) {
  ExpectOtherOffsetModeThan(OffsetMode::Paired);
  if (!TakeLightAfterDark(push)) return PathResult::Kept;
  // Placed after TakeLightAfterDark has let the frame through, so that dark frames do not shift
  // the interval between light frames.
  NoteLightFrameTime(push);
  SubtractPrecedingDark(push);
  SaveOffsetStepImage(push);
  if (FeedsSeries()) return FinishSeriesFrame();

  if (push.ghostTest) DumpGhostTestLight(push, true);
  ApplyGainStep(push);
  RepairPixels(push);
  if (GhostCorrectionIsPossible() && offsetMode_ == OffsetMode::Template) {
    CorrectGhost(push);
  } else {
    log_.info(L"Push image...Acquired light frame (Ghost calibration not actived).");
  }
  return FinishFrame(push);
}

// Ticks are divided by 1000: light frames at ticks 20000 and 23500 give an interval of 3.5, which
// is later compared with Cfg_GhostIntervalTime. prevLightTick is replaced last, as the interval
// needs the older one.
void CCalibration::NoteLightFrameTime(const Push& push) {
  // Before the first light frame there is no ghost: any time beyond the limit says so.
  ghost_.currentGhostInterval = ghost_.prevLightTick == 0
                                    ? config_.Cfg_GhostIntervalTime + 1000.0
                                    : (push.info.timeTick - ghost_.prevLightTick) / 1000.0;
  ghost_.prevLightTick = push.info.timeTick;
}

// framesSinceExposure is 0 until a first exposure has ended, 1 on the frame that shows its end,
// and then grows by one per tracked frame, also during a later exposure, whose end sets it back to
// 1.
void CCalibration::TrackExposure(const Push& push) {
  if (ghost_.framesSinceExposure > 0) ++ghost_.framesSinceExposure;
  const bool hasExposure = JudgeExposure(push.image, config_.Cfg_JudgeExposureGridCnt,
                                         ClampPixel(config_.Cfg_JudgeExposureThreshold));
  if (ghost_.hadExposure && !hasExposure) {
    ghost_.framesSinceExposure = 1;
  } else if (FramesSinceGhostDark() > 0) {
    // On this path the interval counts frames, not time, so Cfg_GhostIntervalTime acts as a limit
    // in frames.
    ghost_.currentGhostInterval = static_cast<double>(FramesSinceGhostDark());
  }
  ghost_.hadExposure = hasExposure;
  log_.debug(L"Frame %s, %I64d since the last exposure.",
             hasExposure ? L"has exposure" : L"no exposure", ghost_.framesSinceExposure);
}

// With a delay of 2, the frames counted 1 to 4 after the exposure give -2, -1, 0 and 1: the third
// is kept as the ghost and the fourth is the first that can be corrected with it.
int64_t CCalibration::FramesSinceGhostDark() const {
  return ghost_.framesSinceExposure - config_.Cfg_GhostDelayFrames - 1;
}

bool CCalibration::GhostCorrectionIsPossible() const {
  return config_.Cfg_EnableGhost && methods_->HasGainTemplate() && FrameAsksForDefects() &&
         ghost_.currentGhostInterval <= config_.Cfg_GhostIntervalTime;
}

bool CCalibration::GhostCorrectionIsDue(const Push& push) const {
  if (SeriesRuns() || !GhostCorrectionIsPossible()) return false;
  const int product = ProductId();
  if (product == kExposureJudgingProduct) {
    return offsetMode_ == OffsetMode::Template && FramesSinceGhostDark() > 0;
  }
  // A preview has had no dark frame of its own subtracted, so frames_.dark would not belong to it.
  return !SendsGhostDarkFrames(product) && offsetMode_ == OffsetMode::Paired &&
         push.out.type != ImageType::PreviewInformation;
}

void CCalibration::CorrectGhost(const Push& push) {
  frames_.ghost = frames_.dark;
  Check(ApplyTavikCalibration(frames_.work));
  SaveStepImage(push, L"g");
}

void CCalibration::DumpGhostTestFrame(const wchar_t* kind, ConstFrameView frame) const noexcept {
  Attempt([&] {
    SaveRawFile(frame, FormatWString(L"%s%s-%d.raw", SubsetFolder(L"testghost"), kind,
                                     ghostTestCounter.load()));
  });
}

void CCalibration::DumpGhostTestLight(const Push& push, bool withDark) const noexcept {
  // Raised before the files are named, so that in paired mode the file dumped when the dark frame
  // arrives bears the number of its light frame. Number 5 writes the entry time4~5; number 1 has
  // no predecessor and writes none.
  const int number = ++ghostTestCounter;
  if (withDark) DumpGhostTestFrame(L"dark", frames_.dark);
  DumpGhostTestFrame(L"light", push.image);
  if (number == 1) return;
  const ResultCode result = Attempt([&] {
    Require(WriteIniValue(L"time", FormatWString(L"time%d~%d", number - 1, number),
                          FormatWString(L"%.6f", ghost_.currentGhostInterval),
                          SubsetFolder(L"testghost") + L"time.ini"),
            ResultCode::WriteFailed);
  });
  if (result != ResultCode::Ok) log_.warn(L"Failed to write time item");
}

}  // namespace fpdcalib
