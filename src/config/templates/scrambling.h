// Scrambling of stored frames. It keeps them from being viewed or edited in passing; it is not
// encryption.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "platform/file.h"

namespace fpdcalib {

/// Fills its argument with the next bytes of a stream; false when there are too few.
using ByteSource = std::function<bool(std::span<std::byte>)>;

/// The key of this build: the CMake setting FPDCALIB_SCRAMBLE_KEY.
std::string_view BuiltInScrambleKey();

/// Hands the scrambled form of `plain`, which has the same length, to `sink`. A key is a non-empty
/// text of printable ASCII characters. Both functions may run on several threads at once.
void ScrambleBuffer(std::span<const std::byte> plain, const ByteSink& sink, std::string_view key);

/// Fills `plain` from as many scrambled bytes. False when `source` runs out.
[[nodiscard]] bool UnscrambleBuffer(const ByteSource& source, std::span<std::byte> plain,
                                    std::string_view key);

}  // namespace fpdcalib
