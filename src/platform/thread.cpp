#include "platform/thread.h"

#include <boost/thread/thread_only.hpp>
#include <cassert>

#include "platform/interceptor.h"

namespace fpdcalib {

CThread::CThread() = default;
CThread::CThread(CThread&& other) noexcept = default;
CThread::~CThread() { Join(); }  // NOLINT(bugprone-exception-escape)

bool CThread::Start(std::function<void()> work) noexcept {
  assert(!thread_);
  try {
    if (!Interceptor().AllowThreadStart()) return false;
    thread_ = std::make_unique<boost::thread>(std::move(work));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// NOLINTNEXTLINE(bugprone-exception-escape): join throws only when a thread joins itself.
void CThread::Join() noexcept {
  if (!thread_) return;
  // The caller may be a Boost thread of the host; an interruption must not cut the wait short.
  const boost::this_thread::disable_interruption uninterrupted;
  thread_->join();
  thread_.reset();
}

// NOLINTNEXTLINE(bugprone-exception-escape): as for Join.
bool CThread::TryJoin() noexcept {
  const boost::this_thread::disable_interruption uninterrupted;
  if (!thread_ || !thread_->timed_join(boost::posix_time::milliseconds(0))) return false;
  thread_.reset();
  return true;
}

}  // namespace fpdcalib
