/*
 * Checks the ini parser, the reading of numbers from its values, and the functions that write a
 * single value into a file. Tables fix the rules for single lines and numbers. For longer inputs,
 * LinearIni serves as a slow model: it gets the same random or large texts as CIniParser, and both
 * lookups and saved bytes must agree. A rule changed in the parser must therefore be changed in
 * the model too. The tests of WriteIniValue look at the whole folder after a failure, not just at
 * the result.
 */
#include "config/ini_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <limits>

#include "config/numbers.h"
#include "platform/file.h"
#include "platform/format.h"
#include "support/fake_system.h"
#include "support/frames.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The first of the marks ; # [ = decides. In "k;x=1" the semicolon comes first, so the line is a
// comment, whereas "k=a=b;c#d[e]" is a key with all the rest as its value. "]x[t" opens a section
// but does not close it and is ignored, so "s" goes on. A name reaches to the last bracket, which
// gives "a]b". Spaces around "=" belong to the key and the value.
TEST(IniParser, TheFirstMarkOfALineDecidesItsKind) {
  const struct {
    const char* text;
    const char* section;
    const char* key;
    const char* value;  // Null: not found.
  } cases[] = {
      {"[s]\r\nk=v\r\n", "S", "K", "v"},
      {"[s]\nk=v\r", "s", "k", "v"},
      {"[s]\nk = v", "s", "k", nullptr},
      {"[s]\nk = v", "s", "k ", " v"},
      {"[s]\nk=a=b;c#d[e]", "s", "k", "a=b;c#d[e]"},
      {"[s]\nk;x=1", "s", "k;x", nullptr},
      {"[s]\n #k=1", "s", " #k", nullptr},
      {"[s]\n]x[t\nk=v", "s", "k", "v"},
      {"\xEF\xBB\xBF[a]b] c\nk=v", "a]b", "k", "v"},
      {"k=v\n[s]", "", "k", "v"},
      {"[s]\n[]\nk=v", "", "k", "v"},
      {"[s]\nk=1\n[t]\nk=2\n[S]\nK=3", "s", "k", "3"},
      {"[s]\n\xE4=v", "s", "\xC4", nullptr},
  };
  for (const auto& c : cases) {
    CIniParser ini;
    ini.Parse(c.text);
    // A failed lookup must empty the string, not leave the old text in it.
    std::string value = "stale";
    EXPECT_EQ(ini.GetValue(c.section, c.key, value), c.value != nullptr) << c.text;
    EXPECT_EQ(value, c.value != nullptr ? c.value : "") << c.text;
  }
}

TEST(IniParser, LoadsAddUpAndSaveWritesTheNormalForm) {
  const TempFolder folder;
  folder.Write(L"comments.ini", "#head\n");
  folder.Write(L"a.ini", "top=1\n[Sec]\nKey=2\n#late\nplain text\n");
  folder.Write(L"b.ini", "[SEC]\nother=4\nKEY=3\n");
  CIniParser ini;
  EXPECT_FALSE(ini.Load(folder.Path(L"missing.ini")));
  // False means that neither a section nor a key was found, yet the comment is kept and appears as
  // ";head" in the saved file.
  EXPECT_FALSE(ini.Load(folder.Path(L"comments.ini")));
  EXPECT_TRUE(ini.Load(folder.Path(L"a.ini")));
  // Loading again merges. The key keeps its first spelling and place and takes the new value, so
  // the result is "Key=3", with "other" behind it.
  EXPECT_TRUE(ini.Load(folder.Path(L"b.ini")));
  ini.SetValue("new", "k", "");
  ASSERT_TRUE(ini.Save(folder.Path(L"a.ini")));
  EXPECT_EQ(folder.Read(L"a.ini"),
            ";head\r\n\r\n[]\r\ntop=1\r\n\r\n[Sec]\r\n;late\r\nKey=3\r\nother=4\r\n\r\n"
            "[new]\r\nk=\r\n\r\n");
}

