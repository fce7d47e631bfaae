/*
 * Pins the exact text that the formatting, encoding and logging helpers produce. The formatter is
 * held against printf output, the conversions against known UTF-8 bytes, and the log against a
 * file in a temporary folder.
 */
#include "platform/text.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "platform/format.h"
#include "platform/log.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

TEST(Format, FollowsPrintf) {
  EXPECT_EQ(FormatWString(L"%sdft%s%d.dff", std::wstring(L"a/"), L"/", 7), L"a/dft/7.dff");
  EXPECT_EQ(FormatString("%d %u %x", 0xFFFFFFFFU, -1, 0xAB22), "-1 4294967295 ab22");
  EXPECT_EQ(FormatString("%I64u", uint64_t{1} << 40), "1099511627776");
  EXPECT_EQ(FormatString("0x%08x|%04d|%4d|%-4d|", 0x40001, -7, 12, 12),
            "0x00040001|-007|  12|12  |");
  // The float nearest to -2.0005 is about -2.00049996, so three decimals give -2.000 and not
  // -2.001.
  EXPECT_EQ(FormatString("%f %.3f 100%%", 0.75, -2.0005F), "0.750000 -2.000 100%");
}

TEST(Text, EncodesUtf8BeyondTheBasicPlane) {
  EXPECT_EQ(WStringToUtf8(L"aö\U0001F600"), "a\xC3\xB6\xF0\x9F\x98\x80");
  EXPECT_EQ(AnsiToWString(WStringToAnsi(L"gain frames")), L"gain frames");
  EXPECT_EQ(WStringToAnsi(std::wstring(1, wchar_t{0xD800})), "");
}

TEST(Log, AppendsFlushedLinesFromItsLevelUp) {
  const TempFolder folder;
  folder.Write(L"a.log", "earlier\r\n");
  CLog log(folder.Path(L"a.log"));
  log.SetPriority(CLog::Level::Warn);
  log.info(L"left out");
  log.warn(L"%s=%s", L"ö", L"five");
  log.SetPriority(CLog::Level::Nothing);
  log.alarm(L"left out");

  // The log is still open here, so the line must already have been flushed.
  std::string content = folder.Read(L"a.log");
  // Turning digits into 0 hides the clock, which is why the logged value is spelled out.
  std::ranges::replace_if(
      content, [](char c) { return c >= '0' && c <= '9'; }, '0');
  EXPECT_EQ(content, "earlier\r\n0000-00-00 00:00:00.000 [warn] \xC3\xB6=five\r\n");
}

}  // namespace
}  // namespace fpdcalib::test
