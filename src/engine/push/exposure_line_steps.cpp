// The correction steps that only the concrete class has.
#include "correction/microphony.h"
#include "engine/kivo_calibration.h"

namespace fpdcalib {

// Applies the drift, lag and microphony corrections in place to the frame passed in. The drift
// step takes its two dark frames and its coefficient from members, so the push path must set these
// beforehand, and it applies the coefficient only if the dark pair could be corrected. Lag and
// microphony run inside RunOptionalStep, which turns a Failure into a result code that the caller
// may tolerate.
ResultCode CKivoCalibration::ApplyTavikCalibration(FrameView image) {
  log_.debug(L"To apply Tavik calibration (Coeff: %f).", tavikCoefficient_);
  const ResultCode result = methods_->CorrectDarkPair(frames_.dark, frames_.ghost);
  if (result == ResultCode::Ok) {
    methods_->ApplyTavikWithDark(image, frames_.dark, tavikCoefficient_);
  }
  return result;
}

// A Failure becomes the code from FailStep, while any other exception, such as std::bad_alloc from
// a buffer, is noted through FailStep and passed on to the caller.
template <class Step>
ResultCode CKivoCalibration::RunOptionalStep(const wchar_t* name, Step&& step) {
  log_.debug(L"To apply %s calibration.", name);
  try {
    step();
  } catch (const Failure&) {
    return FailStep(name);
  } catch (...) {
    // The step could have run, so a frame without it is not a good one.
    FailStep(name);
    throw;
  }
  log_.debug(L"Applied %s calibration.", name);
  return ResultCode::Ok;
}

LagModel CKivoCalibration::GetLagModel() const {
  LagModel model{.integrationMs = GetAttr(Attr::DelayTime),
                 .lineParam = GetIntAttr(Attr::IntegrationTime)};
  const uint32_t option = GetAttr(Attr::FrameOption);
  // The template bits are tested first and win when both groups are set; with neither, the model
  // keeps its default mode and k.
  if ((option & (CorrectOption::TemplateOffset | CorrectOption::DetectorPreOffset)) != 0) {
    model.mode = LagMode::Power;
    model.k = config_.Cfg_LagThresholdPre;
  } else if ((option & (CorrectOption::PairedOffset | CorrectOption::DetectorPostOffset)) != 0) {
    model.mode = LagMode::Linear;
    model.k = config_.Cfg_LagThresholdPost;
  }
  return model;
}

ResultCode CKivoCalibration::ApplyLagCalibration(FrameView image, int expLine) {
  if (expLine < 1 || expLine >= size_.height - 1) return ResultCode::InvalidArgument;
  return RunOptionalStep(L"lag", [&] {
    const LagModel model = GetLagModel();
    const bool logsDetails = HasDebugBits(DebugWord::Details);
    std::vector<double> coefficients(size_.width / kLagBlockWidth);
    const ResultCode loaded = LoadLagCoefficients(coefficients, expLine);
    if (loaded != ResultCode::Ok) log_.debug(L"Failed to do lag while load template. (%d)", loaded);
    Check(loaded);

    const std::optional<double> factor = ApplyLagCorrection(image, expLine, coefficients, model);
    if (logsDetails) {
      log_.debug(L"* ret=%d,k1=%.3f,exp=%d,delay=%d,integ=%d,threshold=%.3f,offset=%d",
                 factor ? 0 : 1, factor.value_or(-1.0), expLine, model.integrationMs,
                 model.lineParam, model.k, model.mode);
    }
    Require(factor.has_value(), ResultCode::InternalError);
  });
}

ResultCode CKivoCalibration::ApplyMicrophonyCalibration(FrameView image, ConstFrameView dark,
                                                        int refRow) {
  return RunOptionalStep(L"microphony", [&] {
    if (dark.Empty()) dark = methods_->PreOffsetPlane();
    Require(!dark.Empty(), ResultCode::WrongState);
    // The trials run on a copy, and image is written only by the last line, so a failure or a
    // frame without a stripe leaves its pixels as they were.
    Frame copy(size_);
    DoOffsetCalibration(copy, image, dark, false);
    Require(methods_->HasDefectTemplate(), ResultCode::WrongState);
    Check(DoDefectCalibration(copy, PlainDefectRequest()));

    const CMicrophony microphony(size_);
    const int row = microphony.DetectMicrophonyRow(ProductId(), copy, refRow);
    if (row < 1) return;

    // The stripe is found in the corrected frame, but taken out of the raw one.
    CopyPixels(image, copy.View());
    Check(DoDefectCalibration(copy, PlainDefectRequest()));
    DefectData& defects = *methods_->Defects().Data();
    if (microphony.Apply(copy, defects.EditWorkMap(), row) != AuxiliaryResult::Ok) {
      // Takes back the marks made in the work map, so that they do not reach later defect
      // corrections.
      defects.RestoreDefectMaps();
      throw Failure{ResultCode::InternalError};
    }
    CopyPixels(copy, image);
  });
}

}  // namespace fpdcalib
