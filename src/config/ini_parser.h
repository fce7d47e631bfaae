#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fpdcalib {

/// One INI file in memory: sections of keys and comments, in the order of their first appearance.
///
/// Sections and keys are found without regard to the case of ASCII letters. Nothing is trimmed:
/// "a = 1" gives the key "a " the value " 1".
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

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  struct IniSection {
    std::string name;
    std::vector<Entry> entries;
    std::vector<std::string> comments;
  };

  void ParseLine(std::string_view line, std::string& currentSection);
  IniSection& AddSection(std::string_view name);
  const std::string* FindValue(std::string_view section, std::string_view key) const;

  std::vector<std::string> headComments_;
  std::vector<IniSection> sections_;
};

/// Equality in which only ASCII letters ignore their case.
bool EqualsNoCase(std::string_view a, std::string_view b);

/// The text of "LastImgTimeTick" in section "params" of a "rec.ini"; empty when there is none.
std::wstring ReadLastImgTimeTick(const std::wstring& path);

/// Sets one key of an INI file and keeps the others; a missing file is created. False, with the
/// file left as it was, when it exists but cannot be read or when it cannot be written.
bool WriteIniValue(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                   const std::wstring& path);

}  // namespace fpdcalib
