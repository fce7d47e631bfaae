// The gain series: flat fields at one or more doses.
#include "engine/kivo_calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

constexpr wchar_t kFailedToPrepare[] = L"Failed to prepare for generation of gain template...(%d)";
constexpr wchar_t kFailedToSelect[] =
    L"Failed to select the lately frame for generation of gain template...(%d)";

}  // namespace

ResultCode CCalibration::PrepareGainTemplate() {
  return GuardedSeriesStep(kFailedToPrepare, [&] {
    Require(GetOffsetType() != OffsetType::DarkFirst || !IsIdleTimeTooShort(), ResultCode::TooSoon);
    DoAbort();
    RequireReady();
    RequireFreeSpace(config_.Cfg_GenGainTmplMinSpaceMB);
    CreateGenGainData();
    BeginSeries(GenerationKind::Gain);
    SetCount(Attr::GainFramesSelected, 0);
    log_.info(L"Prepared for generation of gain template.");
  });
}

ResultCode CKivoCalibration::PrepareGainTemplate() {
  bool lagSeries = false;
  ResultCode result = Guarded(kFailedToPrepare, [&] {
    Abort();
    RequireReady();
    if (IsContinuous()) return;
    lagSeries = IsLagSeries();
    SetCount(Attr::GainFramesSelected, 0);
    SetCount(Attr::GainFramesNeeded, GainFramesNeeded(lagSeries));
    if (lagSeries) SetCount(Attr::LagPairsSelected, 0);
  });
  if (result == ResultCode::Ok) result = CCalibration::PrepareGainTemplate();
  // The base class has reset the progress, without knowing of the lag series.
  if (result == ResultCode::Ok && lagSeries) SetCount(Attr::GainFramesNeeded, kLagFrameCount);
  return result;
}

CFrameStore CCalibration::MakeGainFrameStore() const {
  return {size_, config_.Cfg_MaxGainPoints, config_.Cfg_MaxGainFramesInPoint};
}

void CCalibration::CreateGenGainData() {
  GainGenData series{MakeGainFrameStore(), std::nullopt};
  if (GetOffsetType() == OffsetType::DarkFirst) series.darks = MakeGainFrameStore();
  gainGen_ = std::move(series);
}

ResultCode CCalibration::SelectGainFrame(int32_t dosePoint, int32_t frame) {
  const bool asksForPointCount = dosePoint == -1 && frame == 0;
  const ResultCode result = GuardedSeriesStep(kFailedToSelect, [&] {
    RequireOpenSeries(GenerationKind::Gain);
    if (!asksForPointCount) StoreGainFrame(dosePoint, frame);
  });
  if (result != ResultCode::Ok || !asksForPointCount) return result;
  return static_cast<ResultCode>(-config_.Cfg_MaxGainPoints);
}

ResultCode CKivoCalibration::SelectGainFrame(int32_t dosePoint, int32_t frame) {
  bool lagSeries = false;
  const ResultCode result = GuardedSeriesStep(kFailedToSelect, [&] {
    RequireOpenSeries(GenerationKind::Gain);
    lagSeries = IsLagSeries();
    if (lagSeries) SelectExpLineGainFrame(frame);
  });
  if (result != ResultCode::Ok || lagSeries) return result;
  return CCalibration::SelectGainFrame(dosePoint, frame);
}

void CCalibration::StoreGainFrame(int32_t dosePoint, int32_t frame) {
  const int framesInPoint = config_.Cfg_MaxGainFramesInPoint;
  Require(dosePoint >= 0 && dosePoint < config_.Cfg_MaxGainPoints && frame >= 0 &&
              frame < framesInPoint,
          ResultCode::InvalidArgument);
  const bool withDark = GetOffsetType() == OffsetType::DarkFirst;
  if (withDark && !gainGen_->darks) gainGen_->darks = MakeGainFrameStore();

  FilterGainFrame(frames_.work);
  SaveGainFrame(FormatWString(L"%I64d.raw", int64_t{framesInPoint} * dosePoint + frame));
  if (withDark) {
    FilterGainFrame(frames_.dark);
    gainGen_->darks->Select(dosePoint, frame, frames_.dark);
  }
  gainGen_->lights.Select(dosePoint, frame, frames_.work);
  UpdateGainProgress();
  log_.info(L"Selected the lately frame for generation of gain template.");
}

