#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/image.h"
#include "fpdcalib/fpdcalib.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {

using Attr = HostAttribute;

/// An object from the factory, with a recording host and a work folder of its own. Set attributes
/// and write files, call Initialize, and reach the interface through `->`.
class Detector {
 public:
  Detector(uint32_t productId, Size frameSize) : size(frameSize) {
    host[Attr::ProductId] = productId;
    host[Attr::BitDepth] = 16;
  }

  ICalibration* operator->() const { return calibration.get(); }

  /// At log level debug, in the subset "Default". Without `calibIni` no such file is written.
  ResultCode Initialize(std::optional<std::string_view> calibIni = "[else]") {
    if (calibIni) folder.Write(L"calib.ini", *calibIni);
    return calibration->Initialize(&host, size.width, size.height, size.width, size.height,
                                   folder.Path().c_str(), nullptr, 0);
  }

  /// PrepareCorrection, with `option` as the word of every frame too.
  ResultCode Prepare(uint32_t option) {
    host[Attr::FrameOption] = option;
    return calibration->PrepareCorrection(option);
  }

  /// What came back for the frame, if anything did.
  std::optional<RecordingHost::Received> Push(Frame frame, ImageInfo info) {
    host.received.clear();
    calibration->PushImage(frame.Data(), static_cast<uint32_t>(frame.Bytes().size()), &info);
    if (host.received.empty()) return std::nullopt;
    return host.received.back();
  }
  std::optional<RecordingHost::Received> Push(Frame frame, ImageType type = ImageType::Light) {
    return Push(std::move(frame), Info(type));
  }
  std::optional<RecordingHost::Received> PushFlat(uint16_t level,
                                                  ImageType type = ImageType::Light) {
    return Push(Frame(size, level), type);
  }

  static ImageInfo Info(ImageType type, uint16_t exposureLine = kNoExposureLine) {
    ImageInfo info{};
    info.type = type;
    info.exposureLine = exposureLine;
    return info;
  }

  /// `name` in the subset folder, relative to the work folder.
  static std::wstring InSubset(std::wstring_view name) {
    return L"Correct/Default/" + std::wstring(name);
  }

  std::string Log() const { return folder.Read(L"calibration.log"); }

  const Size size;
  TempFolder folder;
  RecordingHost host;
  /// Last, because its destruction still calls the host and writes the log.
  std::unique_ptr<ICalibration, decltype(&DestroyFpdCalibrationObj)> calibration{
      CreateFpdCalibrationObj(), &DestroyFpdCalibrationObj};
};

}  // namespace fpdcalib::test