/// The first item of that name; null when there is none.
template <class Items>
auto* Find(Items& items, std::string_view name) {
  const auto same = [&](const auto& item) { return EqualsNoCase(item.name, name); };
  const auto found = std::find_if(items.begin(), items.end(), same);
  // The pointer leads into `items` and may dangle once an item is added.
  return found == items.end() ? nullptr : &*found;
}

/// The parser as plain lists searched from the front, for comparison with the indexed one.
class LinearIni {
 public:
  // Cuts the text into lines and acts on the first mark of each. `current` is local, so every call
  // starts in the nameless section again, whatever section the text before ended in.
  void Parse(std::string_view text) {
    std::string current;
    for (std::string_view rest = text; !rest.empty();) {
      const size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      // The extra character is the line feed. The last line may have none, and removing more than
      // is left would be undefined.
      rest.remove_prefix(std::min(line.size() + 1, rest.size()));
      // A line that ends in a line feed loses up to two carriage returns, the last line without
      // one only a single one: "v\r\r\n" gives "v", but "v\r\r" at the end gives "v\r".
      if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      const size_t mark = line.find_first_of(";#[=");
      if (mark == std::string_view::npos) continue;
      const std::string_view after = line.substr(mark + 1);
      if (line[mark] == '=') {
        SetValue(current, line.substr(0, mark), after);
      } else if (line[mark] == '[') {
        if (after.rfind(']') == std::string_view::npos) continue;
        current = after.substr(0, after.rfind(']'));
        // Creates the section even if no key follows, because an empty one is saved too.
        Section(current);
      } else if (sections_.empty()) {
        head_.emplace_back(after);
      } else if (Find(sections_, current) != nullptr) {
        // A comment is dropped if its section does not exist. That happens when a later text
        // starts with a comment and no nameless section has been made.
        Find(sections_, current)->comments.emplace_back(after);
      }
    }
  }

  void SetValue(std::string_view section, std::string_view key, std::string_view value) {
    // The reference stays valid below, as only this list of keys can grow, not the list of
    // sections.
    std::vector<Key>& keys = Section(section).keys;
    if (Key* found = Find(keys, key)) {
      // Only the value changes; the name keeps the spelling it was first given.
      found->value = value;
    } else {
      keys.push_back({std::string(key), std::string(value)});
    }
  }

  const std::string* Value(std::string_view section, std::string_view key) {
    Named* found = Find(sections_, section);
    const Key* entry = found != nullptr ? Find(found->keys, key) : nullptr;
    return entry != nullptr ? &entry->value : nullptr;
  }

  std::string Text() const {
    std::string text;
    for (const std::string& comment : head_) text += ";" + comment + "\r\n";
    if (!head_.empty()) text += "\r\n";
    for (const Named& section : sections_) {
      text += "[" + section.name + "]\r\n";
      for (const std::string& comment : section.comments) text += ";" + comment + "\r\n";
      for (const Key& key : section.keys) text += key.name + "=" + key.value + "\r\n";
      text += "\r\n";
    }
    return text;
  }

 private:
  struct Key {
    std::string name;
    std::string value;
  };
  struct Named {
    std::string name;
    std::vector<Key> keys;
    std::vector<std::string> comments;
  };

  Named& Section(std::string_view name) {
    if (Named* found = Find(sections_, name)) return *found;
    // A new section may move all others in memory, so a reference from an earlier call must not be
    // used after this.
    return sections_.emplace_back(Named{std::string(name), {}, {}});
  }

  std::vector<std::string> head_;
  std::vector<Named> sections_;
};

