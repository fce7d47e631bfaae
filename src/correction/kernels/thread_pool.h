#pragma once

#include <boost/thread/condition_variable.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/thread.h"

namespace fpdcalib {

/// A task; one with a higher priority starts first.
struct prio_task_func {
  uint32_t priority = 0;
  std::function<void()> task;

  bool operator<(const prio_task_func& other) const { return priority < other.priority; }
};

/// A fixed number of workers that run queued tasks, each exactly once. An exception that a task
/// throws ends that task and nothing else.
class thread_pool {
 public:
  /// Starts `threads` workers, or as many as the system gives. None at all is no failure.
  explicit thread_pool(int threads);
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;
  /// Finishes the queued tasks and joins the workers.
  ~thread_pool();

  /// False when there is no memory to queue the task; it will then never run.
  [[nodiscard]] bool ScheduleTask(prio_task_func task) noexcept;

  /// Returns when no task is queued or running. The caller itself runs the tasks that no worker
  /// has taken yet, so the wait ends even without workers.
  void WaitForAllTasks() noexcept;

 private:
  using Lock = std::unique_lock<std::mutex>;

  void Work() noexcept;
  /// Gives up `lock` while a task runs.
  void RunQueuedTasks(Lock& lock) noexcept;

  std::mutex mutex_;
  // Boost's, which on Windows can be destroyed although their waiters were killed.
  boost::condition_variable_any workArrived_;
  boost::condition_variable_any becameIdle_;
  std::vector<prio_task_func> heap_;
  int running_ = 0;
  bool terminate_ = false;
  std::vector<CThread> workers_;
};

}  // namespace fpdcalib
