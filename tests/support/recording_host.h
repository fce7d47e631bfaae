#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "fpdcalib/host.h"

namespace fpdcalib::test {

/// A host that keeps its attributes in a map and records everything it is handed.
class RecordingHost final : public ICalibrationHost {
 public:
  struct Received {
    uint8_t result;
    std::vector<uint16_t> pixels;
    uint32_t bytes;
    ImageInfo info;
  };
  using Request = std::pair<uint32_t, RequestKind>;

  std::map<HostAttribute, uint32_t> attributes;
  /// Byte 18 of the record of HostAttribute::PanelDescription.
  char scintillatorLetter = 0;
  std::vector<Received> received;
  /// Without this, `received` holds no pixels.
  bool keepsPixels = true;
  std::vector<Request> requests;
  /// Runs at the end of every callback, for example to throw.
  std::function<void()> onCallback = [] {};

  uint32_t& operator[](HostAttribute id) { return attributes[id]; }

  void ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, ImageInfo* info,
                    uint8_t /*flag*/) override {
    const size_t count = keepsPixels && image != nullptr ? bytes / sizeof(uint16_t) : 0;
    received.push_back({result, {image, image + count}, bytes, *info});
    onCallback();
  }

  void GetAttribute(HostAttribute id, AttributeRecord* record) override {
    const auto found = attributes.find(id);
    record->value = found != attributes.end() ? found->second : 0;
    record->rest[18 - offsetof(AttributeRecord, rest)] = scintillatorLetter;
    onCallback();
  }

  void RequestFrame(uint32_t value, RequestKind kind) override {
    requests.emplace_back(value, kind);
    onCallback();
  }

  void SetAttribute(HostAttribute id, AttributeRecord* record) override {
    attributes[id] = record->value;
    onCallback();
  }
};

}  // namespace fpdcalib::test
