#include "config/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/random.h"

namespace fpdcalib {
namespace {

static_assert(std::endian::native == std::endian::little,
              "Names are hashed as little-endian words");

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// UpperAscii of each byte of `word` at once. A byte below 0x80 has its high bit set by adding
/// 0x80 - 'a' where it is at least 'a', and by adding 0x80 - 'z' - 1 where it is above 'z'; no sum
/// carries into the next byte.
constexpr uint64_t UpperAsciiWord(uint64_t word) {
  constexpr uint64_t kEach = 0x0101010101010101;
  const uint64_t low = word & (0x7F * kEach);
  const uint64_t atLeastA = low + (0x80 - 'a') * kEach;
  const uint64_t aboveZ = low + (0x80 - 'z' - 1) * kEach;
  const uint64_t lowerCase = atLeastA & ~aboveZ & ~word & (0x80 * kEach);
  return word ^ (lowerCase >> 2);  // clears 0x20 in each
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, UpperAscii, UpperAscii);
}

uint64_t HashNoCase(std::string_view name, const std::array<uint64_t, 2>& key) noexcept {
  // SipHash-1-3 (Aumasson and Bernstein, "SipHash: a fast short-input PRF", 2012, with one
  // compression and three finalisation rounds), over the upper-cased bytes as little-endian words.
  uint64_t v0 = key[0] ^ 0x736F6D6570736575;
  uint64_t v1 = key[1] ^ 0x646F72616E646F6D;
  uint64_t v2 = key[0] ^ 0x6C7967656E657261;
  uint64_t v3 = key[1] ^ 0x7465646279746573;
  const auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  };
  const auto compress = [&](uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  };
  const auto wordAt = [name](size_t start, size_t length) {
    uint64_t word = 0;
    if (length != 0) std::memcpy(&word, name.data() + start, length);
    return UpperAsciiWord(word);
  };

  const size_t whole = name.size() & ~size_t{7};
  for (size_t start = 0; start < whole; start += 8) compress(wordAt(start, 8));
  compress(wordAt(whole, name.size() - whole) | uint64_t{name.size()} << 56);
  v2 ^= 0xFF;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t HashNoCase(std::string_view name) noexcept { return HashNoCase(name, ProcessHashKey()); }

void CNameIndex::Place(const Slot& entry) noexcept {
  size_t at = entry.hash & Mask();
  while (slots_[at].position != kEmpty) at = (at + 1) & Mask();
  slots_[at] = entry;
}

}  // namespace fpdcalib
