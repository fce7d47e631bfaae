/*
 * Makes one hash key on the first call of ProcessHashKey and hands out the same array from then
 * on, so hashes stay comparable while the process runs.
 */
#include "platform/random.h"

#include <chrono>
#include <cstddef>
#include <span>

#include "platform/native/native.h"

namespace fpdcalib {
namespace {

/// The finaliser of SplitMix64: each bit of the result depends on every bit of `x`.
constexpr uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

std::array<uint64_t, 2> MakeKey() noexcept {
  std::array<uint64_t, 2> key{};
  if (native::ReadSystemRandom(std::as_writable_bytes(std::span(key)))) return key;
  // Only its address is used.
  const int onTheStack = 0;
  const uint64_t clocks =
      static_cast<uint64_t>(native::PerformanceCounter()) ^
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const uint64_t places = reinterpret_cast<uintptr_t>(&onTheStack) ^
                          (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&MakeKey)) << 17);
  // Both halves draw on the same clocks and addresses, but nest them in opposite order, so that
  // they do not simply repeat each other.
  return {Mix(clocks ^ Mix(places)), Mix(places + Mix(clocks + native::TickCountMs()))};
}

}  // namespace

const std::array<uint64_t, 2>& ProcessHashKey() noexcept {
  static const std::array<uint64_t, 2> key = MakeKey();
  return key;
}

}  // namespace fpdcalib
