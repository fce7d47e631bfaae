#pragma once

#include <optional>

#include "correction/product_groups.h"
#include "support/detector.h"

namespace fpdcalib::fuzz {

/// Pushes the frames of one exposure in the order that the detector's product and mode expect, up
/// to the first that fails. Answers the last frame that came back.
inline std::optional<test::RecordingHost::Received> Expose(test::Detector& detector,
                                                           const Frame& light, const Frame& dark,
                                                           ImageInfo info) {
  test::RecordingHost& host = detector.host;
  const Acquisition acquisition{.mode = host[HostAttribute::AcquisitionMode],
                                .subMode = host[HostAttribute::AcquisitionSubMode],
                                .modeWord = host[HostAttribute::ModeWord]};
  const OffsetType type =
      DetermineOffsetType(static_cast<int>(host[HostAttribute::ProductId]), acquisition, false);
  const auto push = [&](const Frame& frame, ImageType frameType) {
    info.type = frameType;
    return detector.Push(frame, info);
  };

  if (type == OffsetType::DarkFirst || type == OffsetType::ExpLine) {
    if (auto answer = push(dark, ImageType::Dark); answer && answer->result == 0) return answer;
  }
  auto answer = push(light, ImageType::Light);
  const bool waitsForDark =
      !answer || (answer->result == 1 && answer->info.type == ImageType::PreviewInformation);
  return waitsForDark ? push(dark, ImageType::ExposureLine) : answer;
}

}  // namespace fpdcalib::fuzz
