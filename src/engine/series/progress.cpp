// The attributes through which the host follows a series.
#include "engine/kivo_calibration.h"

namespace fpdcalib {

int64_t CCalibration::GainFrameCount() const {
  return int64_t{config_.Cfg_MaxGainFramesInPoint} * config_.Cfg_MaxGainPoints;
}

int64_t CCalibration::DefectFrameCount() const {
  const DefectGenConfig& defect = config_.defectGenConfig;
  return int64_t{defect.Cfg_DoseCount} - 1 + defect.Cfg_FramesOfHighestDose;
}

int64_t CCalibration::DefectSelectionCount() const {
  return DefectFrameCount() * (UsesPairedDefectFrames() ? 2 : 1);
}

void CCalibration::SetCount(Attr id, int64_t count) const {
  SetAttr(id, SaturateCast<uint32_t>(count));
}

void CCalibration::AnnounceFramesNeeded(const FramesNeeded& needed) const {
  SetCount(Attr::PreOffsetFramesNeeded, needed.preOffset);
  SetCount(Attr::PreOffsetFramesAcquired, 0);
  SetCount(Attr::GainFramesNeeded, needed.gain);
  SetCount(Attr::GainFramesSelected, 0);
  SetCount(Attr::DefectFramesNeeded, needed.defect);
  SetCount(Attr::DefectFramesSelected, 0);
  SetCount(Attr::LagPairsNeeded, needed.lagPairs);
  SetCount(Attr::LagPairsSelected, 0);
}

void CCalibration::ResetGenerationProgress() {
  AnnounceFramesNeeded({.preOffset = config_.Cfg_PreOffsetTotalFrames,
                        .gain = GainFrameCount(),
                        .defect = DefectSelectionCount(),
                        .lagPairs = 0});
}

void CKivoCalibration::ResetGenerationProgress() {
  if (DynamicChildIsStale()) LoadConfigFiles();
  if (IsDynamic()) return CCalibration::ResetGenerationProgress();
  AnnounceFramesNeeded({.preOffset = PreOffsetFramesNeeded(),
                        .gain = GainFramesNeeded(InExpLineSubMode(ExpLineSubMode::Defect)),
                        .defect = DefectFrameCount(),
                        .lagPairs = kLagFrameCount / 2});
}

int64_t CKivoCalibration::PreOffsetFramesNeeded() const {
  constexpr int64_t kScheduleFrames = kCycleCount * std::ssize(kNormalSchedule);
  if (IsTripleDarkProduct()) return kScheduleFrames;
  if (TakesSingleDark()) return 1;
  if (IsExpLineMode()) return 2;
  return AveragesPreOffsetFrames() ? config_.Cfg_PreOffsetTotalFrames : kScheduleFrames;
}

int64_t CKivoCalibration::GainFramesNeeded(bool tenFrames) const {
  constexpr int kPlainFrames = 5;
  if (config_.Cfg_MaxGainPoints > 1) return GainFrameCount();
  return tenFrames ? kLagFrameCount : kPlainFrames;
}

void CCalibration::UpdateGainProgress() const {
  const int64_t darkCount = gainGen_->darks ? gainGen_->darks->SelectedCount() : 0;
  SetCount(Attr::GainFramesSelected, gainGen_->lights.SelectedCount());
  if (GetOffsetType() == OffsetType::DarkFirst) SetCount(Attr::PreOffsetFramesAcquired, darkCount);
}

void CCalibration::UpdateDefectProgress() const {
  const auto end = selectedDefectFrames_.lower_bound(DefectSelectionCount());
  SetCount(Attr::DefectFramesSelected, std::distance(selectedDefectFrames_.begin(), end));
}

}  // namespace fpdcalib