TEST(IniParser, FindsAndSavesAsAPlainSearchFromTheFront) {
  // Few names, so that case variants and repeats abound; bytes above 0x7F match only themselves.
  const std::vector<std::string> names = {"",   "a",    "A",    "ab",  "aB",   "Ab", "k1",
                                          "K1", "\xE4", "\xC4", "x y", "grp]", "[s"};
  const std::vector<std::string> texts = {"1", "", "=2", " v", ";c", "#d"};
  Random random(7);
  const auto pick = [&](const std::vector<std::string>& from) {
    // Returns a copy, which matters for the line endings below: they are picked from a temporary
    // vector.
    return from[random.Between(0, static_cast<int>(from.size()) - 1)];
  };
  const auto line = [&] {
    switch (random.Between(0, 6)) {
      case 0:
        return "[" + pick(names) + "]";
      case 1:
        return "[" + pick(names);
      case 2:
        return ";" + pick(texts);
      case 3:
        return "#" + pick(texts);
      case 4:
        // All branches must return the same type, so the literal has to become a string.
        return std::string("plain");
      default:
        return pick(names) + "=" + pick(texts);
    }
  };
  const TempFolder folder;
  for (int round = 0; round < 300; ++round) {
    CIniParser ini;
    LinearIni expected;
    // Three texts go into the same pair of parsers, each followed by a direct SetValue, so that
    // merging is compared as well.
    for (int load = 0; load < 3; ++load) {
      std::string text;
      for (int lines = random.Between(0, 30); lines > 0; --lines) {
        text += line() + pick({"\n", "\r\n", "\r\r\n"});
      }
      ini.Parse(text);
      expected.Parse(text);
      const std::string section = pick(names);
      const std::string key = pick(names);
      ini.SetValue(section, key, "set");
      expected.SetValue(section, key, "set");
    }
    // Tries all 13 x 13 pairs, including those that were not written.
    for (const std::string& section : names) {
      for (const std::string& key : names) {
        std::string value;
        const std::string* wanted = expected.Value(section, key);
        ASSERT_EQ(ini.GetValue(section, key, value), wanted != nullptr) << section << "/" << key;
        EXPECT_EQ(value, wanted != nullptr ? *wanted : "");
      }
    }
    ASSERT_TRUE(ini.Save(folder.Path(L"a.ini")));
    ASSERT_EQ(folder.Read(L"a.ini"), expected.Text()) << round;
  }

  // Enough names for the index to grow many times.
  std::string text;
  // Only seven sections and five repeated keys arise, because s and S, key and KEY are the same.
  // The 3000 numbered keys and 35 pairs of section and repeated key overlap in 5, such as key2 in
  // s2, which leaves 3030 keys.
  for (int index = 0; index < 3000; ++index) {
    text += FormatString("[s%d]\nkey%d=%d\n[S%d]\nKEY%d=x\n", index % 7, index, index, index % 7,
                         index % 5);
  }
  CIniParser ini;
  LinearIni expected;
  ini.Parse(text);
  expected.Parse(text);
  ASSERT_TRUE(ini.Save(folder.Path(L"a.ini")));
  EXPECT_EQ(folder.Read(L"a.ini"), expected.Text());
}

TEST(IniParser, OneMovedFromStartsAgainEmpty) {
  CIniParser source;
  for (int index = 0; index < 20; ++index) source.SetValue(std::to_string(index), "k", "v");
  const CIniParser moved = std::move(source);
  source.SetValue("new", "k", "w");  // NOLINT(bugprone-use-after-move)
  std::string value;
  EXPECT_TRUE(source.GetValue("new", "k", value));
  // An index that still held the old names would lead to entries that have moved away.
  EXPECT_FALSE(source.GetValue("19", "k", value));
  EXPECT_THAT(source.SectionNames(), testing::ElementsAre("new"));
  EXPECT_TRUE(moved.GetValue("19", "k", value));
}

