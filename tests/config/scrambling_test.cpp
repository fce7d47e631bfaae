#include "config/templates/scrambling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t length) {
  Random random;
  Bytes bytes(length);
  for (uint8_t& byte : bytes) byte = random.Between(0, 255);
  return bytes;
}

Bytes Scrambled(const Bytes& plain, std::string_view key) {
  Bytes out;
  const auto sink = [&](std::span<const std::byte> bytes) {
    for (const std::byte byte : bytes) out.push_back(std::to_integer<uint8_t>(byte));
  };
  ScrambleBuffer(std::as_bytes(std::span(plain)), sink, key);
  return out;
}

Bytes Unscrambled(const Bytes& scrambled, std::string_view key) {
  size_t position = 0;
  const auto source = [&](std::span<std::byte> bytes) {
    for (std::byte& byte : bytes) byte = std::byte{scrambled.at(position++)};
    return true;
  };
  Bytes out(scrambled.size());
  EXPECT_TRUE(UnscrambleBuffer(source, std::as_writable_bytes(std::span(out)), key));
  return out;
}

/// The format as docs/file-formats.md defines it, without regard to speed.
Bytes NaiveScrambled(Bytes plain, std::string_view key) {
  const int length = static_cast<int>(plain.size());
  const int n = static_cast<int>(key.size());
  Bytes stream(length);
  for (int j = 0; j < length; ++j) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += j < n ? key[i] : stream[j - n + i] * stream[j - n + i];
    stream[j] = j < n ? length / key[j] + j * key[j] + sum : sum / 7 + 1;
    plain[j] ^= stream[j];
  }
  Bytes out = plain;
  const int sections = length == 0 ? 0 : n % length;
  for (int t = 0; t < sections; ++t) {
    int rank = 0;
    for (int u = 0; u < sections; ++u) rank += std::pair(stream[u], u) < std::pair(stream[t], t);
    const int size = length / sections;
    std::copy_n(&plain[t * size], size, &out[rank * size]);
  }
  return out;
}

TEST(Scrambling, MatchesAHandCalculation) {
  // "dA": the characters 100 and 65 sum to 165, so the keystream starts 165, 230 and goes on with
  // (165^2 + 230^2) / 7 + 1 = 11447 -> 183. "Ad" starts 165, 9: its two sections change places.
  EXPECT_EQ(Scrambled({0, 0, 0}, "dA"), (Bytes{165, 230, 183}));
  EXPECT_EQ(Scrambled({0, 1, 0}, "Ad"), (Bytes{9 ^ 1, 165, (27306 / 7 + 1) % 256}));
}

TEST(Scrambling, FollowsTheFormatAndIsUndoneAtEveryLength) {
  for (const size_t length : {0, 1, 2, 20, 52, 53, 54, 106, 107, 5000}) {
    const Bytes plain = RandomBytes(length);
    // The second key makes many of the keystream bytes that order the sections equal.
    for (const std::string& key : {std::string(BuiltInScrambleKey()), std::string(53, '@')}) {
      const Bytes scrambled = Scrambled(plain, key);
      EXPECT_EQ(scrambled, NaiveScrambled(plain, key)) << length;
      EXPECT_EQ(Unscrambled(scrambled, key), plain) << length;
    }
  }
}

TEST(Scrambling, ThreadsWithDifferentLengthsDoNotDisturbEachOther) {
  std::atomic<int> wrong = 0;
  RunOnThreads(4, [&](int thread) {
    const Bytes plain = RandomBytes(1000 + thread % 2);
    const Bytes expected = NaiveScrambled(plain, BuiltInScrambleKey());
    for (int i = 0; i < 100; ++i) wrong += Scrambled(plain, BuiltInScrambleKey()) != expected;
  });
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace fpdcalib::test
