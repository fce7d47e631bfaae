#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "config/calib_config.h"
#include "config/templates/time_stamp.h"
#include "platform/format.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

/// Runs in a host that writes 1234.5 as "1.234,5", both in C and in C++.
class DecimalCommaHost : public testing::Test {
 protected:
  void SetUp() override {
    std::locale::global(std::locale(std::locale::classic(), new Punctuation));
    if (std::setlocale(LC_ALL, "de_DE") == nullptr && std::setlocale(LC_ALL, "German") == nullptr) {
      GTEST_SKIP() << "The system has no German locale";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }

  void TearDown() override { std::locale::global(std::locale::classic()); }

 private:
  struct Punctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
};

TEST_F(DecimalCommaHost, NumbersKeepTheirPointAndTheHostItsLocale) {
  const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
  const TempFolder folder;
  folder.Write(L"calib.ini",
               "[offset]\nCfg_Base=1.500\n"
               "[else]\nCfg_LagThresholdPost=0.75\nCfg_LagThresholdPre=2,5\nCfg_FsyncLag=1.25e-1");
  CalibConfig config;
  ASSERT_TRUE(config.Load(folder.Path(L"calib.ini"), folder.Path(L"gr.ini")));
  EXPECT_EQ(config.Cfg_Base, 1);
  EXPECT_EQ(config.Cfg_LagThresholdPost, 0.75);
  EXPECT_EQ(config.Cfg_LagThresholdPre, 2);
  EXPECT_EQ(config.Cfg_FsyncLag, 0.125F);

  ASSERT_TRUE(WriteIniValue(L"time", FormatWString(L"time%d", 1000), FormatWString(L"%.6f", 1234.5),
                            folder.Path(L"time.ini")));
  EXPECT_EQ(folder.Read(L"time.ini"), "[time]\r\ntime1000=1234.500000\r\n\r\n");
  EXPECT_EQ(DBTimeStamp("2024-03-09 14:05:07.042").ToString(), "2024-03-09 14:05:07.042");

  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), hostLocale);
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
}

}  // namespace
}  // namespace fpdcalib::test
