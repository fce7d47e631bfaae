// Each calibration object is a client of the process-wide registry, which keeps its thread pool.
#pragma once

#include <memory>

namespace fpdcalib {

class thread_pool;

/// The pool of one client, used by one thread at a time.
class ThreadPoolHolder {
 public:
  ThreadPoolHolder();
  ~ThreadPoolHolder();

  /// The pool for `threads` workers. One made for another count is shut down and replaced.
  thread_pool& EnsureThreadCount(int threads);

 private:
  std::unique_ptr<thread_pool> pool_;
  int threads_ = 0;
};

// These three may be called from any thread, also while static objects are being destroyed.

/// Registers a client without a pool, under the smallest free id from 1 on.
int RegisterThreadPoolClient();

/// Shuts the client's pool down and frees its id. An unknown id is ignored.
void UnregisterThreadPoolClient(int id);

/// Valid until the client is unregistered; null for an unknown id.
ThreadPoolHolder* FindThreadPoolHolder(int id);

}  // namespace fpdcalib
