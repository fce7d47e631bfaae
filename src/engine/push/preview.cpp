// Previews bypass the push paths and touch none of the object's frames. Each goes back as a good
// one: uncorrected, if need be.
#include "correction/exposure_line/preview.h"

#include "correction/frame_tools.h"
#include "engine/kivo_calibration.h"
#include "engine/raw_file.h"

namespace fpdcalib {

// Whatever happens in the attempt, the host receives one image. On failure that is the caller's
// own buffer, because the preview may be missing or half corrected by then.
void CKivoCalibration::PushPreviewImage(uint16_t* image, uint32_t bytes, const ImageInfo& info) {
  Frame preview;
  const ResultCode result = Attempt([&] {
    const Size size{GetIntAttr(Attr::PreviewWidth), GetIntAttr(Attr::PreviewHeight)};
    // A preview may not be larger than the full frame. CorrectPreviewImage divides the full size
    // by the preview size and then divides by the result, which must therefore be at least 1.
    Require(!size.Empty() && size.width <= size_.width && size.height <= size_.height &&
                bytes == size.Area() * sizeof(uint16_t),
            ResultCode::InvalidArgument);
    // The corrections run on this copy, which keeps the caller's pixels intact as the fallback.
    preview = Frame(ConstFrameView(image, size));
    if (config_.Cfg_EnableFillDummy) FillPreviewDummy(preview, info.type);
    CorrectPreviewImage(preview, info);
  });
  if (result == ResultCode::InvalidArgument) {
    log_.alarm(L"Failed to correct prev image...Wrong size.");
  } else if (result != ResultCode::Ok) {
    log_.alarm(L"Failed to push preview image...Exception. %d", 0);
  }
  host_.ReceiveImage(true, result == ResultCode::Ok ? preview.Data() : image, bytes, info);
}

void CKivoCalibration::FillPreviewDummy(FrameView preview, ImageType type) const {
  // The whole-number factor serves both directions. A reference width of 3072 and a preview width
  // of 1024 give 3, so a margin of 12 lines becomes 4. A preview wider than the reference gives 0
  // and is left unfilled, which also avoids the division by zero.
  const uint32_t factor = GetAttr(Attr::PreviewReferenceWidth) / preview.Width();
  if (factor == 0) return;
  const auto scaled = [&](int lines) {
    return SaturateCast<int>(static_cast<float>(lines) / static_cast<float>(factor));
  };
  const Margins& full = config_.effectiveMargins;
  FillDummy(preview, FullScale(),
            {scaled(full.left), scaled(full.top), scaled(full.right), scaled(full.bottom)});
  if (StepImagesAllowed()) SaveStepImage(preview, L"filldummy", type);
}

void CKivoCalibration::CorrectPreviewImage(FrameView preview, const ImageInfo& info) const {
  // Without an exposure line there is no place to correct. The early return is no failure, so the
  // preview still goes out as it is.
  if (info.exposureStatus == ExposureStatus::None || info.exposureLine == kNoExposureLine) {
    log_.alarm(L"Failed to correct prev image...No expline.");
    return;
  }
  log_.info(L"To push PREV image.(ImageType: 0x%x)", ImageType{info.type});
  const bool dumps = StepImagesAllowed();
  if (dumps) SaveRawFile(preview, SubsetFolder(L"stepimg") + L"Src_PREV.raw");

  const int columnScale = size_.width / preview.Width();
  const int rowScale = size_.height / preview.Height();
  const Margins dummy = GetDummyRect();
  // Integer division rounds the margins down: 10 columns at a scale of 3 become 3.
  const Margins margins{dummy.left / columnScale, dummy.top / rowScale, dummy.right / columnScale,
                        dummy.bottom / rowScale};
  const int period = GetIntAttr(Attr::GateBandHeight);

  // The two branches differ in more than method. The remedy works from the exposure line and band
  // height alone and clips to the Pre value, while the other lists the bands in full-frame rows,
  // maps them through rowScale and uses the Post value.
  if (config_.Cfg_FsyncLossOffsetCorrectRemedy == 1) {
    RemedyPreviewBands(preview, static_cast<int16_t>(info.exposureLine),
                       static_cast<int16_t>(period), margins, FullScale(),
                       ClampPixel(config_.Cfg_ClippingPreValue));
  } else {
    const PreviewBands bands =
        ListPreviewBands(size_.height, period, GetIntAttr(Attr::GateBandOffset), info.exposureLine,
                         info.exposureStatus);
    // This error raises an alarm only; the bands that were listed are interpolated all the same.
    if (bands.expLineError) log_.alarm(L"Failed to correct prev image...Expline error.");
    InterpolatePreviewBands(preview, bands, rowScale, margins,
                            ClampPixel(config_.Cfg_ClippingPostValue));
  }
  if (dumps) SaveRawFile(preview, SubsetFolder(L"stepimg") + L"Corr_PREV.raw");
}

}  // namespace fpdcalib