void CCalibration::FilterGainFrame(FrameView frame) {
  if (config_.Cfg_OdmlEnableWhenGenGain) ApplyOdMlFor(L"gain", {frame});
}

void CCalibration::SaveGainFrame(const std::wstring& fileName) const {
  const ResultCode result = Attempt([&] {
    const std::wstring folder = SubsetFolder(L"gainframes");
    CreateDirectoryIfMissing(folder);
    CCommonTemplateFile file = MakeFramesFile(kGainFramesTypeName, {frames_.work.Bytes()});
    SaveTemplate(file, folder + fileName);
  });
  log_.info(result == ResultCode::Ok
                ? L"Saved the lately frame for generation of gain template."
                : L"Failed to save the lately frame for generation of gain template.");
}

ResultCode CCalibration::ClearDosePoint(int32_t dosePoint) {
  return Guarded(L"Failed to clear the dose point...(%d)", [&] {
    if (generationKind_ == GenerationKind::Defect) {
      ClearDefectDosePoint(dosePoint);
    } else {
      RequireOpenSeries(GenerationKind::Gain);
      Require(dosePoint >= 0 && dosePoint < config_.Cfg_MaxGainPoints, ResultCode::InvalidArgument);
      gainGen_->lights.ClearPoint(dosePoint);
      if (gainGen_->darks) gainGen_->darks->ClearPoint(dosePoint);
      UpdateGainProgress();
    }
    log_.info(L"Cleared the dose point#%d.", dosePoint);
  });
}

ResultCode CCalibration::GenerateGainTemplate() {
  return GuardedSeriesStep(L"Failed to generate gain template...(%d)", [&] {
    RequireSeries(GenerationKind::Gain);
    if (GetOffsetType() == OffsetType::DarkFirst &&
        !IsInGroup(ProductId(), ProductGroup::DarkAndTemplate)) {
      GeneratePreOffsetFromDarks();
    }
    GenerateGainMap(false);
    log_.info(L"Generated gain template.");
  });
}

void CCalibration::GeneratePreOffsetFromDarks() const {
  const ResultCode result = Attempt([&] {
    Require(gainGen_->darks && gainGen_->darks->SelectedCount() > 0, ResultCode::InternalError);
    const std::vector<ConstFrameView> darks = gainGen_->darks->Selected();
    Check(SavePreOffsetTemplate({MeanOf(SumOf(darks), static_cast<int>(darks.size())).Bytes()}));
  });
  if (result == ResultCode::Ok) {
    log_.info(L"Generated pre-offset template.");
  } else {
    log_.warn(L"Failed to generate pre-offset template...(%d)", result);
  }
}

GainFrames CCalibration::RequireGainFrames(bool singleFrame) const {
  const CFrameStore& lights = gainGen_->lights;
  if (singleFrame) {
    Require(lights.IsSelected(0, 0), ResultCode::FramesMissing);
    return {{lights.Selected(0).front()}};
  }
  // The host's count is taken at its word when it says that the table is full.
  const bool tableIsFull = GetAttr(Attr::GainFramesSelected) == GainFrameCount();
  const size_t leastFrames = IsDualFrameProduct() ? 2 : 1;
  for (int point = 0; !tableIsFull && point < config_.Cfg_MaxGainPoints; ++point) {
    Require(lights.Selected(point).size() >= leastFrames, ResultCode::FramesMissing);
  }
  Require(config_.Cfg_MaxGainPoints <= kMaxGainPlanes, ResultCode::InternalError);
  GainFrames points(config_.Cfg_MaxGainPoints);
  for (int point = 0; point < std::ssize(points); ++point) points[point] = lights.Selected(point);
  return points;
}

void CCalibration::GenerateGainMap(bool singleFrame) {
  const GainRecipe recipe{config_, *methods_, CurrentLevels(), IsDualFrameProduct()};
  CGainTemplateFile file;
  DescribeTemplate(file);
  Require(BuildGainTemplate(file, RequireGainFrames(singleFrame), recipe),
          ResultCode::InternalError);
  SaveTemplate(file, GainSavePath());
}

}  // namespace fpdcalib
