// From the stored frames to the defect template, its report and, if asked for, a gain template.
#include "config/templates/defect_template_file.h"
#include "correction/frame_tools.h"
#include "defect/defect_report.h"
#include "defect/finder/defect_finder.h"
#include "defect/finder_setup.h"
#include "defect/grid_parts.h"
#include "engine/kivo_calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

constexpr wchar_t kBackupSuffix[] = L".bak";

ResultCode ToResultCode(FindResult result) {
  switch (result) {
    case FindResult::Ok:
      return ResultCode::Ok;
    case FindResult::BadInput:
      return ResultCode::InvalidArgument;
    case FindResult::OutOfMemory:
      return ResultCode::OutOfResources;
    // Any finder result without a case of its own is reported as Failed.
    default:
      return ResultCode::Failed;
  }
}

/// With `withLowerHalf`, a template that was made without a lower half is taken as one without
/// defective lower column halves: its last block holds a zero for each column then.
DefectReportMaps MapsOf(const CDefectTemplateFile& file, bool withLowerHalf) {
  // This span refers into the file's own data, so the file must outlive the maps returned. It
  // stays empty if no lower half is asked for.
  std::span<const uint8_t> lower;
  if (withLowerHalf) {
    lower = file.LowerColFlags();
    const std::span<const uint8_t> lastBlock = file.GetBlocks().back().Values<uint8_t>();
    // The block must hold at least one byte per column before its first part may be taken; a
    // shorter one leaves the lower half empty.
    if (lower.empty() && lastBlock.size() >= file.GetWidth()) {
      lower = lastBlock.first(file.GetWidth());
    }
  }
  return {file.PixelMap(), file.RowFlags(), file.ColFlags(), lower};
}

}  // namespace

ResultCode CCalibration::GenerateDefectTemplate() {
  return GuardedSeriesStep(L"Failed to generate defect template...(%d)", [&] {
    GenerateDefectMap();
    log_.info(L"Generated defect template.");
  });
}

// Outside the Defect sub-mode the general method does the work. Inside it, the dark level comes
// from the saved pre-offset template and is handed on as darkOverride.
void CKivoCalibration::GenerateDefectMap() {
  RequireInitialised();
  if (!InExpLineSubMode(ExpLineSubMode::Defect)) return CCalibration::GenerateDefectMap();
  // The dark level is looked for before the series is.
  CCommonTemplateFile preOffset;
  // The attempt holds a failure back until the warning is logged; Check then passes it on. A
  // missing file gives TemplateMissing, while one that is unreadable, of another type or size, or
  // empty gives TemplateUnusable.
  const ResultCode result = Attempt([&] {
    const std::wstring path = PreOffsetSavePath();
    Require(PathExists(path), ResultCode::TemplateMissing);
    Require(preOffset.Load(path) == ResultCode::Ok && preOffset.Holds(kOffsetTypeName, size_) &&
                !preOffset.GetFrame(0).Empty(),
            ResultCode::TemplateUnusable);
  });
  if (result != ResultCode::Ok) log_.warn(L"Failed to load pre-offset template.");
  Check(result);
  GenerateDefectMapWith(preOffset.GetFrame(0));
}

// Runs the whole generation in order: set up the finder, divide the panel if configured, find,
// save the template, and last derive the gain template. Each step relies on what the one before it
// left in run or pixelMap.
void CCalibration::GenerateDefectMapWith(ConstFrameView darkOverride) {
  RequireSeries(GenerationKind::Defect);
  Require(GetAttr(Attr::DefectFramesSelected) >= GetAttr(Attr::DefectFramesNeeded),
          ResultCode::FramesMissing);
  RequireFreeSpace(kDefectWorkingSpaceMB);

  // The run works on a copy, so that the engine's record never holds its buffers or partitions.
  Map pixelMap(size_);
  DefectFindConfig run = defectFind_;
  SetupDefectFinder(run, pixelMap);
  // The override goes into the copy alone, so it cannot leak into a later run through defectFind_.
  run.darkOverride = darkOverride;
  if (run.enablePreGridPartition) BuildGridParts(run);
  RunDefectFinder(run);
  WriteDefectTemplate(pixelMap);
  // The gain template is an extra. It comes after the defect template is saved, and its failure is
  // only logged, so it cannot cost the main result.
  if (!run.gainByDefect.empty()) GenerateGainByDefect(run);
}

