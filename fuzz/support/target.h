#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace fpdcalib::fuzz {

/// Each target defines this.
void Run(std::span<const uint8_t> bytes);

/// Ends the process, which is how a fuzzer learns of a fault.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "Expected that %s.\n", what);
  std::abort();
}

}  // namespace fpdcalib::fuzz