TEST(IniParser, ATextThatIsNoNumberIsFoundAsZero) {
  CIniParser ini;
  ini.Parse("word=true\nhuge=1e300");
  bool flag = true;
  // A missing key leaves the variable alone, while a text that is no number counts as found and
  // sets it to zero.
  EXPECT_FALSE(ini.GetBool("", "missing", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ini.GetBool("", "word", flag));
  EXPECT_FALSE(flag);
  float number = 0;
  EXPECT_TRUE(ini.GetFloat("", "huge", number));
  EXPECT_EQ(number, kInfinity);
}

// Both functions read as far as the text makes sense to them, so their results can differ. ".5e1x"
// is 0 as an integer and 5 as a real; "0x1.8p1" is 0 and 1.5 * 2 = 3; "-1e999" stops at the "e"
// and gives -1, while the real overflows to minus infinity. A leading zero does not mean octal,
// and a second sign makes the text 0.
TEST(Numbers, AreReadFromTheStartOfATextAndSaturate) {
  const struct {
    std::string text;
    int32_t integer;
    double real;
  } cases[] = {
      {"", 0, 0},
      {" \t+12abc", 12, 12},
      {"-0.75 ; note", 0, -0.75},
      {"3,5", 3, 3},
      {".5e1x", 0, 5},
      {"2e", 2, 2},
      {"+-4", 0, 0},
      {"- 4", 0, 0},
      {"010", 10, 10},
      {"0x1.8p1", 0, 3},
      {"-2147483648", INT_MIN, -2147483648.0},
      {"2147483648", INT_MAX, 2147483648.0},
      {"-99999999999999999999", INT_MIN, -1e20},
      {"-1e999", -1, -kInfinity},
      {"1e-999", 1, 0},
      {std::string(400, '9') + "e-1", INT_MAX, kInfinity},
      {"0." + std::string(400, '0') + "1e1", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.integer) << c.text;
    EXPECT_EQ(ParseDouble(c.text), c.real) << c.text;
  }
}

TEST(WriteIniValue, CreatesAFileAndKeepsItsOtherKeys) {
  const TempFolder folder;
  // The name of the folder is not ASCII, so the path must survive as wide characters.
  folder.MakeFolder(L"\u6821\u6B63");
  const std::wstring path = folder.Path(L"\u6821\u6B63/rec.ini");
  EXPECT_EQ(ReadLastImgTimeTick(path), L"");
  // The number is too large for a signed 32-bit integer, but it is kept as text.
  ASSERT_TRUE(WriteIniValue(L"params", L"LastImgTimeTick", L"4000000000", path));
  EXPECT_EQ(folder.Read(L"\u6821\u6B63/rec.ini"), "[params]\r\nLastImgTimeTick=4000000000\r\n\r\n");
  ASSERT_TRUE(WriteIniValue(L"time", L"time1~2", L"0.5", path));
  EXPECT_EQ(ReadLastImgTimeTick(path), L"4000000000");
}

TEST(WriteIniValue, ReportsAFailureAndKeepsTheFile) {
  const TempFolder folder;
  folder.Write(L"rec.ini", "[params]\nold=1\n");
  // The disk is filled only after the file has been written, so that just the update fails.
  FakeSystem system;
  system.FillDisk();
  EXPECT_FALSE(WriteIniValue(L"params", L"new", L"2", folder.Path(L"rec.ini")));
  EXPECT_EQ(folder.Read(L"rec.ini"), "[params]\nold=1\n");
  // No partly written file may stay behind under another name.
  EXPECT_EQ(folder.List(), std::set<std::string>{"rec.ini"});
}

TEST(WriteIniValue, LeavesAFileAloneThatItCannotRead) {
  const TempFolder folder;
  folder.Write(L"rec.ini", "[params]\nold=1\n");
  const std::filesystem::path path = ToStdPath(folder.Path(L"rec.ini"));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Some users, such as root, can read the file all the same, and then the case cannot be tested.
  // The permissions are put back before skipping.
  if (ReadWholeFile(folder.Path(L"rec.ini"))) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    GTEST_SKIP() << "This user reads files without read permission";
  }
  // Treating the file as missing would replace it with one that has only the new key.
  EXPECT_FALSE(WriteIniValue(L"params", L"new", L"2", folder.Path(L"rec.ini")));
  // Must come before the check of the contents, which has to read the file.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(folder.Read(L"rec.ini"), "[params]\nold=1\n");
  EXPECT_EQ(folder.List(), std::set<std::string>{"rec.ini"});
}

}  // namespace
}  // namespace fpdcalib::test