// Gathers the engine's state into the input of the free function of the same name; the qualified
// call is needed to reach that one instead of this method. Dynamic interleaved mode counts as dark
// first whatever the offset type says.
void CCalibration::SetupDefectFinder(DefectFindConfig& run, MapView pixelMap) const {
  fpdcalib::SetupDefectFinder(
      run, config_,
      {.pixelMap = pixelMap,
       .productId = GetAttr(Attr::ProductId),
       .doseCount = config_.defectGenConfig.Cfg_DoseCount,
       .framesOfHighestDose = config_.defectGenConfig.Cfg_FramesOfHighestDose,
       .dualFrameProduct = IsDualFrameProduct(),
       .pairedDefectFrames = UsesPairedDefectFrames(),
       .darkFirst = GetOffsetType() == OffsetType::DarkFirst ||
                    InExpLineSubMode(ExpLineSubMode::DynamicInterleaved),
       .debugOutput = HasDebugBits(DebugWord::Details),
       .dropped = GetTileSeamColumns(),
       .effectiveMargins = [&](const Margins& m) { return methods_->ComputeEffectiveRect(m); }});
}

void CCalibration::BuildGridParts(DefectFindConfig& run) const {
  const GridPartsInput panel{
      .panelSize = {GetIntAttr(Attr::SensorWidth), GetIntAttr(Attr::SensorHeight)},
      .chipSize = {GetIntAttr(Attr::ReadoutBlockWidth), GetIntAttr(Attr::GateBandHeight)},
      .partialChipRows = GetIntAttr(Attr::GateBandOffset),
      .roiX = methods_->Geometry().x,
      .roiY = methods_->Geometry().y,
      .workDir = folders_.work};
  // The parts are applied only if they could be set up. Either failure ends the generation before
  // the finder runs.
  if (!InitGridParts(run, panel) || !ApplyGridParts(run, run)) {
    log_.debug(L"Failed to initialize grid-parts!");
    throw Failure{ResultCode::InternalError};
  }
  if (run.enableOutputGridPartition && run.debugOutput) {
    for (const std::wstring& line : DumpGridParts(run)) log_.debug(L"%s", line);
  }
}

void CCalibration::RunDefectFinder(DefectFindConfig& run) const {
  if (run.fullField) {
    log_.debug(L"Enabled and opened full-field feature while generating defect template.");
  }
  const ResultCode result = ToResultCode(FindDefectPoints(folders_.subset, run));
  // The debug flag is part of the loop condition, so without it nothing is listed. With it, steps
  // that found nothing are left out unless the setting asks for all of them.
  for (size_t step = 0; run.debugOutput && step < run.stepCount.size(); ++step) {
    if (config_.defectGenConfig.Cfg_EnableOuputStepDefectPoints || run.stepCount[step] != 0) {
      log_.debug(L"Flock(%d:%d)...(%d)", step, run.stepFrame[step], run.stepCount[step]);
    }
  }
  if (result != ResultCode::Ok) log_.debug(L"Failed to find defect points...(%d)", result);
  Check(result);

  // Looks only inside the effective margins. A fully marked map is suspicious but not refused:
  // after the warning the template is still written.
  if (IsFullyMarked(run.pixelMap.Sub(InnerRect(size_, config_.effectiveMargins)))) {
    log_.warn(L"Every pixel is marked as defective...Is Cfg_StdHardCut1Min above the dark level?");
  }
}

