// Reading the templates into memory, and merging defect templates on the disk.
#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <utility>

#include "config/templates/common_template_file.h"
#include "config/templates/defect_template_file.h"
#include "config/templates/gain_template_file.h"
#include "correction/calibration_methods.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

// The most planes that a product of the group ThreePlanes takes from its pre-offset template;
// other products take one.
constexpr size_t kDarkIntervals = 3;

/// Loads `file` and tells which of its pixels are the region of interest. Nothing when it does not
/// load, or has the size neither of the region nor of the full frame.
std::optional<Rect> LoadRegion(CFpdFileBase& file, const std::wstring& path,
                               const FrameGeometry& frame) {
  if (file.Load(path) != ResultCode::Ok) return std::nullopt;
  // Tested first, so that a file of the region's own size is used whole, without the offset of the
  // region in the full frame.
  if (file.GetSize() == frame.size) return Rect::Of(frame.size);
  if (file.GetSize() != frame.fullSize) return std::nullopt;
  // The right and bottom edges are inclusive: x = 100 and a width of 512 give right = 611.
  return Rect{frame.x, frame.y, frame.x + frame.size.width - 1, frame.y + frame.size.height - 1};
}

/// One plane per block, `maxPlanes` at most; none when the file is unusable.
std::vector<Frame> ReadPreOffsetPlanes(const std::wstring& path, const FrameGeometry& frame,
                                       size_t maxPlanes) try {
  CCommonTemplateFile file;
  const std::optional<Rect> region = LoadRegion(file, path, frame);
  if (!region || file.GetTypeName() != kOffsetTypeName) return {};
  std::vector<Frame> planes;
  // A file with fewer blocks than `maxPlanes` yields fewer planes and is not an error.
  for (size_t block = 0; block < std::min(file.GetBlocks().size(), maxPlanes); ++block) {
    const ConstFrameView plane = file.GetFrame(block);
    // One unreadable block drops the planes read so far, so the caller gets no set with a gap.
    if (plane.Empty()) return {};
    planes.emplace_back(plane.Sub(*region));
  }
  return planes;
} catch (const std::bad_alloc&) {
  return {};
}

/// No points when the file is unusable.
GainData ReadGainData(const std::wstring& path, const FrameGeometry& frame) try {
  CGainTemplateFile file;
  const std::optional<Rect> region = LoadRegion(file, path, frame);
  if (!region) return {};
  GainData gain;
  // All planes go into one vector, one after the other. Three points of 1000 x 800 pixels reserve
  // 2,400,000 values, which spares the copies of a growing vector.
  gain.planes.reserve(file.GetPlaneCount() * frame.size.Area());
  for (size_t point = 0; point < file.GetPlaneCount(); ++point) {
    // Targets and planes grow in step: the plane of target i starts at i times the area of the
    // region.
    gain.targets.push_back(file.GetPoint(point).target);
    const ConstFrameView plane = file.GetFrame(0, point).Sub(*region);
    for (int y = 0; y < plane.Height(); ++y) {
      gain.planes.insert(gain.planes.end(), plane.Row(y).begin(), plane.Row(y).end());
    }
  }
  return gain;
} catch (const std::bad_alloc&) {
  return {};
}

/// Adds the defects of the template `path` to `map`. False, adding none, when it does not load, has
/// another size, or differs from a `lowerHalf` that is given.
bool AddOverlay(MapView map, const std::wstring& path, std::optional<bool> lowerHalf) {
  CDefectTemplateFile file;
  // Both checks come before the first write, so a rejected overlay leaves `map` untouched.
  if (file.Load(path) != ResultCode::Ok || file.GetSize() != map.GetSize()) return false;
  if (lowerHalf && *lowerHalf != file.HasLowerHalf()) return false;
  const ConstMapView overlay = file.PixelMap();
  for (int y = 0; y < map.Height(); ++y) {
    // The OR only adds marks; an overlay cannot clear a defect that the map already has.
    std::ranges::transform(map.Row(y), overlay.Row(y), map.Row(y).begin(), std::bit_or<uint8_t>());
  }
  return true;
}

DefectMaps CropDefectMaps(const CDefectTemplateFile& file, const Rect& region) {
  // The flags are indexed by lines of the file, so the crop shifts them like the pixels: with
  // region.top = 200, the flag of row 205 becomes entry 5.
  const auto rows = file.RowFlags().subspan(region.top, region.Height());
  const auto columns = file.ColFlags().subspan(region.left, region.Width());
  return {Map(file.PixelMap().Sub(region)),
          {rows.begin(), rows.end()},
          {columns.begin(), columns.end()}};
}

}  // namespace

