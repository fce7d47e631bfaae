// The push path of the exposure-line mode, in which an exposure may begin at any moment of a
// running read-out and the frame tells at which row it did.
#include "correction/exposure_line/band_correction.h"
#include "engine/kivo_calibration.h"

namespace fpdcalib {

// Sorts the frame by type, corrects the rows that the exposure disturbed in a light frame,
// subtracts the offset, and then runs gain, lag, dark drift and pixel repair in that order.
// SortExpLineFrame has to come first, since it sets lightWaiting_ and the coefficient that later
// steps read. In paired mode the light frame is stored and waits or goes out as a preview, and the
// ExposureLine frame that follows serves as its dark frame and completes it.
CCalibration::PathResult CKivoCalibration::PushImageOfExpLineMode(Push& push) {
  if (!SortExpLineFrame(push)) return PathResult::Kept;
  if (generationKind_ == GenerationKind::PreOffset) return PushExpLinePreOffset(push);

  const Acquisition acquisition = GetAcquisition();
  // In a pair, the second frame stands for the light frame that it completes.
  const bool exposed = push.info.type == ImageType::Light || offsetMode_ == OffsetMode::Paired;
  const bool hasDisturbedRows = exposed && acquisition.HasDynamicExpLine();
  if (exposed && acquisition.expLineSubMode != ExpLineSubMode::Defect &&
      push.info.exposureLine != kNoExposureLine) {
    exposure_.line = push.info.exposureLine;
  }
  if (hasDisturbedRows) exposure_.status = push.info.exposureStatus;

  if (!lightWaiting_) TakeExpLineFrame(push, acquisition);
  if (!SubtractExpLineOffset(push)) return PathResult::Kept;
  SaveOffsetStepImage(push);
  if (FeedsSeries()) return FinishSeriesFrame(hasDisturbedRows);

  if (ApplyGainStep(push) && acquisition.expLineSubMode == ExpLineSubMode::Lag) CorrectLag(push);
  CorrectDarkDrift(push);
  RepairPixels(push);
  return FinishFrame(push);
}

bool CKivoCalibration::SortExpLineFrame(Push& push) {
  const bool paired = offsetMode_ == OffsetMode::Paired;
  switch (push.info.type) {
    case ImageType::Dark:
      KeepDarkFrame(push);
      return false;
    case ImageType::Light:
      if (paired) push.out.type = ImageType::PreviewInformation;
      return true;
    case ImageType::ExposureLine:
      // These frames drive the pre-offset series, whatever the offset mode.
      if (offsetMode_ == OffsetMode::Template && generationKind_ != GenerationKind::PreOffset) {
        return false;
      }
      if (paired) {
        // Set from the type alone, so that SubtractExpLineOffset completes the pair instead of
        // opening a new one with a dark frame.
        lightWaiting_ = true;
        push.out.type = ImageType::Light;
      }
      // Reset to 0 for a frame without one, so that the coefficient of an earlier frame does not
      // carry over.
      tavikCoefficient_ = CarriesCoefficient(push) ? push.info.tavikCoefficient : 0;
      // Has to happen before CompletePair overwrites frames_.dark with the new frame.
      // ApplyTavikCalibration then finds the earlier dark frame in frames_.ghost and the new one
      // in frames_.dark.
      if (CarriesCoefficient(push)) frames_.ghost = frames_.dark;
      return true;
    default:
      return false;
  }
}

bool CKivoCalibration::CarriesCoefficient(const Push& push) {
  return push.info.type == ImageType::ExposureLine && push.info.hasTavikCoefficient != 0;
}

void CKivoCalibration::TakeExpLineFrame(const Push& push, const Acquisition& acquisition) {
  push.CopyTo(frames_.work);
  if (push.info.type != ImageType::Light) return;
  KeepDefectSeriesFrame(push);
  KeepRawCopy(push);
  // Flags at this point mean that the detector has corrected the frame already.
  if (!acquisition.HasDynamicExpLine() || push.out.correctionFlags != 0) return;

  const uint16_t line = push.info.exposureLine;
  const auto period = static_cast<uint16_t>(GetAttr(Attr::GateBandHeight));
  if (acquisition.expLineSubMode == ExpLineSubMode::DynamicBands) {
    CorrectExpLineBands(frames_.work, static_cast<int16_t>(line), static_cast<int16_t>(period),
                        config_.Cfg_FsyncLag, FullScale(), static_cast<uint16_t>(config_.Cfg_Base));
  } else {
    // A single disturbed row is corrected first and the interleaved correction still follows; the
    // two are not alternatives.
    if (push.info.exposureStatus == ExposureStatus::SingleRow) {
      CorrectExpLineSingleRow(frames_.work, period, line, FullScale());
    }
    CorrectExpLineInterleaved(frames_.work, period, line, FullScale(), config_.Cfg_FsyncLag);
  }
  SaveStepImage(push, L"push-f");
}

bool CKivoCalibration::SubtractExpLineOffset(Push& push) {
  if (offsetMode_ == OffsetMode::Template) {
    // The gain is kept out of this step; it has its own, whose result decides whether the lag
    // correction may run.
    SubtractOffset(push, {}, CorrectionDoneFlags::Offset, /*mayFuseGain=*/false);
  } else if (offsetMode_ == OffsetMode::Paired && lightWaiting_) {
    CompletePair(push);
  } else if (offsetMode_ == OffsetMode::Paired) {
    BeginPair();
    if (WaitsForDark()) return false;
    // The preview borrows the last dark frame kept, since its own has not arrived.
    SubtractOffset(push, frames_.dark, CorrectionDoneFlags::Offset);
  }
  return true;
}

void CKivoCalibration::CorrectLag(const Push& push) {
  const ResultCode result = ApplyLagCalibration(frames_.work, push.info.exposureLine);
  // An error code only leaves out the step image: the push goes on, unlike in CorrectDarkDrift,
  // where the result goes through Check.
  if (result == ResultCode::Ok) SaveStepImage(push, L"l");
}

void CKivoCalibration::CorrectDarkDrift(Push& push) {
  if (!config_.Cfg_EnableGhost || !CarriesCoefficient(push) || !methods_->HasGainTemplate()) return;
  Check(ApplyTavikCalibration(frames_.work));
  push.out.correctionFlags |= CorrectionDoneFlags::Tavik;
  SaveStepImage(push, L"g");
}

}  // namespace fpdcalib
