#pragma once

#include <cstdint>

namespace fpdcalib {

/// Milliseconds since the system started; wraps after 49.7 days.
uint32_t TickCountMs();

/// Blocks the calling thread.
void SleepMs(uint32_t milliseconds);

/// Measures time from its construction with the performance counter.
class CStopwatch {
 public:
  CStopwatch();

  /// Whole milliseconds, rounded down.
  uint32_t ElapsedMs() const;

 private:
  int64_t start_;
};

struct LocalTime {
  int year, month, day, hour, minute, second, microsecond;
};

LocalTime LocalTimeNow();

}  // namespace fpdcalib
