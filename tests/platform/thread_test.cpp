/*
 * TryJoin must fail before a start and while the work spins on the flag, and succeed by polling
 * once the flag lets it end.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fpdcalib::test {
namespace {

TEST(Thread, TryJoinSucceedsOnlyOnceTheWorkHasEnded) {
  std::atomic<bool> mayEnd = false;
  CThread thread;
  EXPECT_FALSE(thread.TryJoin());
  ASSERT_TRUE(thread.Start([&] {
    while (!mayEnd) std::this_thread::yield();
  }));
  EXPECT_FALSE(thread.TryJoin());
  mayEnd = true;
  while (!thread.TryJoin()) std::this_thread::yield();
}

}  // namespace
}  // namespace fpdcalib::test
