// What the engine concludes from the host's attributes. Nothing is cached: the host may change any
// of them between two calls.
#include "defect/finder_setup.h"
#include "engine/kivo_calibration.h"
#include "engine/products.h"

namespace fpdcalib {

Acquisition CCalibration::GetAcquisition() const {
  return {.mode = GetAttr(Attr::AcquisitionMode),
          .subMode = GetAttr(Attr::AcquisitionSubMode),
          .expLineSubMode = GetAttr(Attr::ExpLineSubMode),
          .modeWord = GetAttr(Attr::ModeWord),
          .modeParameter = GetAttr(Attr::FramePeriod)};
}

Margins CCalibration::GetDummyRect() const {
  return {GetIntAttr(Attr::DummyLeft), GetIntAttr(Attr::DummyTop), GetIntAttr(Attr::DummyRight),
          GetIntAttr(Attr::DummyBottom)};
}

bool CCalibration::IsExpLineMode() const {
  return GetAttr(Attr::AcquisitionMode) == AcquisitionMode::ExposureLine;
}

bool CCalibration::InExpLineSubMode(uint32_t subMode) const {
  // The sub-mode attribute counts only while the exposure-line mode is on; in another mode its
  // value is ignored.
  return IsExpLineMode() && GetAttr(Attr::ExpLineSubMode) == subMode;
}

bool CCalibration::TakesSingleDark() const {
  return GetAttr(Attr::AcquisitionMode) == AcquisitionMode::Inner && GetAttr(Attr::SingleDark) == 1;
}

bool CCalibration::IsGosPanel() const {
  // The letter's position, 18, counts from the start of the record; the subtraction turns it into
  // an index into `rest`.
  constexpr size_t kScintillatorLetter = 18 - offsetof(AttributeRecord, rest);
  const uint32_t kind = GetAttr(Attr::PanelKind);
  return kind == PanelKind::Gos ||
         (kind == PanelKind::Described &&
          host_.GetRecord(Attr::PanelDescription).rest[kScintillatorLetter] == 'G');
}

bool CCalibration::UseSizelessTemplateNames() const { return ProductId() == kSizelessProduct; }

bool CCalibration::UsesPairedDefectFrames() const {
  const int product = ProductId();
  return product == kExposureJudgingProduct ||
         (IsInGroup(product, ProductGroup::ConditionalC) && IsContinuous());
}

bool CCalibration::IsDualFrameProduct() const { return ProductId() == kDualFrameProduct; }

bool CKivoCalibration::IsTripleDarkProduct() const {
  const int product = ProductId();
  // A product that is also in ConditionalC loses its triple dark in continuous mode, the same
  // condition under which UsesPairedDefectFrames holds for it.
  return IsInGroup(product, ProductGroup::ThreePlanes) && !GetAcquisition().IsPrepAcq2() &&
         !(IsInGroup(product, ProductGroup::ConditionalC) && IsContinuous());
}

bool CCalibration::IsIdleTimeTooShort() const {
  // Whole seconds, rounded down: 9999 ms count as 9 and are too short for a minimum of 10. A tick
  // of 0 means that no image time is known, which never counts as too short. The comparison is
  // made in 64 bits so that a negative minimum is not turned into a huge unsigned one.
  const uint32_t idleSeconds = (TickCountMs() - lastImageTick_) / 1000;
  return lastImageTick_ != 0 && int64_t{idleSeconds} < config_.Cfg_MinIdleTimeBeforeGenTempl;
}

OffsetType CCalibration::GetOffsetType(bool forPreOffsetSeries) const {
  // Before the first SetSize there are no methods yet, and the host's attributes are not
  // consulted.
  if (!methods_) return OffsetType::Default;
  return DetermineOffsetType(ProductId(), GetAcquisition(), forPreOffsetSeries);
}

DroppedLines CCalibration::GetTileSeamColumns() const {
  // The qualifier is needed, as the plain name would find this member. `methods_` is used
  // unchecked, so SetSize must have run.
  return fpdcalib::GetTileSeamColumns(
      {.productId = GetAttr(Attr::ProductId),
       .isSubProduct6 = GetAttr(Attr::PanelKind) == PanelKind::SubProduct6,
       .binned = GetAttr(Attr::Binning) != 0,
       .roiX = methods_->Geometry().x,
       .width = size_.width});
}

bool CCalibration::RecordLastImageTime() const noexcept {
  // Having nothing to record counts as success. With a minimum of 0, IsIdleTimeTooShort has no use
  // for the time.
  if (config_.Cfg_MinIdleTimeBeforeGenTempl == 0 || lastImageTick_ == 0) return true;
  // Attempt turns the Failure thrown by Require into a code, so a failed write ends in a warning
  // and a false result.
  const ResultCode result = Attempt([&] {
    Require(WriteIniValue(L"params", L"LastImgTimeTick", FormatWString(L"%u", lastImageTick_),
                          folders_.recIni),
            ResultCode::WriteFailed);
  });
  if (result != ResultCode::Ok) log_.warn(L"Failed to record the capture time of the last image.");
  return result == ResultCode::Ok;
}

}  // namespace fpdcalib
