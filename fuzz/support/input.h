#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>

namespace fpdcalib::fuzz {

/// The fuzzer's bytes as a stream of choices. A choice always takes the same number of bytes, so
/// that mutating one leaves the others alone. Past the end every byte is 0.
class Input {
 public:
  explicit Input(std::span<const uint8_t> bytes) : rest_(bytes) {}

  bool Empty() const { return rest_.empty(); }

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const uint8_t byte = rest_.front();
    rest_ = rest_.subspan(1);
    return byte;
  }

  uint16_t Word() {
    const uint8_t low = Byte();
    return static_cast<uint16_t>(Byte() << 8 | low);
  }

  /// Both ends included, at most 256 values.
  int Between(int low, int high) { return low + Byte() % (high - low + 1); }

  /// False past the end.
  bool OneIn(int count) { return Byte() % count == count - 1; }

  template <class Options>
  auto Pick(const Options& options) {
    return std::data(options)[Byte() % std::size(options)];
  }
  template <class T>
  T Pick(std::initializer_list<T> options) {
    return Pick<std::initializer_list<T>>(options);
  }

  /// Mostly small, as indices, sizes and switches are; otherwise a pixel level or a type's limit.
  int32_t Number() {
    static constexpr std::array kLimits = {INT_MAX,    INT_MIN,   INT_MAX - 1, INT_MIN + 1, 1 << 30,
                                           -(1 << 30), 1'000'000, 65536,       65535,       32768,
                                           32767,      256,       255,         128};
    const int kind = Byte() % 8;
    const int word = Word();
    if (kind < 2) return word % 3;
    if (kind < 4) return word % 12 - 2;
    if (kind == 4) return word % 80 - 8;
    return kind == 5 ? word : kLimits[word % kLimits.size()];
  }

 private:
  std::span<const uint8_t> rest_;
};

}  // namespace fpdcalib::fuzz
