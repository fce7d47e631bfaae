/*
 * Starts a thread for all but the last task, runs that one on the caller, then rethrows the first
 * exception by index.
 */
#include "base/parallel.h"

#include <exception>
#include <vector>

#include "platform/thread.h"

namespace fpdcalib {
namespace {

enum class WithoutThread { RunHere, GiveUp };

bool Run(int count, const std::function<void(int)>& task, WithoutThread policy) {
  if (count < 1) return true;
  std::vector<std::exception_ptr> errors(count);
  // Each task writes only its own slot in `errors`, so no lock is needed. Catching here matters
  // because an exception that escapes a noexcept function ends the process.
  const auto run = [&](int index) noexcept {
    try {
      task(index);
    } catch (...) {
      errors[index] = std::current_exception();
    }
  };
  {
    std::vector<CThread> threads(count - 1);
    for (int index = 0; index < count - 1; ++index) {
      if (threads[index].Start([&run, index] { run(index); })) continue;
      // Leaving here skips the rethrow below, so exceptions of tasks already started are dropped.
      if (policy == WithoutThread::GiveUp) return false;
      run(index);
    }
    run(count - 1);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  return true;
}

}  // namespace

void RunOnThreads(int count, const std::function<void(int index)>& task) {
  Run(count, task, WithoutThread::RunHere);
}

bool TryRunOnThreads(int count, const std::function<void(int index)>& task) {
  return Run(count, task, WithoutThread::GiveUp);
}

}  // namespace fpdcalib
