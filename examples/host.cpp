/*
 * Passes frames and attributes between the demo and the calibration library. Push hands over a
 * frame, the library answers through ReceiveImage, and Push then turns the stored outcome into a
 * return value or an exception. This needs the answer to arrive before PushImage returns.
 * Attributes travel both ways through one map, which the library reads and writes through the
 * callbacks and the demo reads through Attribute.
 */
#include "host.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace demo {

using namespace fpdcalib;

void Check(ResultCode result) {
  if (result == ResultCode::Ok) return;
  throw std::runtime_error("the library answered " + std::to_string(static_cast<int>(result)) +
                           "; see calibration.log");
}

using WideUnit = std::conditional_t<sizeof(wchar_t) == 2, char16_t, char32_t>;

std::wstring ToLibraryPath(const std::filesystem::path& path) {
  // The path class does the conversion. WideUnit is as wide as wchar_t, so the units can then be
  // copied one by one.
  const std::basic_string<WideUnit> units = path.string<WideUnit>();
  return {units.begin(), units.end()};
}

std::filesystem::path FromLibraryPath(std::wstring_view path) {
  return std::basic_string<WideUnit>(path.begin(), path.end());
}

Host::Host()
    : attributes_{{HostAttribute::ProductId, 48},
                  {HostAttribute::BitDepth, 16},
                  {HostAttribute::ModeWord, ModeWord::Continuous},
                  {HostAttribute::GateBandHeight, 256}},
      calibration_(CreateFpdCalibrationObj(), &DestroyFpdCalibrationObj) {
  if (!calibration_) throw std::bad_alloc();
}

void Host::Initialize(const std::filesystem::path& workFolder) {
  constexpr uint32_t kLogFromInfo = 1;
  // The library calls back through this pointer later, so the host must not move after this.
  Check(calibration_->Initialize(this, kWidth, kHeight, kWidth, kHeight,
                                 ToLibraryPath(workFolder).c_str(), nullptr, kLogFromInfo));
}

void Host::Prepare(uint32_t option) {
  Check(calibration_->PrepareCorrection(option));
  // Set only after the library has accepted the option; a refusal throws and leaves the old value.
  attributes_[HostAttribute::FrameOption] = option;
}

std::optional<Pixels> Host::Push(Pixels frame, ImageType type) {
  ImageInfo info{};
  info.type = type;
  info.exposureLine = kNoExposureLine;
  calibration_->PushImage(frame.data(), kPixelCount * sizeof(uint16_t), &info);
  // Reading the flag also resets it, so one failed frame does not condemn the next.
  if (std::exchange(failed_, false))
    throw std::runtime_error("a frame failed; see calibration.log");
  return std::exchange(received_, std::nullopt);
}

// `bytes` counts bytes, not pixels: a full frame of 2097152 bytes yields 1048576 pixels.
void Host::ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, ImageInfo* /*info*/,
                        uint8_t /*flag*/) {
  // The pixels are the library's, and valid only during this call.
  received_.emplace(image, image + bytes / sizeof(uint16_t));
  failed_ = result == 0;
}

void Host::GetAttribute(HostAttribute id, AttributeRecord* record) {
  // An attribute that nobody has set is created here and reads as 0.
  record->value = attributes_[id];
}

void Host::RequestFrame(uint32_t /*value*/, RequestKind /*kind*/) {
  // In continuous acquisition the frames come unasked.
}

void Host::SetAttribute(HostAttribute id, AttributeRecord* record) {
  attributes_[id] = record->value;
}

}  // namespace demo
