// The pieces that the push paths share. A path decides what the frame is and subtracts its offset;
// from there on all of them run gain, defects, grid, OD_ML and clipping.
#include "correction/frame_tools.h"
#include "engine/calibration.h"

namespace fpdcalib {

// This only raises an alarm: the push goes on after it, so a caller must not take its return as a
// sign that the offset mode fits.
void CCalibration::ExpectOtherOffsetModeThan(OffsetMode mode) const {
  if (offsetMode_ == mode) log_.alarm(L"Failed to push image...Wrong offset type.");
}

// In Template mode the pixels are not copied to the work frame here: push.light is set, and
// SubtractOffset reads them from there while it writes frames_.work. In the other modes the work
// frame itself holds the raw light frame and is corrected in place.
void CCalibration::TakeLightFrame(Push& push) {
  if (offsetMode_ == OffsetMode::Template) {
    push.light = push.image;
  } else {
    push.CopyTo(frames_.work);
  }
  KeepDefectSeriesFrame(push);
}

// A defect series stores light frames as they were pushed, so the copy is taken from push.image's
// push before any offset is subtracted. SelectDefectFrame later reads it from frames_.light.
void CCalibration::KeepDefectSeriesFrame(const Push& push) {
  if (generationKind_ == GenerationKind::Defect) push.CopyTo(frames_.light);
}

void CCalibration::KeepRawCopy(const Push& push) {
  if (push.info.type != ImageType::Light) return;
  // The buffer is allocated by the first light frame that needs it and reused from then on.
  // ClipRawSaturation takes an empty buffer as a sign that there is nothing to compare with.
  if (!frames_.clipCopy.Empty()) {
    CopyPixels(push.image, frames_.clipCopy.View());
  } else if (ClipsRawSaturation()) {
    frames_.clipCopy = Frame(push.image);
  }
}

void CCalibration::KeepDarkFrame(const Push& push) {
  push.CopyTo(frames_.dark);
  // Within a series the dark frame stays unfiltered here. MakeDefectPair filters it under a
  // setting of its own, and doing both would filter it twice.
  if (config_.Cfg_OdmlEnableWhenDark && !SeriesRuns()) ApplyOdMlFor(L"dark", {frames_.dark});
}

// Returns true only for a light frame, which is then ready for SubtractOffset. A dark frame is
// stored and gives false, as does any other type, which leaves the frames untouched.
bool CCalibration::TakeLightAfterDark(Push& push) {
  if (push.info.type == ImageType::Dark) {
    KeepDarkFrame(push);
    log_.info(L"Push image...Acquired dark frame and wait for light frame.");
  }
  if (push.info.type != ImageType::Light) return false;
  TakeLightFrame(push);
  KeepRawCopy(push);
  return true;
}

bool CCalibration::WaitsForDark(bool alwaysWait) const {
  // With EarlyPreview set the path need not wait, unless the caller insists through alwaysWait.
  if (!alwaysWait && GetAttr(Attr::EarlyPreview) != 0) return false;
  log_.info(L"Push image...Acquired light frame and wait for dark frame.");
  return true;
}

void CCalibration::SubtractOffset(Push& push, ConstFrameView dark, uint32_t doneFlag,
                                  bool mayFuseGain) {
  // Offset and gain are fused into one pass only outside a series, because series frames must not
  // carry a gain correction from an existing template.
  const bool withGain = mayFuseGain && config_.Cfg_EnableDoOffsetWithGain && !SeriesRuns() &&
                        methods_->HasGainTemplate();
  // Without a separate light frame, source and destination are both frames_.work, so the offset
  // calibration has to work in place.
  const ConstFrameView raw = push.light.Empty() ? frames_.work : push.light;
  Check(DoOffsetCalibration(frames_.work, raw, dark, withGain));
  push.out.correctionFlags |= doneFlag | (withGain ? CorrectionDoneFlags::Gain : 0);
  push.offsetApplied = true;
  // ApplyGainStep checks this mark; without it a fused gain would be applied a second time.
  push.gainApplied = withGain;
}

// Outside a series, and in any mode but Template, nothing is subtracted and the mark offsetApplied
// is not set here.
void CCalibration::SubtractPrecedingDark(Push& push) {
  if (SeriesRuns() || offsetMode_ == OffsetMode::Template) {
    SubtractOffset(push, frames_.dark, CorrectionDoneFlags::Offset);
  }
}

void CCalibration::SaveOffsetStepImage(const Push& push) const {
  if (push.offsetApplied) SaveStepImage(push, push.gainApplied ? L"offset-gain" : L"offset");
}

bool CCalibration::FeedsSeries() const {
  return generationKind_ == GenerationKind::Gain || generationKind_ == GenerationKind::Defect;
}

void CCalibration::TryDefectCalibration() {
  // Of all failures only OutOfResources is passed on. The others have been logged by the step and
  // leave the push running.
  const ResultCode result = DoDefectCalibration(frames_.work, PlainDefectRequest());
  Require(result != ResultCode::OutOfResources, result);
}

CCalibration::PathResult CCalibration::FinishSeriesFrame(bool hasDisturbedRows) {
  // This fails when there is neither a template nor a row to mark, and the frame is none the worse.
  if (hasDisturbedRows) TryDefectCalibration();
  log_.info(L"Push image...Acquired frame of gain/defect template.");
  return PathResult::Finished;
}

// Returns false when there was nothing to do: the gain was already fused with the offset, or no
// template is loaded. A step that was tried and failed does not return false but goes through
// Check.
bool CCalibration::ApplyGainStep(Push& push) {
  if (push.gainApplied || !methods_->HasGainTemplate()) return false;
  Check(DoGainCalibration(frames_.work));
  push.out.correctionFlags |= CorrectionDoneFlags::Gain;
  SaveStepImage(push, L"gain");
  return true;
}

void CCalibration::RepairPixels(Push& push) {
  // Saturated pixels are replaced first, so that the defect step already works on the replaced
  // values.
  ClipRawSaturation(push);
  ApplyDefectStep(push);
}

void CCalibration::ClipRawSaturation(const Push& push) {
  if (!config_.Cfg_EnableClipping || frames_.clipCopy.Empty()) return;
  // A product that does not clip raw saturation by itself still does so for a completed pair if it
  // belongs to the DarkAndTemplate group.
  const bool allowed =
      ClipsRawSaturation() ||
      (push.pairCompleted && IsInGroup(ProductId(), ProductGroup::DarkAndTemplate));
  if (!allowed) return;
  if (push.info.type == ImageType::ExposureLine && GetAttr(Attr::FrameOption) == 0) return;
  // The raw copy is what shows which pixels were saturated; after offset and gain the work frame
  // may no longer tell.
  ReplaceSaturatedPixels(frames_.work, frames_.clipCopy, FullScale(),
                         ClampPixel(config_.Cfg_ClippingPostValue));
}

bool CCalibration::FrameAsksForDefects() const {
  return (GetAttr(Attr::FrameOption) & CorrectOption::Defect) != 0;
}

bool CCalibration::SuppressesGrid(const Push& push) const {
  return gridModuleReady_ && push.out.type != ImageType::PreviewInformation;
}

void CCalibration::ApplyDefectStep(Push& push) {
  if (!methods_->HasDefectTemplate()) return;
  DefectRequest request = PlainDefectRequest();
  // Lines and single pixels are decided apart. If FrameOption lacks the Defect bit but
  // forceDefect_ is set, the step runs with lineFlag true and skipPixels true; with both off it
  // would have nothing to do and returns below.
  request.lineFlag =
      forceDefect_ || (SuppressesGrid(push) && config_.grConfig.EnableSpecialBadLines);
  request.skipPixels = !FrameAsksForDefects();
  if (request.skipPixels && !request.lineFlag) return;
  Check(DoDefectCalibration(frames_.work, request));
  push.out.correctionFlags |= CorrectionDoneFlags::Defect;
  SaveStepImage(push, L"defect");
}

CCalibration::PathResult CCalibration::FinishFrame(Push& push) {
  // The grid template must show the grid, and all of its amplitude.
  if (generationKind_ != GenerationKind::Grid) {
    // The order matters: grid suppression and OD_ML change pixel values, so clipping has to come
    // after them.
    Restore(push);
    ApplyClippingStep(push);
  }
  log_.info(L"Push image.");
  return PathResult::Finished;
}

void CCalibration::Restore(const Push& push) {
  if (SuppressesGrid(push)) {
    SuppressGridLines(frames_.work);
    // The first repair mixed rows of different grid phases; now its sources are clean.
    if (methods_->HasDefectTemplate()) TryDefectCalibration();
  }
  if (config_.Cfg_EnableOdml && push.out.type != ImageType::PreviewInformation) {
    log_.info(L"OD_ML.");
    // The finish request is read from the flags of the outgoing image, not from the attributes.
    ApplyOdMl(frames_.work, (push.out.correctionFlags & CorrectOption::OdMlFinish) != 0);
    log_.info(L"~OD_ML.");
  }
}

void CCalibration::ApplyClippingStep(const Push& push) {
  // A positive clipping value of the grid settings takes precedence and needs no gain. Otherwise
  // clipping requires a gain-corrected frame, and -1 stands for no explicit value. When neither
  // case holds, no step image is saved.
  if (SuppressesGrid(push) && config_.grConfig.ClippingValue > 0) {
    DoClippingCalibration(frames_.work, config_.grConfig.ClippingValue);
  } else if (config_.Cfg_EnableClipping &&
             (push.out.correctionFlags & CorrectionDoneFlags::Gain) != 0) {
    DoClippingCalibration(frames_.work, -1);
  } else {
    return;
  }
  SaveStepImage(push, L"clipping");
}

}  // namespace fpdcalib
