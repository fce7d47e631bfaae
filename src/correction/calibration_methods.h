#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/image.h"
#include "config/calib_values.h"
#include "config/product_table.h"
#include "correction/kernels/lane_dispatch.h"
#include "correction/product_groups.h"
#include "correction/repair/defect_corrector.h"
#include "correction/saturation_map.h"
#include "fpdcalib/result_code.h"

namespace fpdcalib {

/// Where the frames that are corrected (the region of interest) lie in the full frame.
struct FrameGeometry {
  int x = 0;
  int y = 0;
  Size size;
  Size fullSize;

  bool IsRoi() const { return size != fullSize; }
};

/// A gain template in memory: for each dose point a target and a plane.
struct GainData {
  std::vector<uint16_t> targets;
  std::vector<uint16_t> planes;

  GainPoints Points() const {
    return {targets, planes, targets.empty() ? 0 : planes.size() / targets.size()};
  }
};

struct TemplatePathOptions {
  /// Name the template of the region of interest even when there is no such file. Otherwise the
  /// name of the full-frame template then takes its place.
  bool noFallback = false;
  /// Ends in a separator; when empty, the folder that PrepareCorrection chose.
  std::wstring dir{};
};

/// Overrides what PrepareCorrection chose for the name of the pre-offset template.
struct PreOffsetNameOptions {
  enum class Variant {
    /// By the product and the acquisition.
    Selected,
    /// Without any suffix.
    Plain,
    /// The dark frame of the 2000 ms interval.
    Dark2000,
  };

  Variant variant = Variant::Selected;
  /// The two numbers in the names of product group A.
  std::optional<uint32_t> modeWord{};
  std::optional<uint32_t> modeParameter{};
};

/// The overlays that a defect template was loaded without.
struct MissingOverlays {
  bool factory = false;
  bool useredit = false;
};

/// Holds the templates of one calibration object and corrects its frames with them.
///
/// Every frame is contiguous and has the size of the last SetSize. Nothing here logs or locks. An
/// operation whose result codes have none for it lets std::bad_alloc pass.
class CCalibrationMethods {
 public:
  /// With `sizelessNames`, template names carry no frame size. `config` is read anew by every
  /// operation, and must outlive the object.
  CCalibrationMethods(bool sizelessNames, const CalibValues& config);
  CCalibrationMethods(const CCalibrationMethods&) = delete;
  CCalibrationMethods& operator=(const CCalibrationMethods&) = delete;
  /// Joins the workers of the object's thread pool.
  ~CCalibrationMethods();

  // Geometry and acquisition (calibration_methods.cpp).

  /// Templates of another frame size are released. InvalidArgument, with nothing changed, for a
  /// region that is empty, too large or not inside the full frame; Failed, with the geometry
  /// changed all the same, for a product that the product table lacks.
  ResultCode SetSize(const FrameGeometry& geometry, int productId, uint32_t binning);

  /// Chooses the template folder, "Correct/<subset>/" in `workDir`, and the template names.
  /// `usePreClipValue` makes `Cfg_ClippingPreValue` the clipping value, not
  /// `Cfg_ClippingPostValue`. InvalidArgument when the folder does not exist; the object is then
  /// not prepared.
  ResultCode PrepareCorrection(const Acquisition& acquisition, const std::wstring& workDir,
                               const std::wstring& subset, bool usePreClipValue);

  /// Turns to the templates of another subset, under the same names. `folder` ends in a separator.
  void SetTemplateFolder(const std::wstring& folder) { templateDir_ = folder; }

  bool IsPrepared() const { return prepared_; }
  const FrameGeometry& Geometry() const { return geometry_; }
  /// `setting` on this object's thread pool.
  Lanes LanesFor(LaneSetting setting) const { return {setting, poolClientId_}; }

  /// The lines of the region of interest that `dummyLines` of the unbinned full frame cover.
  Margins ComputeEffectiveRect(const Margins& dummyLines) const;
  /// The pixels of the region of interest, inside the effective margins, that `fromCentre` names by
  /// its corners' offsets from the centre of the full frame. All zero names every such pixel.
  Rect ComputeEffectiveRect(const Rect& fromCentre) const;

  // Template names (template_names.cpp). They do not ask whether the object is prepared.

  std::wstring RetrievePreOffsetTemplatePath(const TemplatePathOptions& options = {},
                                             const PreOffsetNameOptions& name = {}) const;
  std::wstring RetrieveGainTemplatePath(const TemplatePathOptions& options = {}) const;
  std::wstring RetrieveDefectTemplatePath(const TemplatePathOptions& options = {}) const;

  // Templates (template_loading.cpp). A full-frame template is cropped to the region of interest.
  // A load answers TemplatesNotSelected before PrepareCorrection and TemplateMissing without the
  // file, both keeping the template that is held; after any other failure none of its kind is.

  /// `explicitPath`, unless empty, replaces the selected name. In exposure-line mode the file only
  /// has to exist, and is not loaded.
  ResultCode LoadPreOffsetTemplate(const std::wstring& explicitPath = {});
  ResultCode LoadGainTemplate();
  /// Adds the factory and the user-edited defects of the subset "Default", where they fit.
  /// OutOfResources when memory runs out.
  ResultCode LoadDefectTemplate(bool buildPlan, MissingOverlays* missing = nullptr);

