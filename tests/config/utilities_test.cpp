#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "config/paths.h"
#include "config/product_table.h"
#include "config/text_utilities.h"
#include "platform/file_system.h"

namespace fpdcalib::test {
namespace {

TEST(ProductTable, KnowsItsProductsAndNoOthers) {
  int known = 0;
  for (uint32_t id = 0; id < 1000; ++id) known += CFpdProdManager::Find(id) != nullptr ? 1 : 0;
  EXPECT_EQ(known, 82);
  EXPECT_EQ(CFpdProdManager::Find(2), nullptr);

  const auto columns = [](uint32_t id) {
    const ProductRecord& p = *CFpdProdManager::Find(id);
    return std::vector{p.width,      p.height,        p.dummyTop,     p.dummyBottom, p.dummyLeft,
                       p.dummyRight, p.expLinePeriod, p.expLineStart, p.bitDepth,    p.flag};
  };
  EXPECT_EQ(columns(1), (std::vector{3072, 3072, 0, 0, 4, 4, 600, 336, 14, 1}));
  EXPECT_EQ(columns(61), (std::vector{2448, 2048, 48, 0, 24, 24, 512, 0, 16, 0}));
  EXPECT_EQ(columns(171), (std::vector{3072, 2560, 0, 0, 0, 0, 256, 0, 16, 2}));
}

TEST(Paths, AFolderGetsOneSeparator) {
  EXPECT_EQ(AddTrailingBackslash(L"a"), std::wstring(L"a") + kSeparator);
  for (const wchar_t* same : {L"", L"a/", L"a\\"}) EXPECT_EQ(AddTrailingBackslash(same), same);
}

TEST(TextUtilities, SplitAndConvert) {
  EXPECT_EQ(SplitWString(L",1,,23,", L','), (std::vector<std::wstring>{L"1", L"23"}));
  EXPECT_EQ(WStringToInt(L""), 0);
  EXPECT_EQ(WStringToInt(L"+7"), 7);
  EXPECT_EQ(WStringToInt(L"-12"), -12);
  for (const wchar_t* bad : {L"1x", L" 1", L"+", L"+-1", L"2147483648"}) {
    EXPECT_THROW(WStringToInt(bad), std::invalid_argument);
  }
}

TEST(TextUtilities, LocalTimeHasTheBasicIsoForm) {
  std::wstring text = GetLocalTimeIsoWString();
  std::ranges::replace_if(
      text, [](wchar_t c) { return c >= L'0' && c <= L'9'; }, L'#');
  EXPECT_EQ(text, L"########T######.######");
}

}  // namespace
}  // namespace fpdcalib::test
