#include "correction/kernels/thread_pool.h"

#include <algorithm>
#include <boost/thread/thread_only.hpp>
#include <new>

namespace fpdcalib {
namespace {

/// On Windows a wait allocates. Where that fails, polling takes its place.
template <class Done>
void WaitUntil(boost::condition_variable_any& condition, std::unique_lock<std::mutex>& lock,
               Done done) {
  while (!done()) {
    try {
      condition.wait(lock);
    } catch (...) {
      lock.unlock();
      boost::this_thread::yield();
      lock.lock();
    }
  }
}

}  // namespace

thread_pool::thread_pool(int threads) : workers_(threads) {
  for (CThread& worker : workers_) {
    if (!worker.Start([this] { Work(); })) break;
  }
}

thread_pool::~thread_pool() {
  // No worker ends by itself. When a host library destroys its object at process exit, though,
  // Windows has already killed them all, perhaps with the mutex held.
  if (!workers_.empty() && workers_.front().TryJoin()) return;

  WaitForAllTasks();
  {
    const Lock lock(mutex_);
    terminate_ = true;
  }
  workArrived_.notify_all();
  workers_.clear();
}

bool thread_pool::ScheduleTask(prio_task_func task) noexcept {
  try {
    const Lock lock(mutex_);
    heap_.push_back(std::move(task));
    std::push_heap(heap_.begin(), heap_.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  workArrived_.notify_one();
  return true;
}

void thread_pool::WaitForAllTasks() noexcept {
  // The caller may be a Boost thread of the host, and the tasks work on its memory.
  const boost::this_thread::disable_interruption uninterrupted;
  Lock lock(mutex_);
  RunQueuedTasks(lock);
  WaitUntil(becameIdle_, lock, [this] { return running_ == 0 && heap_.empty(); });
}

void thread_pool::Work() noexcept {
  Lock lock(mutex_);
  while (!terminate_) {
    WaitUntil(workArrived_, lock, [this] { return terminate_ || !heap_.empty(); });
    RunQueuedTasks(lock);
  }
}

void thread_pool::RunQueuedTasks(Lock& lock) noexcept {
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end());
    const std::function<void()> task = std::move(heap_.back().task);
    heap_.pop_back();
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task has nobody to report to, and the others must still run.
    }
    lock.lock();
    --running_;
  }
  if (running_ == 0) becameIdle_.notify_all();
}

}  // namespace fpdcalib
