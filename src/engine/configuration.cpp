// From attributes and INI files to the configuration in force.
#include "engine/kivo_calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {

// Besides the settings, this clears state gathered under the old ones. The grid module counts as
// not ready until LoadTemplates has set it up again.
void CCalibration::SetConfigDefaults(const DetectorTraits& detector) {
  config_.SetDefaults(detector);
  times_.ResetAll();
  ghost_.currentGhostInterval = 0;
  gridModuleReady_ = false;
}

void CCalibration::InitAttributes() {
  // The child flags are a snapshot. DynamicChildIsStale and SelectTemplates compare them with the
  // live attributes later to decide whether the files have to be read again.
  const uint32_t panelKind = GetAttr(Attr::PanelKind);
  config_.childDynamic = IsDynamic();
  config_.childSubProduct6 = panelKind == PanelKind::SubProduct6;
  config_.childGos = IsGosPanel();
  config_.childPrepAcq2 = GetAcquisition().IsPrepAcq2();
  SetConfigDefaults(
      {.productId = GetAttr(Attr::ProductId),
       .panelKind = static_cast<int32_t>(panelKind),
       .dummyRect = GetDummyRect(),
       .infoDummyRect = {GetIntAttr(Attr::InfoDummyLeft), GetIntAttr(Attr::InfoDummyTop),
                         GetIntAttr(Attr::InfoDummyRight), GetIntAttr(Attr::InfoDummyBottom)},
       .detailCoordinates = IsDefectDetailProduct(ProductId()),
       .keepDoubleBadLineOff = GetAttr(Attr::SplitReadout) != 0});
}

void CKivoCalibration::InitAttributes() {
  CCalibration::InitAttributes();
  // ReadConfigFiles gets here before config_.Load, so these are starting values for the files.
  // LoadConfigFiles sends the clipping value to the host again once Load has succeeded.
  config_.Cfg_EnableGhost = false;
  config_.Cfg_CalcGainValueMethod = 1;
  config_.Cfg_ClippingPreValue = 15500;
  config_.Cfg_ClippingPostValue = 13000;
  config_.Cfg_GenPreOffsetTmplMinSpaceMB = 1000;
  config_.Cfg_GenGainTmplMinSpaceMB = 1000;
  SetAttr(Attr::Attr_ClippingValue, config_.Cfg_ClippingPostValue);
}

ResultCode CCalibration::LoadConfigFiles() {
  if (SeriesRuns()) return ResultCode::WrongState;
  // Reading an attribute rethrows what the host throws, so a half-built configuration is possible.
  // The copies undo it, but only for an exception: a returned error code keeps what was read.
  CalibConfig previousConfig = config_;
  DefectFindConfig previousFind = defectFind_;
  try {
    return ReadConfigFiles();
  } catch (...) {
    config_ = std::move(previousConfig);
    defectFind_ = std::move(previousFind);
    throw;
  }
}

ResultCode CCalibration::ReadConfigFiles() {
  const std::wstring calibIni = folders_.work + L"calib.ini";
  // A configuration loaded earlier stays in force when the file is gone. Only an object that has
  // not loaded one yet gets the defaults.
  if (!PathExists(calibIni)) {
    // The defaults need mapping too, and afresh, because the frame size may have changed.
    if (!configLoaded_) {
      config_.SetDefaults(kUnknownDetector);
      MapConfigIntoFrame();
    }
    return ResultCode::ConfigMissing;
  }
  InitAttributes();
  const bool loaded = config_.Load(calibIni, folders_.work + L"gr.ini");
  MapConfigIntoFrame();
  // Once set, this survives a later failed load; Initialize clears it.
  configLoaded_ |= loaded;
  return loaded ? ResultCode::Ok : ResultCode::InternalError;
}

ResultCode CKivoCalibration::LoadConfigFiles() {
  const ResultCode result = CCalibration::LoadConfigFiles();
  // The early return also protects a kept configuration: on a second pass Cfg_EnableClipping would
  // already be false, and clipAfterOffset would be lost.
  if (result != ResultCode::Ok) return result;
  SetAttr(Attr::Attr_ClippingValue, config_.Cfg_ClippingPostValue);
  // Clipping after the offset replaces the general clipping, so at most one of the two flags is
  // left on. This one must be computed before the other is cleared.
  config_.clipAfterOffset =
      config_.Cfg_EnableClipping && config_.Cfg_ClippingMethod == kClipAfterOffset;
  if (config_.clipAfterOffset) config_.Cfg_EnableClipping = false;
  return ResultCode::Ok;
}

// Rectangles are converted in place, so each call needs freshly set values; a second pass would
// map coordinates that are already mapped.
void CCalibration::MapConfigIntoFrame() {
  if (!methods_) return;
  // The margins come first: the key areas are clipped to them.
  config_.effectiveMargins = methods_->ComputeEffectiveRect(config_.dummyRect);
  config_.infoDummyRect = methods_->ComputeEffectiveRect(config_.infoDummyRect);
  config_.defKeyArea = methods_->ComputeEffectiveRect(config_.defKeyArea);
  config_.gainKeyArea = methods_->ComputeEffectiveRect(config_.gainKeyArea);
  if (config_.Cfg_ChamferingLength >= 1) {
    // The chamfer can only lower the upper edge: with a length of 50, a top of 20 becomes 50 and a
    // top of 80 stays.
    config_.gainKeyArea.top = std::max(config_.gainKeyArea.top, config_.Cfg_ChamferingLength);
  }
  defectFind_.SetDefaults(GetIntAttr(Attr::GateBandHeight), config_.effectiveMargins);
  defectFind_.ReadKeys(config_);
  GridModuleParams& grid = config_.grConfig.gridParams;
  grid.leftMargin = config_.effectiveMargins.left;
  grid.topMargin = config_.effectiveMargins.top;
  grid.rightMargin = config_.effectiveMargins.right;
  grid.bottomMargin = config_.effectiveMargins.bottom;
}

void CCalibration::SetDefaultParameters() {
  config_.defectGenConfig = {
      .Cfg_EnableDoubleBadLineDefect = GetAttr(Attr::SplitReadout) == 0,
      .Cfg_EnableDefectDetailCoordinates = IsDefectDetailProduct(ProductId())};
  defectFind_.SetDefaults(GetIntAttr(Attr::GateBandHeight), config_.effectiveMargins);
}

void CKivoCalibration::SetDefaultParameters() {
  constexpr int kWeakCut6TopRows = 10;
  CCalibration::SetDefaultParameters();
  // A top margin of 4 gives 6, one of 10 or more gives 0, and a negative one gives 10. The base
  // call must come first, since it resets defectFind_.
  defectFind_.layouts[kWeakCut6Layout].dummyLine.top =
      kWeakCut6TopRows - std::clamp(config_.effectiveMargins.top, 0, kWeakCut6TopRows);
}

ResultCode CCalibration::ReloadDefectConfig(bool withChild) {
  return Attempt([&] {
    Require(!SeriesRuns(), ResultCode::WrongState);
    // Defaults go in first, so that a key no longer present does not keep its former value.
    SetDefaultParameters();
    config_.ReadDefectKeys(withChild);
    defectFind_.ReadKeys(config_, withChild);
  });
}

bool CCalibration::DynamicChildIsStale() const {
  return config_.Cfg_EnableChildDynamic && config_.childDynamic != IsDynamic();
}

}  // namespace fpdcalib
