#pragma once

#include <array>
#include <cstdint>

namespace fpdcalib {

/// 128 bits taken once per process from the system's random source, to key hash tables so that
/// the author of an input file cannot choose names that collide. Where the source fails, they come
/// from the clocks and from where the library and its caller's stack lie in memory, which a file's
/// author cannot know in advance either.
const std::array<uint64_t, 2>& ProcessHashKey() noexcept;

}  // namespace fpdcalib
