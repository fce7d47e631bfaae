#pragma once

#include <cstdint>

#include "fpdcalib/host_attribute.h"
#include "fpdcalib/image_info.h"

namespace fpdcalib {

/// The second argument of ICalibrationHost::RequestFrame.
enum class RequestKind : uint32_t {
  /// A dark frame: the next of a schedule after `value` milliseconds, or the partner of the light
  /// frame numbered `value`.
  Dark = 0,
  /// The first acquisition of an exposure-line pre-offset series, with a delay of `value`.
  ExposureLine = 1,
  /// A light and a dark frame without exposure, with a delay of `value`.
  Pair = 2,
};

/// The host's side of the interface. The library calls it only on the thread that called in.
///
/// The order of the six operations is part of the binary interface, and nothing virtual may precede
/// them. An exception that one of them throws is caught and logged.
class ICalibrationHost {
 public:
  /// Takes a frame back: `result` is 1 for a good one and 0 for one that was refused or whose
  /// correction failed. `image` and `info` are valid only during the call. `flag` is always 0.
  virtual void ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, ImageInfo* info,
                            uint8_t flag) = 0;

  /// Never called.
  virtual void Reserved1() {}

  /// Stores the attribute in `record->value`.
  virtual void GetAttribute(HostAttribute id, AttributeRecord* record) = 0;

  /// Never called.
  virtual void Reserved3() {}

  /// Asks for a further frame. The host pushes it later, not from inside this call.
  virtual void RequestFrame(uint32_t value, RequestKind kind) = 0;

  /// Keeps `record->value` as the attribute.
  virtual void SetAttribute(HostAttribute id, AttributeRecord* record) = 0;

 protected:
  /// The library never destroys its host.
  ~ICalibrationHost() = default;
};

}  // namespace fpdcalib
