#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "platform/interceptor.h"

namespace fpdcalib::test {

/// While one lives, the platform layer records waits instead of sleeping, and fails as told.
class FakeSystem : public CInterceptor {
 public:
  FakeSystem() { SetInterceptor(this); }
  ~FakeSystem() override { SetInterceptor(nullptr); }

  /// True makes that step of writing that file fail.
  std::function<bool(FileStep, const std::wstring& path)> failFileStep;
  /// Threads that can still be started.
  std::atomic<int> threadsLeft = INT_MAX;
  bool vectorCode = true;
  std::optional<uint32_t> tickCount;
  std::vector<uint32_t> sleeps;

  /// Lets every write fail from now on, or only those to paths that end in `suffix`.
  void FillDisk(const std::wstring& suffix = {}) {
    failFileStep = [suffix](FileStep step, const std::wstring& path) {
      return step == FileStep::Write && path.ends_with(suffix);
    };
  }

 private:
  bool AllowFileStep(FileStep step, const std::wstring& path) override {
    return !failFileStep || !failFileStep(step, path);
  }
  bool AllowThreadStart() override { return threadsLeft-- > 0; }
  bool AllowSleep(uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    return false;
  }
  bool AllowVectorCode() override { return vectorCode; }
  uint32_t TickCountMs(uint32_t actual) override { return tickCount.value_or(actual); }
};

}  // namespace fpdcalib::test
