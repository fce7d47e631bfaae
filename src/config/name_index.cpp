#include "config/name_index.h"

#include <algorithm>

namespace fpdcalib {
namespace {

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, UpperAscii, UpperAscii);
}

uint64_t HashNoCase(std::string_view name) noexcept {
  // FNV-1a over the upper-cased bytes, then the finaliser of MurmurHash3, so that names that
  // differ in their last characters only still spread over the whole table.
  uint64_t hash = 0xCBF29CE484222325;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(UpperAscii(c))) * 0x100000001B3;
  hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCD;
  hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53;
  return hash ^ (hash >> 33);
}

void CNameIndex::Place(const Slot& entry) noexcept {
  size_t at = entry.hash & Mask();
  while (slots_[at].position != kEmpty) at = (at + 1) & Mask();
  slots_[at] = entry;
}

}  // namespace fpdcalib
