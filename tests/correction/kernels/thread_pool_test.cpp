#include "correction/kernels/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "correction/kernels/pool_registry.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

TEST(ThreadPool, RunsEveryTaskOnceBeforeItGoesWhateverThreadsItGot) {
  FakeSystem system;
  for (const int threads : {0, 1, 3}) {
    system.threadsLeft = threads;
    std::vector<int> runs(100);
    {
      thread_pool pool(3);
      for (int& count : runs) ASSERT_TRUE(pool.ScheduleTask({.task = [&count] { ++count; }}));
    }
    EXPECT_EQ(runs, std::vector<int>(100, 1)) << threads << " threads";
  }
}

TEST(ThreadPool, StartsHigherPrioritiesFirst) {
  thread_pool pool(0);
  std::vector<uint32_t> order;
  for (const uint32_t priority : {1, 7, 0, 3}) {
    ASSERT_TRUE(pool.ScheduleTask({priority, [&order, priority] { order.push_back(priority); }}));
  }
  pool.WaitForAllTasks();
  EXPECT_EQ(order, (std::vector<uint32_t>{7, 3, 1, 0}));
}

TEST(ThreadPool, KeepsAllItsWorkersWhenTasksThrow) {
  constexpr int kWorkers = 3;
  thread_pool pool(kWorkers);
  for (int round = 0; round < 2; ++round) {
    // No task ends before all have started, and this thread takes none: each needs a worker.
    std::atomic<int> started = 0;
    const auto meet = [&] {
      while (started < kWorkers) std::this_thread::yield();
    };
    for (int i = 0; i < kWorkers; ++i) {
      ASSERT_TRUE(pool.ScheduleTask({.task = [&] {
        ++started;
        meet();
        throw std::runtime_error("task failed");
      }}));
    }
    meet();
    pool.WaitForAllTasks();
  }
}

TEST(PoolRegistry, GivesOutTheSmallestFreeId) {
  const int first = RegisterThreadPoolClient();
  const int second = RegisterThreadPoolClient();
  const int third = RegisterThreadPoolClient();
  EXPECT_EQ((std::vector{first, second, third}), (std::vector{1, 2, 3}));
  UnregisterThreadPoolClient(second);
  UnregisterThreadPoolClient(99);
  EXPECT_EQ(FindThreadPoolHolder(second), nullptr);
  EXPECT_EQ(RegisterThreadPoolClient(), second);
  for (const int id : {first, second, third}) UnregisterThreadPoolClient(id);
}

TEST(PoolRegistry, StartsWorkersOnlyWhenTheCountChanges) {
  FakeSystem system;
  system.threadsLeft = 100;
  ThreadPoolHolder holder;
  for (const int threads : {4, 4, 2, 2}) holder.EnsureThreadCount(threads);
  EXPECT_EQ(system.threadsLeft, 100 - 4 - 2);
}

TEST(PoolRegistryDeathTest, ProcessExitsWithOneClientAliveAndAnotherUnregisteredLate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto host = [] {
    static int late = 0;
    // Installed before the registry exists, so it runs after any destructor of the registry would.
    std::atexit([] { UnregisterThreadPoolClient(late); });
    late = RegisterThreadPoolClient();
    FindThreadPoolHolder(late)->EnsureThreadCount(2);
    FindThreadPoolHolder(RegisterThreadPoolClient())->EnsureThreadCount(2);
    std::exit(0);
  };
  EXPECT_EXIT(host(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fpdcalib::test
