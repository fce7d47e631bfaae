#include "config/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "support/crafted_names.h"

namespace fpdcalib::test {
namespace {

TEST(NameIndex, HashesAsSipHash13OfTheUpperCasedName) {
  // From an independent SipHash-1-3, of the names as upper-cased.
  constexpr std::array<uint64_t, 2> kZero{};
  constexpr std::array<uint64_t, 2> kCounting{0x0706050403020100, 0x0F0E0D0C0B0A0908};
  constexpr std::string_view kFifteenBytes(
      "\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E", 15);
  const struct {
    std::string_view name;
    std::array<uint64_t, 2> key;
    uint64_t hash;
  } cases[] = {
      {"a", kZero, 0xEBD11618F299A286},
      {"abcdefG", kZero, 0xA403A794D701B440},
      {"ABCDEFGH", kZero, 0xB9B64644C5C3DDAE},
      {"Cfg_PreOffsetTotalFrames", kZero, 0x28C4B62701717F14},
      {"\xE4\xC4", kZero, 0x6CCB9BE2DA6F2F5F},
      {"`az{@[\x7F\xE1\xFA", kZero, 0xC0465863DD19BB07},
      {"", kCounting, 0xABAC0158050FC4DC},
      {kFifteenBytes, kCounting, 0xD320D86D2A519956},
  };
  for (const auto& c : cases) EXPECT_EQ(HashNoCase(c.name, c.key), c.hash) << c.name;
  EXPECT_EQ(HashNoCase("Cfg_PreOffsetTotalFrames"), HashNoCase("CFG_preoffsettotalframes"));
  EXPECT_NE(HashNoCase("\xE4"), HashNoCase("\xC4"));
}

TEST(NameIndex, NamesCraftedAgainstAnUnkeyedHashSpreadOverTheTable) {
  constexpr int kTableBits = 12;
  constexpr uint64_t kMask = (uint64_t{1} << kTableBits) - 1;
  const std::vector<std::string> names = CraftedNames(2048, kTableBits);
  std::vector<int> homes(kMask + 1);
  for (const std::string& name : names) {
    ASSERT_LT(UnkeyedHash(name) & kMask, kCrowdedSlots) << name;
    ++homes[HashNoCase(name) & kMask];
  }
  // Spread at random, 2048 names put about 8 on the crowded slots and seldom more than 6 on any.
  EXPECT_LE(std::accumulate(homes.begin(), homes.begin() + kCrowdedSlots, 0), 48);
  EXPECT_LE(*std::ranges::max_element(homes), 10);
}

}  // namespace
}  // namespace fpdcalib::test