// The old template is backed up before the new one replaces it, and the report is written last. If
// only the report fails, the caller gets an error although the new template is already in place.
void CCalibration::WriteDefectTemplate(MapView pixelMap) const {
  const DefectGenConfig& settings = config_.defectGenConfig;
  const bool lowerHalf = GetAttr(Attr::SplitReadout) != 0;
  // The chamfer is masked before Init takes the map, so that the saved template and the report
  // both reflect it.
  methods_->MaskChamferInDefectMap(pixelMap);
  CDefectTemplateFile file;
  DescribeTemplate(file);
  file.SetLineThreshold(static_cast<uint8_t>(settings.Cfg_MaxBadPointsInLinePercent));
  // The save derives the line flags from the map.
  using Flags = std::vector<uint8_t>;
  // All line flags start at zero, one per row and column. Flags for the lower column halves exist
  // only with SplitReadout; otherwise their vector is empty.
  Check(file.Init(pixelMap, Flags(size_.height), Flags(size_.width),
                  Flags(lowerHalf ? size_.width : 0)));

  // Checked once more because the finder ran in between. It comes before the backup, so a full
  // disk leaves the old template alone.
  RequireFreeSpace(kDefectWorkingSpaceMB);
  const std::wstring path = DefectSavePath();
  const bool backedUp = BackUpDefectTemplate(path);
  SaveTemplate(file, path);

  // The base name is the template's path without its extension: map.x gives map.
  DefectReportInput report{.border = config_.infoDummyRect,
                           .current = MapsOf(file, lowerHalf),
                           .detailCoordinates = settings.Cfg_EnableDefectDetailCoordinates,
                           .baseName = path.substr(0, path.rfind(L'.'))};
  // Declared outside the condition because report.previous refers into it until the report is
  // written. If the backup cannot be loaded, the report simply goes without a comparison.
  CDefectTemplateFile previous;
  if (report.detailCoordinates && backedUp &&
      previous.Load(path + kBackupSuffix, /*analyze=*/true) == ResultCode::Ok) {
    report.previous = MapsOf(previous, lowerHalf);
  }
  Require(WriteDefectReport(report), ResultCode::InternalError);
}

// False means that there was no old template to open, which is normal for a first run. A failed
// copy throws instead, so that an existing template is never overwritten without a backup.
bool CCalibration::BackUpDefectTemplate(const std::wstring& path) const {
  if (!CInputFile(path)) return false;
  if (CopyFileAtomically(path, path + kBackupSuffix)) return true;
  log_.alarm(L"Failed to backup the old defect template!");
  throw Failure{ResultCode::WriteFailed};
}

void CCalibration::GenerateGainByDefect(const DefectFindConfig& run) const {
  // The attempt keeps every failure in here, for the defect template has been saved by now and
  // must not be reported as failed.
  const ResultCode result = Attempt([&] {
    CGainTemplateFile file;
    DescribeTemplate(file);
    const GainRecipe recipe{config_, *methods_, CurrentLevels(), run.dualFrame};
    Require(BuildGainTemplateFromMean(file, run.gainByDefect, recipe), ResultCode::InternalError);
    SaveTemplate(file, GainSavePath());
  });
  if (result == ResultCode::Ok) {
    log_.info(L"Generated gain template while generating defect template.");
  } else {
    log_.warn(L"Failed to generate gain template while generating defect template...(%d)", result);
  }
}

ResultCode CCalibration::MergeDefectTemplates(wchar_t* path, uint32_t* outDefectCount) {
  return Guarded(L"Failed to merge defect templates...(%d)", [&] {
    RequireInitialised();
    Require(path != nullptr && outDefectCount != nullptr, ResultCode::InvalidArgument);
    // The path serves as input and output, so the merge works on a copy and the caller's buffer
    // stays unchanged if it fails.
    std::wstring merged = TakePath(path);
    Require(PathExists(merged), ResultCode::TemplateMissing);
    Check(methods_->MergeDefectTemplates(merged, folders_.work, *outDefectCount));
    // Written back only if the merge chose another path. The new one may be longer, so the
    // caller's buffer must be sized by kPathCapacity and not by the path passed in.
    if (merged != path) HandOutPath(merged, path, kPathCapacity - 1);
    log_.info(L"Merged defect templates.");
  });
}

}  // namespace fpdcalib