ResultCode CCalibrationMethods::LoadPreOffsetTemplate(const std::wstring& explicitPath) {
  if (!prepared_) return ResultCode::TemplatesNotSelected;
  const std::wstring path = explicitPath.empty() ? RetrievePreOffsetTemplatePath() : explicitPath;
  const std::wstring companion = PreOffsetCompanionPath();
  // Tested before anything is released, so a missing file leaves the loaded template in use. The
  // companion is only checked for existence here.
  if (!PathExists(path) || (!companion.empty() && !PathExists(companion))) {
    return ResultCode::TemplateMissing;
  }
  // For this kind the existence of the file is enough: nothing is read, and data loaded earlier
  // stays.
  if (preOffsetKind_ == PreOffsetKind::ExpLine) return ResultCode::Ok;

  // Released before reading, so that old and new planes do not take memory together. The price is
  // that an unusable file leaves no template loaded.
  ReleasePreOffsetTemplate();
  const bool threePlanes = IsInGroup(productId_, ProductGroup::ThreePlanes);
  preOffset_ = ReadPreOffsetPlanes(path, geometry_, threePlanes ? kDarkIntervals : 1);
  return HasPreOffsetTemplate() ? ResultCode::Ok : ResultCode::TemplateUnusable;
}

ResultCode CCalibrationMethods::LoadGainTemplate() {
  if (!prepared_) return ResultCode::TemplatesNotSelected;
  const std::wstring path = RetrieveGainTemplatePath();
  if (!PathExists(path)) return ResultCode::TemplateMissing;

  // From here on a failure leaves no gain data: ReadGainData returns none, which HasGainTemplate
  // then reports.
  ReleaseGainData();
  gain_ = ReadGainData(path, geometry_);
  return HasGainTemplate() ? ResultCode::Ok : ResultCode::TemplateUnusable;
}

ResultCode CCalibrationMethods::LoadDefectTemplate(bool buildPlan, MissingOverlays* missing) {
  if (!prepared_) return ResultCode::TemplatesNotSelected;
  const std::wstring path = RetrieveDefectTemplatePath();
  if (!PathExists(path)) return ResultCode::TemplateMissing;

  ReleaseDefectData();
  try {
    std::optional<DefectMaps> maps = ReadDefectMaps(path, missing);
    if (!maps) return ResultCode::TemplateUnusable;
    DefectSettings settings = CurrentDefectSettings();
    // The caller's choice replaces what the current settings say about the plan.
    settings.buildPlan = buildPlan;
    return defects_.Load(std::move(*maps), settings);
  } catch (const std::bad_alloc&) {
    return ResultCode::OutOfResources;
  }
}

std::optional<DefectMaps> CCalibrationMethods::ReadDefectMaps(const std::wstring& path,
                                                              MissingOverlays* missing) const {
  const bool lowerHalf = product_.flag != 0;
  CDefectTemplateFile file;
  const std::optional<Rect> region = LoadRegion(file, path, geometry_);
  // The file must agree with the product on having a lower half, or its column flags would be read
  // for the wrong layout.
  if (!region || file.HasLowerHalf() != lowerHalf) return std::nullopt;

  // A view into the file's own map: the overlays and the masking below write through it, so that
  // AnalyzeLineDefects and the final crop see them.
  const MapView map = file.PixelMap().Sub(*region);
  // An overlay that cannot be added does not fail the load; it is only reported through `missing`.
  // Its size has to equal that of the region, since it is merged into the cropped view.
  const MissingOverlays skipped{!AddOverlay(map, OverlayPath(kFactoryOverlay), lowerHalf),
                                !AddOverlay(map, OverlayPath(kUserOverlay), lowerHalf)};
  if (missing != nullptr) *missing = skipped;

  // The dead corners must not count toward defective lines, nor be marked again by those lines.
  MaskChamferInDefectMap(map);
  // Runs over the whole map of the file, and the flags are cropped only afterwards, together with
  // the pixels.
  file.AnalyzeLineDefects();
  MaskChamferInDefectMap(map);
  return CropDefectMaps(file, *region);
}

// `path` is both input and output: it names the merged file after a save, and stays as it was when
// nothing is saved or an error is returned.
ResultCode CCalibrationMethods::MergeDefectTemplates(std::wstring& path,
                                                     const std::wstring& workDir,
                                                     uint32_t& defectCount) const {
  CDefectTemplateFile file;
  if (file.Load(path) != ResultCode::Ok) return ResultCode::TemplateUnusable;
  bool merged = false;
  for (const wchar_t* stem : {kFactoryOverlay, kUserOverlay}) {
    // `|=` does not short-circuit, so the second overlay is added even when the first one was.
    // Without a `lowerHalf` to compare, only loading and size decide.
    merged |= AddOverlay(file.PixelMap(), MergePath(workDir, stem, file.GetSize()), std::nullopt);
  }

  const DefectGenConfig& settings = config_.defectGenConfig;
  if (merged || settings.Cfg_EnableSaveMergedAnyway) {
    std::wstring mergedPath = MergePath(workDir, L"merge_defect", file.GetSize());
    if (file.Save(mergedPath, settings.Cfg_EnableSaveMergedCurrently) != ResultCode::Ok) {
      return ResultCode::InternalError;
    }
    // Replaced only after the save succeeded, so the caller is not sent to a file that was not
    // written.
    path = std::move(mergedPath);
  } else {
    file.AnalyzeLineDefects();
  }
  // Asked after the branches above, when the overlays are already in the map.
  defectCount = file.GetDefectCount();
  return ResultCode::Ok;
}

}  // namespace fpdcalib
