#include "correction/kernels/pool_registry.h"

#include <boost/thread/mutex.hpp>
#include <map>
#include <mutex>

#include "base/never_destroyed.h"
#include "correction/kernels/thread_pool.h"

namespace fpdcalib {
namespace {

struct ThreadPoolRegistry {
  boost::mutex mutex;
  std::map<int, ThreadPoolHolder> holders;
};

/// The registry is never destroyed. A host may destroy its object later than any static of this
/// library, and a process that exits with an object alive must not wait for its workers. Without
/// clients it holds no memory, so unloading the library leaks nothing.
ThreadPoolRegistry& GetThreadPoolRegistry() {
  static NeverDestroyed<ThreadPoolRegistry> registry;
  return registry.value;
}

}  // namespace

ThreadPoolHolder::ThreadPoolHolder() = default;
ThreadPoolHolder::~ThreadPoolHolder() = default;

thread_pool& ThreadPoolHolder::EnsureThreadCount(int threads) {
  if (!pool_ || threads != threads_) {
    pool_.reset();
    pool_ = std::make_unique<thread_pool>(threads);
    threads_ = threads;
  }
  return *pool_;
}

int RegisterThreadPoolClient() {
  ThreadPoolRegistry& registry = GetThreadPoolRegistry();
  const std::lock_guard lock(registry.mutex);
  int id = 1;
  while (!registry.holders.try_emplace(id).second) ++id;
  return id;
}

void UnregisterThreadPoolClient(int id) {
  ThreadPoolRegistry& registry = GetThreadPoolRegistry();
  std::unique_lock lock(registry.mutex);
  const auto client = registry.holders.extract(id);
  // Other clients need not wait while the workers of this one are joined.
  lock.unlock();
}

ThreadPoolHolder* FindThreadPoolHolder(int id) {
  ThreadPoolRegistry& registry = GetThreadPoolRegistry();
  const std::lock_guard lock(registry.mutex);
  const auto client = registry.holders.find(id);
  return client == registry.holders.end() ? nullptr : &client->second;
}

}  // namespace fpdcalib
