// The host's side of the library: what an acquisition program has to provide.
#pragma once

#include <fpdcalib/fpdcalib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "panel.h"

namespace demo {

/// Throws unless `result` is Ok.
void Check(fpdcalib::ResultCode result);

/// The library's paths are UTF-16 on Windows and UTF-32 elsewhere. The standard library's own
/// conversions for wchar_t are of no use on Linux, where they throw on all but ASCII.
std::wstring ToLibraryPath(const std::filesystem::path& path);
std::filesystem::path FromLibraryPath(std::wstring_view path);

class Host final : private fpdcalib::ICalibrationHost {
 public:
  Host();

  fpdcalib::ICalibration* operator->() const { return calibration_.get(); }

  /// Reads the configuration of `workFolder` and keeps the templates there.
  void Initialize(const std::filesystem::path& workFolder);

  /// Chooses the corrections, and asks for all of them on every frame.
  void Prepare(uint32_t option);

  /// The frame as it came back; nothing when the library has kept it. Throws when it has failed.
  std::optional<Pixels> Push(Pixels frame, fpdcalib::ImageType type = fpdcalib::ImageType::Light);

  int Attribute(fpdcalib::HostAttribute id) { return static_cast<int>(attributes_[id]); }

 private:
  void ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, fpdcalib::ImageInfo* info,
                    uint8_t flag) override;
  void GetAttribute(fpdcalib::HostAttribute id, fpdcalib::AttributeRecord* record) override;
  void RequestFrame(uint32_t value, fpdcalib::RequestKind kind) override;
  void SetAttribute(fpdcalib::HostAttribute id, fpdcalib::AttributeRecord* record) override;

  std::map<fpdcalib::HostAttribute, uint32_t> attributes_;
  std::optional<Pixels> received_;
  bool failed_ = false;
  /// Last, because the library still calls its host while it is being destroyed.
  std::unique_ptr<fpdcalib::ICalibration, decltype(&DestroyFpdCalibrationObj)> calibration_;
};

}  // namespace demo
