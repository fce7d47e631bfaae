#include "correction/calibration_methods.h"

#include <algorithm>

#include "base/saturate.h"
#include "config/paths.h"
#include "correction/kernels/pool_registry.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

/// The binning code that joins two rows and no columns. Any other code n joins n + 1 of both.
constexpr uint32_t kBinRowsOnly = 129;

/// One direction of the frame. The numbers come from the host, hence the 64 bits.
struct Axis {
  int64_t binning;
  int64_t roiStart;
  int64_t roiLength;
  int64_t fullLength;
  int64_t leadingMargin;
  int64_t trailingMargin;

  /// Rounded up to whole binned lines.
  int64_t Binned(int64_t lines) const { return (lines - 1 + binning) / binning; }
  int64_t LinesAfterRoi() const { return fullLength - roiStart - roiLength; }

  /// First and last line of the region of interest inside the effective margins.
  int64_t First() const { return leadingMargin; }
  int64_t Last() const { return roiLength - trailingMargin - 1; }

  int Begin(int64_t fromCentre) const { return Limit(Binned(fullLength / 2 + fromCentre)); }
  int End(int64_t fromCentre) const { return Limit((fullLength / 2 + fromCentre) / binning); }
  int Limit(int64_t line) const {
    return SaturateCast<int>(std::min(std::max(line - roiStart, First()), Last()));
  }
};

Axis Columns(const FrameGeometry& frame, uint32_t binning, const Margins& margins) {
  const int64_t factor = binning == kBinRowsOnly ? 1 : int64_t{binning} + 1;
  return {factor, frame.x, frame.size.width, frame.fullSize.width, margins.left, margins.right};
}

Axis Rows(const FrameGeometry& frame, uint32_t binning, const Margins& margins) {
  const int64_t factor = binning == kBinRowsOnly ? 2 : int64_t{binning} + 1;
  return {factor, frame.y, frame.size.height, frame.fullSize.height, margins.top, margins.bottom};
}

bool Fits(int start, int length, int fullLength) {
  return start >= 0 && length >= 1 && length <= kMaxFrameSide &&
         int64_t{start} + length <= fullLength;
}

}  // namespace

CCalibrationMethods::CCalibrationMethods(bool sizelessNames, const CalibValues& config)
    : config_(config), sizelessNames_(sizelessNames), poolClientId_(RegisterThreadPoolClient()) {}

CCalibrationMethods::~CCalibrationMethods() { UnregisterThreadPoolClient(poolClientId_); }

ResultCode CCalibrationMethods::SetSize(const FrameGeometry& geometry, int productId,
                                        uint32_t binning) {
  if (!Fits(geometry.x, geometry.size.width, geometry.fullSize.width) ||
      !Fits(geometry.y, geometry.size.height, geometry.fullSize.height)) {
    return ResultCode::InvalidArgument;
  }
  if (geometry.size != geometry_.size) ReleaseTemplates();
  saturation_.Resize(geometry.size.Area());
  geometry_ = geometry;
  productId_ = productId;
  binning_ = binning;

  const ProductRecord* product = CFpdProdManager::Find(productId);
  if (product == nullptr) return ResultCode::Failed;
  product_ = *product;
  return ResultCode::Ok;
}

ResultCode CCalibrationMethods::PrepareCorrection(const Acquisition& acquisition,
                                                  const std::wstring& workDir,
                                                  const std::wstring& subset,
                                                  bool usePreClipValue) {
  prepared_ = false;
  templateDir_ = NormalizeSeparators(workDir + L"Correct" + kSeparator +
                                     AddTrailingBackslash(subset.empty() ? L"Default" : subset));
  if (!IsDirectory(templateDir_)) return ResultCode::InvalidArgument;

  acquisition_ = acquisition;
  preOffsetKind_ = SelectPreOffsetKind();
  usePreClipValue_ = usePreClipValue;
  saturationThreshold_ =
      ClampPixel(usePreClipValue ? config_.Cfg_ClippingPreValue : config_.Cfg_ClippingPostValue);
  prepared_ = true;
  return ResultCode::Ok;
}

Margins CCalibrationMethods::ComputeEffectiveRect(const Margins& dummyLines) const {
  const Axis columns = Columns(geometry_, binning_, {});
  const Axis rows = Rows(geometry_, binning_, {});
  const auto inRoi = [&](int64_t lines, int64_t outside) {
    return SaturateCast<int>(geometry_.IsRoi() ? std::max<int64_t>(lines - outside, 0) : lines);
  };
  return {inRoi(columns.Binned(dummyLines.left), columns.roiStart),
          inRoi(rows.Binned(dummyLines.top), rows.roiStart),
          inRoi(columns.Binned(dummyLines.right), columns.LinesAfterRoi()),
          inRoi(rows.Binned(dummyLines.bottom), rows.LinesAfterRoi())};
}

Rect CCalibrationMethods::ComputeEffectiveRect(const Rect& fromCentre) const {
  const Axis columns = Columns(geometry_, binning_, config_.effectiveMargins);
  const Axis rows = Rows(geometry_, binning_, config_.effectiveMargins);
  if (fromCentre == Rect{0, 0, 0, 0}) {
    return {SaturateCast<int>(columns.First()), SaturateCast<int>(rows.First()),
            SaturateCast<int>(columns.Last()), SaturateCast<int>(rows.Last())};
  }
  return {columns.Begin(fromCentre.left), rows.Begin(fromCentre.top), columns.End(fromCentre.right),
          rows.End(fromCentre.bottom)};
}

ConstFrameView CCalibrationMethods::PreOffsetPlane(size_t index) const {
  if (preOffset_.empty()) return {};
  return preOffset_[std::min(index, preOffset_.size() - 1)];
}

void CCalibrationMethods::ReleaseTemplates() {
  ReleasePreOffsetTemplate();
  ReleaseGainData();
  ReleaseDefectData();
}

}  // namespace fpdcalib
