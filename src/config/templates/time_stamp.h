#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fpdcalib {

/// The local time at which a template file was written.
struct DBTimeStamp {
  /// The current time.
  DBTimeStamp() { SetNow(); }
  explicit DBTimeStamp(std::string_view text) { FromString(text); }

  void SetNow();

  /// For example "2024-03-09 14:05:07.042".
  std::string ToString() const;

  /// Reads the form that ToString writes; any other text gives all zeros.
  void FromString(std::string_view text);

  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

}  // namespace fpdcalib
