/*
 * Builds the calibration settings in layers: detector defaults, then the general keys of the ini
 * text, then the keys of at most one child section. Load keeps both files in memory, chooses the
 * child section and limits the values it has read. Every key pass goes through ReadPasses, which
 * uses the held text or parses the file again.
 */
#include "config/calib_config.h"

#include "config/calib_keys.h"

namespace fpdcalib {
namespace {

constexpr uint32_t kOffCentreKeyAreaProduct = 11;
constexpr Rect kOffCentreKeyArea{-1280, -320, -640, 320};

constexpr uint32_t kOwnGhostModelProduct = 58;
constexpr double kOwnGhostIntervalTime = 300;
constexpr GhostCoefficients kOwnGhostModelOfGosPanel{0.619, -0.2326, 0.3639, -0.0357, 1.04};
constexpr GhostCoefficients kOwnGhostModel{0.7631, -0.0391, 0.2148, -0.0059, 1.0};

}  // namespace

void CalibConfig::SetDefaults(const DetectorTraits& detector) {
  // Assigns the CalibValues base part alone, so the held ini texts stay. It comes first so that it
  // cannot wipe detector values set below.
  static_cast<CalibValues&>(*this) = {};
  defectGenConfig.Cfg_EnableDefectDetailCoordinates = detector.detailCoordinates;
  defectGenConfig.Cfg_EnableDoubleBadLineDefect = !detector.keepDoubleBadLineOff;
  dummyRect = effectiveMargins = detector.dummyRect;
  infoDummyRect = detector.infoDummyRect;
  if (detector.productId == kOffCentreKeyAreaProduct) defKeyArea = gainKeyArea = kOffCentreKeyArea;
  if (detector.productId == kOwnGhostModelProduct) {
    Cfg_GhostIntervalTime = kOwnGhostIntervalTime;
    ghostCoefficients.main = detector.panelKind == 0 ? kOwnGhostModelOfGosPanel : kOwnGhostModel;
  }
}

void CalibConfig::Reset() {
  calibIni_ = grIni_ = {};
  Cfg_EnableUpdateIni = false;
  Cfg_EnableChildDynamic = Cfg_EnableChildGos = Cfg_EnableChildPrepAcq2 = false;
  childSubProduct6 = childDynamic = childGos = childPrepAcq2 = false;
}

// Sub-product 6 wins without a switch; the others need both their flag and their switch. Dynamic
// outranks the second preparation acquisition: with dynamic, GOS and that one all active, the
// result is "b_dynamic_gos". Null means no child section.
const char* CalibConfig::GetChildSectionName() const {
  const bool dynamic = Cfg_EnableChildDynamic && childDynamic;
  const bool gos = Cfg_EnableChildGos && childGos;
  const bool prepAcq2 = Cfg_EnableChildPrepAcq2 && childPrepAcq2;
  if (childSubProduct6) return "b_subproduct6";
  if (dynamic) return gos ? "b_dynamic_gos" : "b_dynamic";
  if (prepAcq2) return gos ? "b_gos_prepacq2" : "b_prepacq2";
  return gos ? "b_gos" : nullptr;
}

bool CalibConfig::LoadIniFiles(const std::wstring& calibIniPath, const std::wstring& grIniPath) {
  // Unchanged paths keep the held text, so edits on disk are not picked up here.
  if (!calibIniPath.empty() && calibIniPath == calibIni_.path && grIniPath == grIni_.path) {
    return true;
  }
  if (!calibIni_.content.Load(calibIniPath)) return false;
  // The result is ignored: a second file that fails to load does not make the call fail.
  grIni_.content.Load(grIniPath);
  calibIni_.path = calibIniPath;
  grIni_.path = grIniPath;
  Cfg_EnableUpdateIni = false;
  CSectionReader(calibIni_.content, "else")
      .Read({
          {"Cfg_EnableUpdateIni", &Cfg_EnableUpdateIni},
          {"Cfg_EnableChildDynamic", &Cfg_EnableChildDynamic},
          {"Cfg_EnableChildGos", &Cfg_EnableChildGos},
          {"Cfg_EnableChildPrepAcq2", &Cfg_EnableChildPrepAcq2},
      });
  return true;
}

bool CalibConfig::Load(const std::wstring& calibIniPath, const std::wstring& grIniPath,
                       const char* child) {
  if (!LoadIniFiles(calibIniPath, grIniPath)) return false;
  // Must follow LoadIniFiles, which reads the switches that this choice depends on.
  if (child == nullptr) child = GetChildSectionName();
  const bool read =
      ReadPasses(calibIni_, child, [&](const CKeyPass& pass) { ReadKeys(pass, *this); });
  // Runs after both passes, so a child value is limited too.
  ApplyLimits(*this);
  ReadDefectKeys(child != nullptr);
  ReadGrKeys(child != nullptr);
  return read;
}

bool CalibConfig::ReadCalibIni(bool withChild, const PassReader& readPass) const {
  return ReadPasses(calibIni_, withChild ? GetChildSectionName() : nullptr, readPass);
}

bool CalibConfig::ReadDefectKeys(bool withChild) {
  const bool read =
      ReadCalibIni(withChild, [&](const CKeyPass& pass) { ReadKeys(pass, defectGenConfig); });
  ApplyLimits(defectGenConfig);
  return read;
}

bool CalibConfig::ReadGrKeys(bool withChild) {
  return ReadPasses(grIni_, withChild ? GetChildSectionName() : nullptr,
                    [&](const CKeyPass& pass) { ReadKeys(pass, grConfig); });
}

bool CalibConfig::ReadPasses(const HeldFile& file, const char* child,
                             const PassReader& readPass) const {
  CIniParser reloaded;
  // With updating on, each call parses the file anew; if that fails, no pass runs and the values
  // stay as they were.
  if (Cfg_EnableUpdateIni && !reloaded.Load(file.path)) return false;
  const CIniParser& ini = Cfg_EnableUpdateIni ? reloaded : file.content;
  readPass(CKeyPass(ini));
  // The child pass comes second so that its keys can override the general ones.
  if (child != nullptr && *child != '\0') readPass(CKeyPass(ini, child));
  return true;
}

}  // namespace fpdcalib
