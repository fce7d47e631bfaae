// The corrections of a frame: each chooses its templates, its kernel and its lanes.
#include <algorithm>
#include <cassert>

#include "base/saturate.h"
#include "correction/calibration_methods.h"
#include "correction/exposure_line/dark_drift.h"

namespace fpdcalib {
namespace {

/// The left triangle starts at the left margin; the right one ends at the edge of the frame.
template <class T>
void FillChamfer(ImageView<T> image, const CalibValues& config, T value) {
  if (image.Empty()) return;
  const Margins margins = ClampMargins(config.effectiveMargins, image.GetSize());
  // A top margin near the bottom cuts the triangles short: with a length of 8 and 5 rows left, the
  // rows get 8, 7, 6, 5 and 4 pixels on each side.
  const int rows = std::min(config.Cfg_ChamferingLength, image.Height() - margins.top);
  for (int r = 0; r < rows; ++r) {
    const std::span<T> row = image.Row(margins.top + r);
    const std::span<T> fromMargin = row.subspan(margins.left);
    const size_t length = config.Cfg_ChamferingLength - r;
    std::ranges::fill(fromMargin.first(std::min(length, fromMargin.size())), value);
    std::ranges::fill(row.last(std::min(length, row.size())), value);
  }
}

/// For an offset step that has nothing to subtract.
ResultCode PassOn(FrameView image, ConstFrameView raw, ResultCode result) {
  // A call in place has the same pixels as source and target and needs no copy. Otherwise the
  // target gets the raw pixels even when `result` is an error.
  if (image.Data() != raw.Data()) CopyPixels(raw, image);
  return result;
}

}  // namespace

// Subtracts the dark frame, the pre-offset template or both, and applies the gain on request.
// Without a dark frame, the exposure-line mode without a dynamic line passes the raw pixels on as
// Ok, whatever `alsoGain` says.
ResultCode CCalibrationMethods::ApplyOffsetCalibration(FrameView image, ConstFrameView raw,
                                                       ConstFrameView dark, bool alsoGain) {
  assert(image.GetSize() == geometry_.size && raw.GetSize() == geometry_.size);
  // The old marks must go before the returns below, or ApplyTavikWithDark could skip pixels by the
  // marks of an earlier frame.
  saturation_.Clear();
  if (dark.Empty() && acquisition_.IsExpLineMode() && !acquisition_.HasDynamicExpLine()) {
    return PassOn(image, raw, ResultCode::Ok);
  }
  if (HasPreOffsetTemplate() && IsInGroup(productId_, ProductGroup::DarkAndTemplate) &&
      DetermineOffsetType(productId_, acquisition_, false) == OffsetType::DarkFirst) {
    // This route subtracts the dark frame and the template together, so the template cannot stand
    // in for a missing dark frame as it does in the last return.
    if (dark.Empty()) return PassOn(image, raw, ResultCode::WrongState);
    SubtractOffsetParallel(LanesFor(config_.lanesOfOffset), image.Pixels(), raw.Pixels(),
                           dark.Pixels(), PreOffsetPlane().Pixels(), CurrentLevels());
    return alsoGain ? ApplyGainCalibration(image) : ResultCode::Ok;
  }
  return SubtractAndScale(image, raw, dark.Empty() ? PreOffsetPlane() : dark, alsoGain,
                          config_.lanesOfOffset, config_.lanesOfOffsetAndGain);
}

// Source and target are the same frame, so a missing template leaves `dark` as it was.
ResultCode CCalibrationMethods::CorrectDarkPair(FrameView dark, ConstFrameView dark2) {
  return SubtractAndScale(dark, dark, dark2, /*alsoGain=*/true, {}, {});
}

ResultCode CCalibrationMethods::SubtractAndScale(FrameView image, ConstFrameView raw,
                                                 ConstFrameView offset, bool alsoGain,
                                                 LaneSetting offsetLanes, LaneSetting fusedLanes) {
  // Both templates are checked before a pixel is corrected, so WrongState here never means an
  // offset subtracted without its gain.
  if (offset.Empty() || (alsoGain && !HasGainTemplate())) {
    return PassOn(image, raw, ResultCode::WrongState);
  }
  assert(image.GetSize() == geometry_.size && offset.GetSize() == geometry_.size);
  // A gain template with one target is applied in the same pass as the offset. Otherwise the
  // offset goes first and ApplyGainCalibration scales the result.
  if (alsoGain && gain_.targets.size() == 1) {
    ApplyOffsetGainParallel(LanesFor(fusedLanes), image.Pixels(), raw.Pixels(), offset.Pixels(),
                            gain_.planes, gain_.targets[0], CurrentLevels());
    return ResultCode::Ok;
  }
  SubtractOffsetParallel(LanesFor(offsetLanes), image.Pixels(), raw.Pixels(), offset.Pixels(), {},
                         CurrentLevels());
  return alsoGain ? ApplyGainCalibration(image) : ResultCode::Ok;
}

ResultCode CCalibrationMethods::ApplyGainCalibration(FrameView image) {
  assert(image.GetSize() == geometry_.size);
  if (!HasGainTemplate()) return ResultCode::WrongState;
  const Lanes lanes = LanesFor(config_.lanesOfGain);
  ApplyMultiPointGainParallel(lanes, image.Pixels(), Gain(),
                              ToSegmentSearch(config_.Cfg_MethodOfMultiGain), CurrentLevels());
  // ApplyClippingCalibration stores this threshold, and 0 turns the marking off.
  // ApplyTavikWithDark later leaves the marked pixels alone, so the marks are taken from the
  // values after the gain.
  if (saturationThreshold_ != 0) saturation_.Mark(lanes, image.Pixels(), saturationThreshold_);
  return ResultCode::Ok;
}

DefectSettings CCalibrationMethods::CurrentDefectSettings() const {
  const DefectGenConfig& defect = config_.defectGenConfig;
  return {.margins = config_.effectiveMargins,
          .chamfer = config_.Cfg_ChamferingLength,
          .fullScale = CurrentLevels().max,
          .method = defect.Cfg_DefectMethod,
          .withLinePairs = product_.flag == 0 && defect.Cfg_EnableDoubleBadLineDefect,
          .badLinesMethod = config_.grConfig.SpecialBadLinesMethod,
          .clusterWndRadius = defect.Cfg_ClusterDftWndRadius,
          .clusterRangeRadius = defect.Cfg_ClusterDftRangeRadius,
          .clusterMinSize = defect.Cfg_ClusterDftMinSize,
          .clusterMaxSize = defect.Cfg_ClusterDftMaxSize,
          .expLinePeriod = product_.expLinePeriod,
          .expLineStart = product_.expLineStart,
          .expLineSpansTwoRows = usePreClipValue_};
}

ResultCode CCalibrationMethods::ApplyDefectCalibration(FrameView image,
                                                       const DefectRequest& request) {
  return defects_.ApplyDefectCalibration(image, request, CurrentDefectSettings());
}

// An `explicitClip` of 1 or more holds for this call and leaves the stored threshold alone;
// otherwise a nonzero `clip` is stored for later calls too. For example, `clip` 4000 with
// `explicitClip` 0 clips at 4000, and a next call with 0 for both clips at 4000 again. With
// `explicitClip` 3000 and `clip` 4000 the ceiling is 3000 and 4000 is not stored.
void CCalibrationMethods::ApplyClippingCalibration(FrameView image, uint16_t clip,
                                                   int explicitClip) {
  if (explicitClip < 1 && clip != 0) saturationThreshold_ = clip;
  const uint16_t ceiling = explicitClip >= 1 ? ClampPixel(explicitClip) : saturationThreshold_;
  if (ceiling == 0) return;
  ClipPixelsParallel(LanesFor(config_.lanesOfClipping), image.Pixels(), image.Pixels(),
                     product_.bitDepth, ceiling);
}

// Image, dark frame and marks are cut to the same area, so that equal coordinates mean the same
// pixel. `dark` is changed as well: inside the area its pixels are raised to at least the base.
void CCalibrationMethods::ApplyTavikWithDark(FrameView image, FrameView dark,
                                             double coefficient) const {
  assert(image.GetSize() == geometry_.size && dark.GetSize() == geometry_.size);
  const Rect area = InnerRect(geometry_.size, config_.effectiveMargins);
  SubtractDarkDrift(image.Sub(area), dark.Sub(area), saturation_.Marks(geometry_.size, area),
                    coefficient, ClampPixel(config_.Cfg_Base), CurrentLevels().max);
}

void CCalibrationMethods::MaskChamferInDefectMap(MapView map) const {
  // The template argument is spelled out because the literal 0 would otherwise deduce int and
  // clash with the pixel type.
  FillChamfer<uint8_t>(map, config_, 0);
}

void CCalibrationMethods::FillChamferPixels(FrameView image, uint16_t value) const {
  FillChamfer(image, config_, value);
}

void CCalibrationMethods::ZeroChamferPixels32(ImageView<uint32_t> sums) const {
  FillChamfer<uint32_t>(sums, config_, 0);
}

}  // namespace fpdcalib
