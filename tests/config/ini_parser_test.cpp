#include "config/ini_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <limits>

#include "config/numbers.h"
#include "platform/file.h"
#include "support/fake_system.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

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
  EXPECT_FALSE(ini.Load(folder.Path(L"comments.ini")));
  EXPECT_TRUE(ini.Load(folder.Path(L"a.ini")));
  EXPECT_TRUE(ini.Load(folder.Path(L"b.ini")));
  ini.SetValue("new", "k", "");
  ASSERT_TRUE(ini.Save(folder.Path(L"a.ini")));
  EXPECT_EQ(folder.Read(L"a.ini"),
            ";head\r\n\r\n[]\r\ntop=1\r\n\r\n[Sec]\r\n;late\r\nKey=3\r\nother=4\r\n\r\n"
            "[new]\r\nk=\r\n\r\n");
}

TEST(IniParser, ATextThatIsNoNumberIsFoundAsZero) {
  CIniParser ini;
  ini.Parse("word=true\nhuge=1e300");
  bool flag = true;
  EXPECT_FALSE(ini.GetBool("", "missing", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ini.GetBool("", "word", flag));
  EXPECT_FALSE(flag);
  float number = 0;
  EXPECT_TRUE(ini.GetFloat("", "huge", number));
  EXPECT_EQ(number, kInfinity);
}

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
  folder.MakeFolder(L"\u6821\u6B63");
  const std::wstring path = folder.Path(L"\u6821\u6B63/rec.ini");
  EXPECT_EQ(ReadLastImgTimeTick(path), L"");
  ASSERT_TRUE(WriteIniValue(L"params", L"LastImgTimeTick", L"4000000000", path));
  EXPECT_EQ(folder.Read(L"\u6821\u6B63/rec.ini"), "[params]\r\nLastImgTimeTick=4000000000\r\n\r\n");
  ASSERT_TRUE(WriteIniValue(L"time", L"time1~2", L"0.5", path));
  EXPECT_EQ(ReadLastImgTimeTick(path), L"4000000000");
}

TEST(WriteIniValue, ReportsAFailureAndKeepsTheFile) {
  const TempFolder folder;
  folder.Write(L"rec.ini", "[params]\nold=1\n");
  FakeSystem system;
  system.FillDisk();
  EXPECT_FALSE(WriteIniValue(L"params", L"new", L"2", folder.Path(L"rec.ini")));
  EXPECT_EQ(folder.Read(L"rec.ini"), "[params]\nold=1\n");
  EXPECT_EQ(folder.List(), std::set<std::string>{"rec.ini"});
}

TEST(WriteIniValue, LeavesAFileAloneThatItCannotRead) {
  const TempFolder folder;
  folder.Write(L"rec.ini", "[params]\nold=1\n");
  const std::filesystem::path path = ToStdPath(folder.Path(L"rec.ini"));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (ReadWholeFile(folder.Path(L"rec.ini"))) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    GTEST_SKIP() << "This user reads files without read permission";
  }
  EXPECT_FALSE(WriteIniValue(L"params", L"new", L"2", folder.Path(L"rec.ini")));
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(folder.Read(L"rec.ini"), "[params]\nold=1\n");
  EXPECT_EQ(folder.List(), std::set<std::string>{"rec.ini"});
}

}  // namespace
}  // namespace fpdcalib::test
