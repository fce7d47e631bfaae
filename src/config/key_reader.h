// Reading tables of INI keys into the fields of a record.
//
// A record is read in one or two passes. The first takes each key from its own section; the second
// takes every key from one child section, which therefore needs to hold only what differs.
//
//   pass.Section("offset").Read({
//       {"Cfg_Base", &record.base},
//       {"Cfg_PreOffsetTotalFrames", &record.frames},
//   });
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "config/ini_parser.h"

namespace fpdcalib {

/// The type of a field decides how its key is converted. A bool is set by any integer but 0; the
/// unsigned types keep the low bits of the integer.
using KeyField = std::variant<bool*, int32_t*, uint8_t*, uint16_t*, uint32_t*, float*, double*>;

struct Key {
  std::string_view name;
  KeyField field;
};

/// Reads from one section. A missing key leaves its field as it is.
class CSectionReader {
 public:
  CSectionReader(const CIniParser& ini, std::string_view section) : ini_(ini), section_(section) {}

  /// True when the key exists.
  bool Read(std::string_view key, KeyField field) const;

  /// Reads the keys in their order.
  void Read(std::initializer_list<Key> keys) const;

 private:
  const CIniParser& ini_;
  std::string_view section_;
};

/// One pass over an INI file.
class CKeyPass {
 public:
  /// An empty `child` makes the first pass.
  explicit CKeyPass(const CIniParser& ini, std::string_view child = {})
      : ini_(ini), child_(child) {}

  /// Where this pass finds the keys that belong to the section `name`.
  CSectionReader Section(std::string_view name) const {
    return {ini_, child_.empty() ? name : child_};
  }

 private:
  const CIniParser& ini_;
  std::string_view child_;
};

}  // namespace fpdcalib
