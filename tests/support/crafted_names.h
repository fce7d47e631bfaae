// Names chosen to collide in a hash table whose hash has no key: FNV-1a over the upper-cased bytes,
// then the MurmurHash3 finaliser. Anyone can compute such names offline, so a table keyed with
// that hash answers a crafted file in time quadratic in its names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fpdcalib::test {

/// Eight capital letters or digits each, so that no two differ in case only.
inline constexpr std::string_view kNameLetters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr size_t kNameLength = 8;

/// The `index`-th name of kNameLength letters, counting in base 36.
inline std::string NumberedName(uint64_t index) {
  std::string name(kNameLength, kNameLetters[0]);
  for (size_t at = kNameLength; at-- > 0; index /= kNameLetters.size()) {
    name[at] = kNameLetters[index % kNameLetters.size()];
  }
  return name;
}

inline constexpr uint64_t kUnkeyedBasis = 0xCBF29CE484222325;

/// FNV-1a's step over one byte, which is already upper case.
constexpr uint64_t UnkeyedStep(uint64_t state, char c) {
  return (state ^ static_cast<uint8_t>(c)) * 0x100000001B3;
}

constexpr uint64_t UnkeyedFinish(uint64_t state) {
  state = (state ^ (state >> 33)) * 0xFF51AFD7ED558CCD;
  state = (state ^ (state >> 33)) * 0xC4CEB9FE1A85EC53;
  return state ^ (state >> 33);
}

/// The unkeyed hash of a name of capital letters and digits.
constexpr uint64_t UnkeyedHash(std::string_view name) {
  uint64_t state = kUnkeyedBasis;
  for (const char c : name) state = UnkeyedStep(state, c);
  return UnkeyedFinish(state);
}

/// Slots at the start of a table that crafted names crowd.
inline constexpr uint64_t kCrowdedSlots = 16;

/// `count` distinct names whose unkeyed hashes, in a table of 2^`tableBits` slots, all fall on its
/// first kCrowdedSlots slots, and so on the same slots of every smaller table: one cluster that
/// every insertion walks to its end. Found by brute force on all processors: the first such names
/// in the order of NumberedName.
inline std::vector<std::string> CraftedNames(size_t count, int tableBits) {
  const uint64_t mask = (uint64_t{1} << tableBits) - 1;
  // A name is a numbered prefix of six letters and two free last letters, so that the prefix's
  // state is computed once for 36 * 36 names.
  const auto searchPrefix = [mask](uint64_t prefix, std::vector<std::string>& found) {
    std::string name = NumberedName(prefix);
    name.erase(0, 2);
    uint64_t state = kUnkeyedBasis;
    for (const char c : name) state = UnkeyedStep(state, c);
    name.resize(kNameLength);
    for (const char seventh : kNameLetters) {
      const uint64_t before = UnkeyedStep(state, seventh);
      for (const char eighth : kNameLetters) {
        if ((UnkeyedFinish(UnkeyedStep(before, eighth)) & mask) < kCrowdedSlots) {
          name[6] = seventh;
          name[7] = eighth;
          found.push_back(name);
        }
      }
    }
  };

  // Each prefix gives 36 * 36 * kCrowdedSlots / 2^tableBits names on average. Every round shares
  // out what it still needs among the processors, and keeps what it finds in the prefixes' order.
  const uint64_t threads = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::string> names;
  for (uint64_t first = 0; names.size() < count;) {
    const uint64_t prefixes = (count - names.size()) * (mask + 1) /
                                  (kNameLetters.size() * kNameLetters.size() * kCrowdedSlots) +
                              1;
    const uint64_t perBlock = std::clamp<uint64_t>(prefixes / threads + 1, 16, 65536);
    std::vector<std::vector<std::string>> blocks(threads);
    std::vector<std::thread> workers;
    for (uint64_t block = 0; block < threads; ++block, first += perBlock) {
      workers.emplace_back([&searchPrefix, &found = blocks[block], first, perBlock] {
        for (uint64_t prefix = first; prefix < first + perBlock; ++prefix) {
          searchPrefix(prefix, found);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::vector<std::string>& block : blocks) {
      names.insert(names.end(), block.begin(), block.end());
    }
  }
  names.resize(count);
  return names;
}

}  // namespace fpdcalib::test