  /// Adds the factory and the user-edited defects of `workDir` to those of the template `path`, and
  /// counts them. The sum is written to a file of its own, whose name then replaces `path`; with
  /// nothing to add, only if `Cfg_EnableSaveMergedAnyway` is set. TemplateUnusable when `path` does
  /// not load, InternalError when the write fails.
  ResultCode MergeDefectTemplates(std::wstring& path, const std::wstring& workDir,
                                  uint32_t& defectCount) const;

  bool HasPreOffsetTemplate() const { return !preOffset_.empty(); }
  bool HasGainTemplate() const { return !gain_.targets.empty(); }
  bool HasDefectTemplate() const { return defects_.IsLoaded(); }

  /// The last plane stands in for those that the template lacks. Empty without a template.
  ConstFrameView PreOffsetPlane(size_t index = 0) const;
  /// No points without a template.
  GainPoints Gain() const { return gain_.Points(); }
  CDefectCorrector& Defects() { return defects_; }

  void ReleasePreOffsetTemplate() { preOffset_.clear(); }
  void ReleaseGainData() { gain_ = {}; }
  void ReleaseDefectData() { defects_.ReleaseDefectData(); }
  void ReleaseTemplates();

  // Corrections, in place (corrections.cpp). WrongState when a needed template is not loaded.

  /// Subtracts `dark`, or the pre-offset template when `dark` is empty, and with `alsoGain` applies
  /// the gain too. Starts a new record of saturated pixels, to which a single-point gain applied
  /// here adds nothing. In exposure-line mode, only the dynamic sub-modes use the template.
  ///
  /// `image` receives the result, or `raw` as it is when nothing is subtracted; the two may be one.
  ResultCode ApplyOffsetCalibration(FrameView image, ConstFrameView raw, ConstFrameView dark,
                                    bool alsoGain);

  /// Records the pixels that reach ClippingValue() as saturated.
  ResultCode ApplyGainCalibration(FrameView image);

  /// See CDefectCorrector::ApplyDefectCalibration.
  ResultCode ApplyDefectCalibration(FrameView image, const DefectRequest& request);

  /// Limits the pixels to `explicitClip` if that is positive, else to ClippingValue(), which a
  /// `clip` other than 0 replaces first.
  void ApplyClippingCalibration(FrameView image, uint16_t clip, int explicitClip);
  /// 0 for none.
  uint16_t ClippingValue() const { return saturationThreshold_; }

  /// Corrects offset and gain of `dark`, with `dark2` as its dark frame.
  ResultCode CorrectDarkPair(FrameView dark, ConstFrameView dark2);

  /// Adds `coefficient` * (mean of dark - dark) to the unsaturated pixels inside the effective
  /// margins. Pixels of `dark` there are first raised to `Cfg_Base`.
  void ApplyTavikWithDark(FrameView image, FrameView dark, double coefficient) const;

  // The two cut-off top corners of the panel, `Cfg_ChamferingLength` pixels along each edge.

  void MaskChamferInDefectMap(MapView map) const;
  void ZeroChamferPixels(FrameView image) const { FillChamferPixels(image, 0); }
  void FillChamferPixels(FrameView image, uint16_t value) const;
  void ZeroChamferPixels32(ImageView<uint32_t> sums) const;

 private:
  /// Which name the pre-offset template has for the prepared acquisition.
  enum class PreOffsetKind { Plain, ExpLine, PerMode, FactorMatrix };

  static constexpr wchar_t kFactoryOverlay[] = L"factory_defect";
  static constexpr wchar_t kUserOverlay[] = L"useredit_defect";

  PreOffsetKind SelectPreOffsetKind() const;
  std::wstring TemplatePath(const TemplatePathOptions& options, const std::wstring& stem,
                            const std::wstring& ending, bool perRoi = true) const;
  /// The file that must exist beside the selected pre-offset template; empty for none.
  std::wstring PreOffsetCompanionPath() const;
  std::wstring OverlayPath(const wchar_t* stem) const;
  static std::wstring MergePath(const std::wstring& workDir, const wchar_t* stem, Size size);

  std::optional<DefectMaps> ReadDefectMaps(const std::wstring& path,
                                           MissingOverlays* missing) const;
  DefectSettings CurrentDefectSettings() const;
  Levels CurrentLevels() const { return Levels(product_.bitDepth, config_.Cfg_Base); }
  ResultCode SubtractAndScale(FrameView image, ConstFrameView raw, ConstFrameView offset,
                              bool alsoGain, LaneSetting offsetLanes, LaneSetting fusedLanes);

  const CalibValues& config_;
  const bool sizelessNames_;

  // Set by SetSize.
  FrameGeometry geometry_;
  int productId_ = -1;
  uint32_t binning_ = 0;
  ProductRecord product_{};

  // Set by PrepareCorrection.
  bool prepared_ = false;
  std::wstring templateDir_;
  Acquisition acquisition_;
  PreOffsetKind preOffsetKind_ = PreOffsetKind::Plain;
  bool usePreClipValue_ = false;

  std::vector<Frame> preOffset_;
  GainData gain_;
  CDefectCorrector defects_;

  // Carried from one correction to the next.
  uint16_t saturationThreshold_ = 0;
  SaturationMap saturation_;

  /// Last, so that no constructor can fail once the id is taken.
  const int poolClientId_;
};

}  // namespace fpdcalib
