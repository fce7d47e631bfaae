// Choosing the corrections: which templates are loaded, and which filters are set up.
#include "engine/kivo_calibration.h"
#include "platform/file_system.h"
#include "platform/thread.h"
#include "restoration/grid/grid_module.h"
#include "restoration/odml/odml_module.h"

namespace fpdcalib {
namespace {

// The grid option includes the defect correction, so either bit calls for the defect template.
constexpr uint32_t kDefectOptions = CorrectOption::Defect | CorrectOption::DefectAndGrid;

OffsetMode OffsetModeOf(uint32_t option) {
  // The order is the precedence when several bits are set: TemplateOffset together with
  // PairedOffset gives Template.
  if ((option & CorrectOption::TemplateOffset) != 0) return OffsetMode::Template;
  if ((option & CorrectOption::PairedOffset) != 0) return OffsetMode::Paired;
  if ((option & CorrectOption::DetectorPreOffset) != 0) return OffsetMode::DetectorPre;
  if ((option & CorrectOption::DetectorPostOffset) != 0) return OffsetMode::DetectorPost;
  return OffsetMode::None;
}

}  // namespace

/// What a failing PrepareCorrection has to release again.
struct CCalibration::LoadedByCall {
  bool offset = false;
  bool gain = false;
  bool defect = false;
  bool grid = false;
};

ResultCode CCalibration::PrepareCorrection(uint32_t correctOption) {
  // This brings any initialised object back to Ready, so the test below refuses only one that is
  // out of service.
  DoAbort();
  if (state_ != CalibrationState::Ready) {
    return Alarm(L"Failed to prepare correction...(%d)", ResultCode::WrongState);
  }
  const CStopwatch stopwatch;
  LoadedByCall loaded;
  const ResultCode result = Attempt([&] {
    SelectTemplates(correctOption);
    PrepareOdMl();
    LoadTemplates(correctOption, loaded);
  });
  if (result != ResultCode::Ok) {
    // Only what this call loaded is released; templates that were in place before it survive the
    // failure.
    if (loaded.offset) ReleaseOffsetTemplate();
    if (loaded.gain) ReleaseGainTemplate();
    if (loaded.defect) ReleaseDefectTemplate();
    if (loaded.grid) ReleaseGridModule();
    log_.alarm(L"Failed to prepare correction 0x%08x...%d", correctOption, result);
    return result;
  }
  // Done only after success, so a failed call does not also cost the templates of the previous
  // choice.
  ReleaseUnwantedTemplates(correctOption);

  const uint32_t ms = stopwatch.ElapsedMs();
  times_.AddTimeStatistic(Stage::PrepareCorrection, ms);
  times_.LogLastTime(Stage::PrepareCorrection, ms);
  // The figures gathered since the last preparation are logged before the next line clears them;
  // only this stage's own are kept.
  times_.LogAll();
  times_.ResetTimeStatisticsExcept(Stage::PrepareCorrection);
  log_.info(L"Prepare correction...0x%08x", correctOption);
  return ResultCode::Ok;
}

ResultCode CKivoCalibration::PrepareCorrection(uint32_t correctOption) {
  const ResultCode result = CCalibration::PrepareCorrection(correctOption);
  if (result == ResultCode::Ok) {
    log_.debug(L"Set Attr_ClippingValue (%d).", ClippingValue());
    // Replaces the value sent when the configuration was loaded with the one that applies to the
    // corrections just prepared.
    SetAttr(Attr::Attr_ClippingValue, ClippingValue());
  }
  return result;
}

void CCalibration::SelectTemplates(uint32_t option) {
  const Acquisition acquisition = GetAcquisition();
  // Reloading takes a new snapshot of the child flags, so the next call finds them equal unless
  // the acquisition changes again.
  if (DynamicChildIsStale() ||
      (config_.Cfg_EnableChildPrepAcq2 && config_.childPrepAcq2 != acquisition.IsPrepAcq2())) {
    LoadConfigFiles();
    ResetGenerationProgress();
  }
  gridModuleReady_ = false;
  geometryWarnings_ = {};
  forceDefect_ = GetAttr(Attr::ForceDefect) == 1;
  if (config_.Cfg_EnableHighestThreadPriority) RaiseThreadPriority();

  // True for the template and detector pre-offset options, false when only paired or post-offset
  // is requested.
  const bool usePreClipValue =
      (option & (CorrectOption::TemplateOffset | CorrectOption::DetectorPreOffset)) != 0;
  Check(methods_->PrepareCorrection(acquisition, folders_.work, folders_.subsetName,
                                    usePreClipValue));
}

void CCalibration::PrepareOdMl() {
  // Freed before the tests below, so a filter from an earlier call does not outlive its setting.
  FreeOdMlModule();
  if (!config_.Cfg_EnableOdml) return;
  if (IsDirectory(folders_.work + L"NML") && HasDebugBits(DebugWord::Details)) return;
  // The filter is sized for the area within the margins, not for the whole frame.
  const Rect inner = InnerRect(size_, config_.effectiveMargins);
  const OdMlSetUpResult result =
      SetUpOdMlModule({inner.Width(), inner.Height()}, config_.odMlParams);
  if (result != OdMlSetUpResult::Ready) log_.warn(L"Failed to set up OD_ML...(%d)", result);
  // Settings that do not fit leave the filter off every time; a lack of memory would do so by
  // chance.
  Require(result != OdMlSetUpResult::OutOfMemory, ResultCode::InternalError);
}

void CCalibration::LoadTemplates(uint32_t option, LoadedByCall& loaded) {
  const OffsetMode mode = OffsetModeOf(option);
  // A template in memory is reused only if it was loaded under the same mode. Under another mode
  // it may be the default one from LoadPreOffsetTemplate, which can come from a different file.
  if (mode == OffsetMode::Template &&
      !(methods_->HasPreOffsetTemplate() && offsetMode_ == OffsetMode::Template)) {
    Check(LoadOffsetTemplate());
    loaded.offset = true;
  }
  offsetMode_ = mode;

  if ((option & CorrectOption::Gain) != 0 && !methods_->HasGainTemplate()) {
    Check(LoadGainTemplate());
    loaded.gain = true;
  }
  if (((option & kDefectOptions) != 0 || forceDefect_) && !methods_->HasDefectTemplate()) {
    Check(LoadDefectTemplate());
    loaded.defect = true;
  }
  // Comes after the gain and defect templates, because LoadDefaultPreOffsetTemplate looks at their
  // presence to decide whether a failure matters.
  if (option != 0 && !methods_->HasPreOffsetTemplate()) LoadDefaultPreOffsetTemplate();
  if ((option & CorrectOption::DefectAndGrid) != 0) {
    // Set before the call, unlike the flags above: InitGridModule can still throw after the module
    // has been set up, and the module then has to be freed.
    loaded.grid = true;
    InitGridModule();
    gridModuleReady_ = true;
  }
}

void CCalibration::LoadDefaultPreOffsetTemplate() {
  const ResultCode result = LoadPreOffsetTemplate();
  if (result == ResultCode::Ok) return;
  // The ghost correction is the one case that makes a failure fatal, and only with paired offset
  // and both other templates loaded. Otherwise a warning is enough.
  const bool ghostCorrectionNeedsIt = config_.Cfg_EnableGhost &&
                                      offsetMode_ == OffsetMode::Paired &&
                                      methods_->HasGainTemplate() && methods_->HasDefectTemplate();
  Require(!ghostCorrectionNeedsIt, result);
  log_.warn(L"Failed to load default pre-offset template.");
}

void CCalibration::ReleaseUnwantedTemplates(uint32_t option) {
  if ((option & CorrectOption::Gain) == 0) ReleaseGainTemplate();
  // A forced defect correction keeps its template even with an option of 0, which releases
  // everything else.
  if ((option & kDefectOptions) == 0 && !forceDefect_) ReleaseDefectTemplate();
  if (option == 0) ReleaseOffsetTemplate();
  if ((option & CorrectOption::DefectAndGrid) == 0) ReleaseGridModule();
}

ResultCode CCalibration::LoadOffsetTemplate(const std::wstring& path) {
  // The state is tested first because methods_ may still be null in an object that is not
  // initialised.
  return IsInitialised() ? methods_->LoadPreOffsetTemplate(path) : ResultCode::WrongState;
}

ResultCode CKivoCalibration::LoadPreOffsetTemplate() {
  if (IsContinuous() || !IsInitialised()) return LoadOffsetTemplate();
  // Success here does not mean that a template is loaded; callers that need one must ask
  // HasPreOffsetTemplate.
  if (IsExpLineMode()) return ResultCode::Ok;
  if (GetOffsetType() == OffsetType::LightFirst) return LoadOffsetTemplate();

  const ResultCode result = Attempt([&] {
    const std::wstring path = PreOffsetSavePath(PreOffsetVariant::Dark2000);
    Require(PathExists(path), ResultCode::TemplateMissing);
    Check(LoadOffsetTemplate(path));
  });
  // A failure also drops the template held before, so an outdated one cannot pass for the one
  // requested.
  if (result != ResultCode::Ok) ReleaseOffsetTemplate();
  return result;
}

ResultCode CCalibration::LoadGainTemplate() {
  return IsInitialised() ? methods_->LoadGainTemplate() : ResultCode::WrongState;
}

ResultCode CCalibration::LoadDefectTemplate() {
  if (!IsInitialised()) return ResultCode::WrongState;
  // Released first, so a failed load leaves no defect template instead of the previous one.
  ReleaseDefectTemplate();
  return methods_->LoadDefectTemplate(config_.defectGenConfig.Cfg_EnableMarkDefectReferences);
}

void CCalibration::InitGridModule() {
  const GridModuleParams& params = config_.grConfig.gridParams;
  Require(SetUpGridModule(size_, params), ResultCode::NotSupported);
  // Independent parameters need no template, so none is read.
  if (params.Independent) return;

  Frame gridTemplate(size_);
  CInputFile file(GridTemplatePath());
  // The size must match to the byte, which keeps out a template saved for another frame size. A
  // mismatch or a failed read is only a warning, and the module stays set up.
  if (file.Size() == gridTemplate.Bytes().size() &&
      file.Read(std::as_writable_bytes(gridTemplate.Pixels()))) {
    DetectGridFrequencies(gridTemplate);
  } else {
    log_.warn(L"Failed to load grid template...The first frame takes its place.");
  }
}

}  // namespace fpdcalib
