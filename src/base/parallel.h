// Short-lived threads for the work of one call. Every thread is joined before these functions
// return; an exception of a task is then thrown again on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace fpdcalib {

/// The half-open index range [begin, end).
struct Band {
  int begin = 0;
  int end = 0;

  constexpr int Length() const { return end - begin; }
};

/// Part `index` of [0, `length`) cut into `count` parts that differ by at most one in length.
constexpr Band SplitEvenly(int length, int count, int index) {
  return {static_cast<int>(int64_t{length} * index / count),
          static_cast<int>(int64_t{length} * (index + 1) / count)};
}

/// Runs task(0) to task(`count` - 1) side by side. The caller runs one of them itself, and also
/// every task whose thread cannot start.
void RunOnThreads(int count, const std::function<void(int index)>& task);

/// As RunOnThreads, for callers that report a thread that cannot start: the result is then false,
/// and only some of the tasks have run.
[[nodiscard]] bool TryRunOnThreads(int count, const std::function<void(int index)>& task);

/// RunOnThreads over the `count` even parts of [0, `length`).
inline void RunInBands(int length, int count, const std::function<void(Band)>& task) {
  RunOnThreads(count, [&](int index) { task(SplitEvenly(length, count, index)); });
}

}  // namespace fpdcalib
