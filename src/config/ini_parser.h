#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/name_index.h"

namespace fpdcalib {

/// One INI file in memory: sections of keys and comments, in the order of their first appearance.
///
/// Sections and keys are found without regard to the case of ASCII letters. Nothing is trimmed:
/// "a = 1" gives the key "a " the value " 1". Finding or setting a name takes constant time, so a
/// damaged file of many names loads in time linear in its size.
class CIniParser {
 public:
  /// Adds the content of a file to what the parser holds. False when the file cannot be read,
  /// which changes nothing, or when the parser holds no section afterwards.
  bool Load(const std::wstring& path);

  /// Adds `text` as Load adds a file.
  void Parse(std::string_view text);

  /// Replaces the file by the whole content, with CR LF line ends. False leaves it as it was.
  [[nodiscard]] bool Save(const std::wstring& path) const;

  /// Adds the section and the key where they are missing.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);

  /// False and an empty `out` for a missing key.
  bool GetValue(std::string_view section, std::string_view key, std::string& out) const;

  // These answer whether the key exists, and leave `out` alone when it does not. The value is the
  // number that the text starts with, or 0 (see config/numbers.h).
  bool GetInt(std::string_view section, std::string_view key, int32_t& out) const;
  bool GetBool(std::string_view section, std::string_view key, bool& out) const;
  bool GetFloat(std::string_view section, std::string_view key, float& out) const;
  bool GetDouble(std::string_view section, std::string_view key, double& out) const;

  /// The names of the sections, spelled and ordered as first met.
  std::vector<std::string_view> SectionNames() const;

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  struct IniSection {
    std::string name;
    std::vector<Entry> entries;
    CNameIndex keys;  ///< Of the entries' names.
    std::vector<std::string> comments;

    auto KeyAt() const {
      return [this](size_t position) -> std::string_view { return entries[position].name; };
    }
  };

  auto SectionNameAt() const {
    return [this](size_t position) -> std::string_view { return sections_[position].name; };
  }
  void ParseLine(std::string_view line, std::string& currentSection);
  IniSection* FindSection(std::string_view name);
  const IniSection* FindSection(std::string_view name) const;
  IniSection& AddSection(std::string_view name);
  const std::string* FindValue(std::string_view section, std::string_view key) const;

  std::vector<std::string> headComments_;
  std::vector<IniSection> sections_;
  CNameIndex sectionIndex_;  ///< Of the sections' names.
};

/// The text of "LastImgTimeTick" in section "params" of a "rec.ini"; empty when there is none.
std::wstring ReadLastImgTimeTick(const std::wstring& path);

/// Sets one key of an INI file and keeps the others; a missing file is created. False, with the
/// file left as it was, when it exists but cannot be read or when it cannot be written.
bool WriteIniValue(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                   const std::wstring& path);

}  // namespace fpdcalib
