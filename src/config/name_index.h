// The positions of names in a list, found without regard to the case of ASCII letters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace fpdcalib {

/// Equality in which only ASCII letters ignore their case.
bool EqualsNoCase(std::string_view a, std::string_view b);

/// SipHash-1-3 under `key` of the name with its ASCII letters upper-cased, so that equal names by
/// EqualsNoCase share it.
uint64_t HashNoCase(std::string_view name, const std::array<uint64_t, 2>& key) noexcept;

/// HashNoCase under the key of the process (see platform/random.h). Whoever writes a file cannot
/// know it, so cannot choose names that crowd one part of a table.
uint64_t HashNoCase(std::string_view name) noexcept;

/// Finds a name in a list that its owner keeps, in constant time.
///
/// The index holds positions and hashes only; `nameAt(position)` gives it the name at a position
/// of the list, which may move in memory between calls. A short list is searched from the front, as
/// most sections of an INI file are. A longer one gets an open-addressed table that stays at most
/// half full and is keyed by the process's secret, so that a probe seldom looks at more than one or
/// two slots whatever the names are. Nothing walks the table: what it answers does not depend on
/// the key.
class CNameIndex {
 public:
  CNameIndex() = default;
  CNameIndex(const CNameIndex&) = default;
  CNameIndex& operator=(const CNameIndex&) = default;
  /// A moved-from index is empty, as the list moved with it is.
  CNameIndex(CNameIndex&& other) noexcept
      : slots_(std::exchange(other.slots_, {})), count_(std::exchange(other.count_, 0)) {}
  CNameIndex& operator=(CNameIndex&& other) noexcept {
    slots_ = std::exchange(other.slots_, {});
    count_ = std::exchange(other.count_, 0);
    return *this;
  }
  ~CNameIndex() = default;

  /// Position of `name`; nothing when the list has no such name.
  template <class NameAt>
  std::optional<size_t> Find(std::string_view name, const NameAt& nameAt) const {
    return slots_.empty() ? FindListed(name, nameAt) : FindHashed(name, HashNoCase(name), nameAt);
  }

  /// The position of `name` and false when the list has it. Otherwise `append()` puts it at the
  /// end of the list, and the answer is its position and true. The index covers the whole list, so
  /// a failure, of `append` or of the index, leaves both as they were.
  template <class NameAt, class Append>
  std::pair<size_t, bool> FindOrAdd(std::string_view name, const NameAt& nameAt,
                                    const Append& append) {
    const bool listed = slots_.empty();
    const uint64_t hash = listed ? 0 : HashNoCase(name);
    const std::optional<size_t> found =
        listed ? FindListed(name, nameAt) : FindHashed(name, hash, nameAt);
    if (found) return {*found, false};
    const bool full = listed ? count_ + 1 > kListedNames : 2 * (count_ + 1) > slots_.size();
    if (full) Grow(nameAt);
    append();
    if (!slots_.empty()) Place({listed ? HashNoCase(name) : hash, count_});
    return {count_++, true};
  }

 private:
  static constexpr size_t kListedNames = 8;
  static constexpr size_t kFirstSlots = 32;
  static constexpr size_t kEmpty = SIZE_MAX;
  struct Slot {
    uint64_t hash = 0;
    size_t position = kEmpty;
  };

  size_t Mask() const { return slots_.size() - 1; }

  template <class NameAt>
  std::optional<size_t> FindListed(std::string_view name, const NameAt& nameAt) const {
    for (size_t position = 0; position < count_; ++position) {
      if (EqualsNoCase(nameAt(position), name)) return position;
    }
    return std::nullopt;
  }

  template <class NameAt>
  std::optional<size_t> FindHashed(std::string_view name, uint64_t hash,
                                   const NameAt& nameAt) const {
    for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots_[at];
      if (slot.position == kEmpty) return std::nullopt;
      if (slot.hash == hash && EqualsNoCase(nameAt(slot.position), name)) return slot.position;
    }
  }

  void Place(const Slot& entry) noexcept;

  template <class NameAt>
  void Grow(const NameAt& nameAt) {
    std::vector<Slot> old(std::max(kFirstSlots, 2 * slots_.size()));
    old.swap(slots_);
    if (old.empty()) {
      for (size_t position = 0; position < count_; ++position) {
        Place({HashNoCase(nameAt(position)), position});
      }
    }
    for (const Slot& slot : old) {
      if (slot.position != kEmpty) Place(slot);
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace fpdcalib
