/*
 * Connects table entries to the INI parser: the pointer type held in each field picks the getter,
 * and the table form runs the single-key form in order, ignoring which keys were missing.
 */
#include "config/key_reader.h"

#include <type_traits>

namespace fpdcalib {

bool CSectionReader::Read(std::string_view key, KeyField field) const {
  const auto read = [&]<class T>(T* target) {
    if constexpr (std::is_same_v<T, bool>) {
      return ini_.GetBool(section_, key, *target);
    } else if constexpr (std::is_same_v<T, float>) {
      return ini_.GetFloat(section_, key, *target);
    } else if constexpr (std::is_same_v<T, double>) {
      return ini_.GetDouble(section_, key, *target);
    } else {
      // Integers pass through a temporary, so a missing key writes nothing. The cast wraps: 300
      // read into a uint8_t field gives 44.
      int32_t value = 0;
      const bool found = ini_.GetInt(section_, key, value);
      if (found) *target = static_cast<T>(value);
      return found;
    }
  };
  return std::visit(read, field);
}

void CSectionReader::Read(std::initializer_list<Key> keys) const {
  for (const Key& key : keys) Read(key.name, key.field);
}

}  // namespace fpdcalib
