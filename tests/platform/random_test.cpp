#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

#include "platform/native/native.h"

namespace fpdcalib::test {
namespace {

// Without the system's source every process would fall back to a key from its clocks.
TEST(SystemRandom, GivesDifferentBitsEachTime) {
  std::array<uint64_t, 2> first{};
  std::array<uint64_t, 2> second{};
  ASSERT_TRUE(native::ReadSystemRandom(std::as_writable_bytes(std::span(first))));
  ASSERT_TRUE(native::ReadSystemRandom(std::as_writable_bytes(std::span(second))));
  EXPECT_NE(first, second);
  EXPECT_NE(ProcessHashKey(), (std::array<uint64_t, 2>{}));
}

}  // namespace
}  // namespace fpdcalib::test
