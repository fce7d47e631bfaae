/*
 * Keeps an INI file in memory as sections and entries in file order, with indexes that find their
 * positions by name. Text enters through Parse, which splits it into lines for ParseLine; that in
 * turn calls AddSection and SetValue. The typed getters all look up the stored text through
 * FindValue and convert it on each call. Save writes the content back in a uniform layout, so a
 * file that is read and saved keeps its values and comment texts but not its exact formatting.
 */
#include "config/ini_parser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "config/numbers.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace fpdcalib {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::wstring_view kIniTemporarySuffix = L".bak";

}  // namespace

// Succeeds only if the object holds a section afterwards; an empty file gives false just as an
// unreadable one does. Nothing is cleared first, so loading into a filled object merges, with the
// new values winning.
bool CIniParser::Load(const std::wstring& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return false;
  Parse(*text);
  return !sections_.empty();
}

// Keys ahead of the first header go to a section with an empty name, as `currentSection` starts
// empty on each call.
void CIniParser::Parse(std::string_view text) {
  std::string currentSection;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The extra 1 skips the LF. A last line without one has no such character: for "a=1" the
    // minimum of 4 and 3 keeps remove_prefix within the text.
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    // One CR belongs to a CR LF line end, and one more is tolerated before any line end.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ParseLine(line, currentSection);
  }
}

// The first of the four marks decides what the line is: "a=b;c" sets a to "b;c", while "a;b=c" is
// the comment "b=c". Lines with no mark are dropped. Nothing is trimmed, so "a = 1" passes on the
// key "a " and the value " 1".
void CIniParser::ParseLine(std::string_view line, std::string& currentSection) {
  const size_t mark = line.find_first_of(";#[=");
  if (mark == std::string_view::npos) return;
  const std::string_view rest = line.substr(mark + 1);
  if (line[mark] == '=') {
    SetValue(currentSection, line.substr(0, mark), rest);
  } else if (line[mark] == '[') {
    // The last bracket closes the name, so "[a]b]" names the section "a]b". A header without one
    // is ignored and the previous section goes on.
    const size_t close = rest.rfind(']');
    if (close == std::string_view::npos) return;
    currentSection = rest.substr(0, close);
    AddSection(currentSection);
  } else if (sections_.empty()) {
    headComments_.emplace_back(rest);
  } else if (IniSection* section = FindSection(currentSection)) {
    // The lookup fails only if Parse is called on an object that already has sections, none of
    // them with an empty name, and a comment precedes the first header. That comment is dropped.
    section->comments.emplace_back(rest);
  }
}

// Comments of a section move up below its header, and "#" becomes ";". Keys without a section are
// written under "[]", which ParseLine reads back as the same empty name.
bool CIniParser::Save(const std::wstring& path) const {
  std::string text;
  const auto addLine = [&](std::string_view line) { text.append(line).append(kLineEnd); };
  for (const std::string& comment : headComments_) addLine(";" + comment);
  if (!headComments_.empty()) addLine({});
  for (const IniSection& section : sections_) {
    addLine("[" + section.name + "]");
    for (const std::string& comment : section.comments) addLine(";" + comment);
    for (const Entry& entry : section.entries) addLine(entry.name + "=" + entry.value);
    addLine({});
  }
  return WriteFileAtomically(path, std::as_bytes(std::span(text)), kIniTemporarySuffix) ==
         WriteStatus::Ok;
}

const CIniParser::IniSection* CIniParser::FindSection(std::string_view name) const {
  const std::optional<size_t> position = sectionIndex_.Find(name, SectionNameAt());
  return position ? &sections_[*position] : nullptr;
}

CIniParser::IniSection* CIniParser::FindSection(std::string_view name) {
  return const_cast<IniSection*>(std::as_const(*this).FindSection(name));
}

// The index stores positions in `sections_`, so sections may only be appended; inserting or
// reordering would make it point at the wrong ones.
CIniParser::IniSection& CIniParser::AddSection(std::string_view name) {
  const auto append = [&] { sections_.push_back({std::string(name), {}, {}, {}}); };
  return sections_[sectionIndex_.FindOrAdd(name, SectionNameAt(), append).first];
}

void CIniParser::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  IniSection& found = AddSection(section);
  const auto [position, added] = found.keys.FindOrAdd(key, found.KeyAt(), [&] {
    found.entries.push_back({std::string(key), std::string(value)});
  });
  // A repeated key takes the last value but keeps the place and the spelling of its first
  // appearance.
  if (!added) found.entries[position].value = value;
}

// Null means that the section or the key is missing, which the getters can thus tell from a key
// with an empty value.
const std::string* CIniParser::FindValue(std::string_view section, std::string_view key) const {
  const IniSection* found = FindSection(section);
  if (found == nullptr) return nullptr;
  const std::optional<size_t> position = found->keys.Find(key, found->KeyAt());
  return position ? &found->entries[*position].value : nullptr;
}

// The views refer to names held by this object and must not outlive it.
std::vector<std::string_view> CIniParser::SectionNames() const {
  std::vector<std::string_view> names;
  names.reserve(sections_.size());
  for (const IniSection& section : sections_) names.emplace_back(section.name);
  return names;
}

// Empties `out` when the key is missing, whereas the numeric getters leave it alone so that the
// caller's default survives.
bool CIniParser::GetValue(std::string_view section, std::string_view key, std::string& out) const {
  const std::string* text = FindValue(section, key);
  out = text != nullptr ? *text : std::string();
  return text != nullptr;
}

// The result tells whether the key exists, not whether its text is a number.
bool CIniParser::GetInt(std::string_view section, std::string_view key, int32_t& out) const {
  const std::string* text = FindValue(section, key);
  if (text != nullptr) out = ParseInt(*text);
  return text != nullptr;
}

bool CIniParser::GetBool(std::string_view section, std::string_view key, bool& out) const {
  const std::string* text = FindValue(section, key);
  if (text != nullptr) out = ParseInt(*text) != 0;
  return text != nullptr;
}

bool CIniParser::GetFloat(std::string_view section, std::string_view key, float& out) const {
  const std::string* text = FindValue(section, key);
  if (text != nullptr) out = static_cast<float>(ParseDouble(*text));
  return text != nullptr;
}

bool CIniParser::GetDouble(std::string_view section, std::string_view key, double& out) const {
  const std::string* text = FindValue(section, key);
  if (text != nullptr) out = ParseDouble(*text);
  return text != nullptr;
}

// The result of Load can be ignored: without the file or the key, GetValue leaves `text` empty.
std::wstring ReadLastImgTimeTick(const std::wstring& path) {
  CIniParser ini;
  ini.Load(path);
  std::string text;
  ini.GetValue("params", "LastImgTimeTick", text);
  return AnsiToWString(text);
}

bool WriteIniValue(std::wstring_view section, std::wstring_view key, std::wstring_view value,
                   const std::wstring& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  // A file that exists but cannot be read must not be replaced by one holding just this value. If
  // there is no file, a new one is created.
  if (!text && PathExists(path)) return false;
  CIniParser ini;
  // Parse is used rather than Load because a file without sections is acceptable here, and its
  // comments are kept.
  if (text) ini.Parse(*text);
  ini.SetValue(WStringToAnsi(section), WStringToAnsi(key), WStringToAnsi(value));
  return ini.Save(path);
}

}  // namespace fpdcalib
