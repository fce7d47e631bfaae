/*
 * Makes chosen events inside the library fail. FaultySystem routes allocations and platform steps
 * to Fault::Fails, which counts them against the one living Fault and decides the outcome. Both
 * that pointer and the InLibrary mark are shared by all threads, so events on the library's worker
 * threads count too.
 */
#include "robustness/fault.h"

#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "support/allocator.h"

/// A large quarantine makes every fork and every fresh block slow.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
  return "quarantine_size_mb=8";
}

namespace fpdcalib::test {
namespace {

// Relaxed throughout, so that the test adds no order that would hide a race of the library.
constexpr auto kRelaxed = std::memory_order_relaxed;
std::atomic<Fault*> living = nullptr;
std::atomic<bool> inLibrary = false;

void LimitFileSize(bool limited) {
  // Without this, a write past the limit would kill the process instead of returning an error.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit moves, so it can be raised again up to the hard one.
  limit.rlim_cur = limited ? 1 : limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

Fault::Fault(Event event, Effect effect, int64_t skipped)
    : event_(event), effect_(effect), skipped_(skipped) {
  living.store(this, kRelaxed);
}

Fault::~Fault() {
  living.store(nullptr, kRelaxed);
  if (effect_ == Effect::FillsDisk) LimitFileSize(false);
}

bool Fault::Fails(Event event) {
  Fault* const fault = living.load(kRelaxed);
  if (fault == nullptr || !InLibrary::Now() || event != fault->event_) return false;
  // Each event gets its own number, so FailsOnce strikes a single event even when threads race.
  const int64_t number = fault->seen_.fetch_add(1, kRelaxed);
  if (number < fault->skipped_) return false;
  if (fault->effect_ == Effect::KillsProcess) std::raise(SIGKILL);
  if (fault->effect_ == Effect::FillsDisk) LimitFileSize(true);
  return fault->effect_ == Effect::KeepsFailing ||
         (fault->effect_ == Effect::FailsOnce && number == fault->skipped_);
}

// Keeps the previous mark, so scopes can nest as long as they end in reverse order.
InLibrary::InLibrary(bool inside) : before_(inLibrary.exchange(inside, kRelaxed)) {}
InLibrary::~InLibrary() { inLibrary.store(before_, kRelaxed); }
bool InLibrary::Now() { return inLibrary.load(kRelaxed); }

FaultySystem::FaultySystem() {
  SetInterceptor(this);
  SetAllocationGate([](size_t) { return !Fault::Fails(Event::Allocation); });
}

FaultySystem::~FaultySystem() {
  SetAllocationGate(nullptr);
  SetInterceptor(nullptr);
}

bool FaultySystem::AllowSleep(uint32_t /*milliseconds*/) {
  // Gives other threads a chance to run, so a loop that waits for them still makes progress.
  std::this_thread::yield();
  return false;
}

}  // namespace fpdcalib::test
