// The correction steps: each checks its inputs, logs, times itself and hands the pixels on.
#include "correction/tavik.h"
#include "engine/calibration.h"
#include "engine/products.h"
#include "restoration/grid/grid_module.h"
#include "restoration/odml/odml_module.h"

namespace fpdcalib {

// DetectorPre and Template share the Pre value; every other offset mode uses the Post value.
int32_t CCalibration::ClippingValue() const {
  const bool pre = offsetMode_ == OffsetMode::DetectorPre || offsetMode_ == OffsetMode::Template;
  return pre ? config_.Cfg_ClippingPreValue : config_.Cfg_ClippingPostValue;
}

// Common frame of the steps. A failure is logged and returned, never thrown from here, so each
// caller chooses between Check, which insists, and tolerance as in TryDefectCalibration. Only a
// successful step enters the time statistics, so failed runs do not distort them.
template <class Step>
ResultCode CCalibration::RunStep(const wchar_t* name, Stage stage, Step&& step) {
  const CStopwatch stopwatch;
  const ResultCode result = step();
  if (result == ResultCode::Ok) {
    times_.AddTimeStatistic(stage, stopwatch.ElapsedMs());
    log_.debug(L"Applied %s calibration.", name);
  } else {
    log_.warn(L"Failed to apply %s calibration...(%d)", name, result);
  }
  return result;
}

// For a step that cannot even start: it logs the warning and supplies the result to return, so
// that no time is recorded.
ResultCode CCalibration::FailStep(const wchar_t* name) const {
  log_.warn(L"Failed to apply %s calibration.", name);
  return ResultCode::InternalError;
}

// SubtractOffset may pass the same work frame as image and raw, so the two must be allowed to
// overlap fully. The fused form is logged under its own name but counts towards the same DoOffset
// time.
ResultCode CCalibration::DoOffsetCalibration(FrameView image, ConstFrameView raw,
                                             ConstFrameView dark, bool withGain) {
  const wchar_t* name = withGain ? L"offset+gain" : L"offset";
  log_.debug(L"To apply %s calibration.", name);
  return RunStep(name, Stage::DoOffset,
                 [&] { return methods_->ApplyOffsetCalibration(image, raw, dark, withGain); });
}

ResultCode CCalibration::DoGainCalibration(FrameView image) {
  if (!methods_->HasGainTemplate()) return FailStep(L"gain");
  log_.debug(L"To apply gain calibration.");
  return RunStep(L"gain", Stage::DoGain, [&] { return methods_->ApplyGainCalibration(image); });
}

ResultCode CCalibration::DoDefectCalibration(FrameView image, const DefectRequest& request) {
  // A missing template is acceptable as long as the request carries an exposure status of 0 or
  // more, since there may then be rows to mark without one.
  if (!methods_->HasDefectTemplate() && request.expStatus < 0) return FailStep(L"defect");
  if (HasDebugBits(DebugWord::Details)) {
    log_.debug(L"To apply defect calibration(ExpLine:%d,ExpStatus:%d).", request.expLine,
               request.expStatus);
  } else {
    log_.debug(L"To apply defect calibration.");
  }
  return RunStep(L"defect", Stage::DoDefect,
                 [&] { return methods_->ApplyDefectCalibration(image, request); });
}

// Corrects a caller's image outside the push paths. If the engine is not initialised or has no
// defect template, one is loaded for this call alone and released afterwards; a template that was
// already in use stays loaded.
ResultCode CCalibration::ApplyDefectCalibration(uint16_t* image, int32_t expLine) {
  if (image == nullptr) {
    // Called for its log entry; its InternalError is dropped in favour of the more exact
    // InvalidArgument.
    FailStep(L"defect");
    return ResultCode::InvalidArgument;
  }
  const bool loadsTemplate = !IsInitialised() || !methods_->HasDefectTemplate();
  if (loadsTemplate) {
    const ResultCode result = Attempt([&] { Check(LoadDefectTemplate()); });
    if (result != ResultCode::Ok) {
      log_.warn(L"Failed to load defect template and apply defect calibration.");
      return result;
    }
  }
  const ResultCode result = Attempt([&] {
    Check(DoDefectCalibration({image, size_}, {.expLine = expLine, .expStatus = exposure_.status}));
  });
  // Attempt has turned a failed correction into a result, so this line is reached and the
  // temporary template is released in that case too.
  if (loadsTemplate) ReleaseDefectTemplate();
  return result;
}

// Two values are handed on: the clamped one that belongs to the offset mode, and the explicit one,
// which ApplyClippingStep sets to -1 if it has none.
void CCalibration::DoClippingCalibration(FrameView image, int explicitValue) {
  const int32_t value = ClippingValue();
  log_.debug(L"To apply clipping calibration (%d).", value);
  methods_->ApplyClippingCalibration(image, ClampPixel(value), explicitValue);
  log_.debug(L"Applied clipping calibration (%d).", value);
}

ResultCode CCalibration::ApplyTavikCalibration(FrameView image) {
  if (!methods_->HasPreOffsetTemplate()) LoadPreOffsetTemplate();
  // The second look tells whether the load brought a template. If not, the image is left as it is
  // and InternalError is returned.
  if (!methods_->HasPreOffsetTemplate()) {
    log_.warn(L"Failed to apply Tavik calibration, for lacking of pre-offset template.");
    return ResultCode::InternalError;
  }
  log_.debug(L"To apply Tavik calibration.");

  const int product = ProductId();
  // For these products the dark frame is used without a smoothing buffer, which stays empty here,
  // and with the main coefficients. The others get a buffer of full frame size and coefficients
  // chosen by SelectGhostCoefficients.
  const bool darkIsCorrected = SendsGhostDarkFrames(product) || product == kExposureJudgingProduct;
  Frame smoothedDark(darkIsCorrected ? Size{} : size_);
  // The interval t is 0 only for products that send ghost dark frames. kExposureJudgingProduct
  // shares their other settings but keeps the measured interval.
  const TavikParams params{
      .dark = frames_.ghost,
      .work = smoothedDark,
      .offset = methods_->PreOffsetPlane(),
      .gain = methods_->Gain(),
      .defects = methods_->Defects().Layout(config_.effectiveMargins),
      .segmentSearch = ToSegmentSearch(config_.Cfg_MethodOfMultiGain),
      .levels = CurrentLevels(),
      .smoothing = static_cast<uint8_t>(config_.Cfg_GhostSmoothRaidus),
      .model = static_cast<uint16_t>(config_.Cfg_GhostMethod),
      .coefficients = darkIsCorrected ? config_.ghostCoefficients.main : SelectGhostCoefficients(),
      .t = SendsGhostDarkFrames(product) ? 0 : ghost_.currentGhostInterval};
  const TavikResult result =
      ApplyTavikCorrection(methods_->LanesFor(config_.lanesOfGhost), image, image, params);

  if (HasDebugBits(DebugWord::Details)) {
    log_.debug(L"Applied Tavik calibration (t=%.6f, k1=%.6f, v=%d).", params.t, result.coefficient,
               result.mean);
  } else {
    log_.debug(L"Applied Tavik calibration.");
  }
  return ResultCode::Ok;
}

// With the dark frame first, the main set applies. Otherwise gain level 7 with a delay of exactly
// 1000 or 2000 has a set of its own, and all else, such as level 7 with 1500, falls back to the
// general post set.
const GhostCoefficients& CCalibration::SelectGhostCoefficients() const {
  const auto& sets = config_.ghostCoefficients;
  if (GetOffsetType() == OffsetType::DarkFirst) return sets.main;
  const uint32_t pga = GetAttr(Attr::GainLevel);
  const uint32_t delay = GetAttr(Attr::DelayTime);
  log_.debug(L"pga=%d, delaytime=%d).", pga, delay);
  if (pga == 7 && delay == 1000) return sets.post7_1;
  if (pga == 7 && delay == 2000) return sets.post7_2;
  return sets.post;
}

void CCalibration::ApplyOdMl(FrameView image, bool finish) {
  // Only the area inside the effective margins is filtered; the border pixels keep their values.
  const FrameView inner = image.Sub(InnerRect(size_, config_.effectiveMargins));
  if (ProcessOdMlFrame(inner, finish) == OdMlFrameResult::WrongGeometry) {
    WarnOfForeignGeometry(geometryWarnings_.odMl, L"OD_ML");
  }
}

void CCalibration::ApplyOdMlFor(const wchar_t* purpose, std::initializer_list<FrameView> images) {
  log_.info(L"OD_ML %s.", purpose);
  // These images are handled on the side of the push, so none of them asks for the finish that
  // Restore may request.
  for (const FrameView image : images) ApplyOdMl(image, false);
  log_.info(L"~OD_ML %s.", purpose);
}

void CCalibration::SuppressGridLines(FrameView image) {
  if (ApplyGridSuppression(image) == GridOutcome::WrongGeometry) {
    WarnOfForeignGeometry(geometryWarnings_.grid, L"grid");
  }
}

void CCalibration::WarnOfForeignGeometry(bool& warned, const wchar_t* filter) const {
  // The exchange sets the flag and returns its old value in one step, so the first mismatch is
  // logged and later frames pass silently. Grid and OD_ML have separate flags, so one warning does
  // not hide the other.
  if (std::exchange(warned, true)) return;
  log_.warn(L"The %s module is set up for another frame size...Frames pass unfiltered.", filter);
}

}  // namespace fpdcalib
