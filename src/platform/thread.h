#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace boost {
class thread;
}

namespace fpdcalib {

/// A thread that is joined when its owner goes.
class CThread {
 public:
  CThread();
  CThread(CThread&& other) noexcept;
  ~CThread();  // NOLINT(bugprone-exception-escape)

  /// Runs `work`, which must not throw, on a new thread. False when the system has no thread or no
  /// memory to give.
  [[nodiscard]] bool Start(std::function<void()> work) noexcept;

  /// Waits for the work to end. Does nothing when none was started.
  void Join() noexcept;  // NOLINT(bugprone-exception-escape)

  /// Join without the wait: true when there was a thread and it had already ended.
  bool TryJoin() noexcept;  // NOLINT(bugprone-exception-escape)

 private:
  std::unique_ptr<boost::thread> thread_;
};

/// Gives the calling thread the highest normal priority, for good. A refusal is ignored.
void RaiseThreadPriority();

/// A lock that its holder may enter again.
using CCriticalSection = std::recursive_mutex;

/// Enters `section` unless another thread is inside; the result converts to false if one is.
[[nodiscard]] inline std::unique_lock<CCriticalSection> TryEnter(CCriticalSection& section) {
  return {section, std::try_to_lock};
}

}  // namespace fpdcalib
