#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/interceptor.h"

namespace fpdcalib::test {

enum class Event { Allocation, ThreadStart, FileStep, HostCall };

enum class Effect {
  FailsOnce,
  /// This event and all later ones fail, also those of the code that handles the first.
  KeepsFailing,
  /// The system itself refuses to let any file grow.
  FillsDisk,
  KillsProcess,
};

/// While one lives, event number `skipped` (from 0) of its kind has the effect. Only events inside
/// the library count, which the rig marks with InLibrary.
class Fault {
 public:
  Fault(Event event, Effect effect, int64_t skipped);
  Fault(const Fault&) = delete;
  ~Fault();

  bool HasStruck() const { return seen_ > skipped_; }

  /// Counts an event against the living fault, if there is one. True when the event is to fail.
  static bool Fails(Event event);

 private:
  const Event event_;
  const Effect effect_;
  const int64_t skipped_;
  std::atomic<int64_t> seen_ = 0;
};

/// Marks a scope as the library's, or as the host's again.
class InLibrary {
 public:
  explicit InLibrary(bool inside = true);
  InLibrary(const InLibrary&) = delete;
  ~InLibrary();

  static bool Now();

 private:
  const bool before_;
};

/// While one lives, the platform layer and the allocator answer to Fault, and waits are skipped.
class FaultySystem : public CInterceptor {
 public:
  FaultySystem();
  ~FaultySystem() override;

 private:
  bool AllowFileStep(FileStep, const std::wstring&) override {
    return !Fault::Fails(Event::FileStep);
  }
  bool AllowThreadStart() override { return !Fault::Fails(Event::ThreadStart); }
  bool AllowSleep(uint32_t milliseconds) override;
};

}  // namespace fpdcalib::test
