/*
 * Reads tick count, elapsed time and local time from the system. The interceptor in force can
 * alter the ticks and skip sleeps, while the stopwatch and the local time bypass it.
 */
#include "platform/clock.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "platform/interceptor.h"
#include "platform/native/native.h"

namespace fpdcalib {

uint32_t TickCountMs() { return Interceptor().TickCountMs(native::TickCountMs()); }

void SleepMs(uint32_t milliseconds) {
  if (Interceptor().AllowSleep(milliseconds)) native::SleepMs(milliseconds);
}

CStopwatch::CStopwatch() : start_(native::PerformanceCounter()) {}

uint32_t CStopwatch::ElapsedMs() const {
  const int64_t ticks = native::PerformanceCounter() - start_;
  // Multiplying first keeps the fraction until the division: at 1,000,000 ticks per second, 2,500
  // ticks give 2 ms.
  return static_cast<uint32_t>(ticks * 1000 / native::PerformanceFrequency());
}

LocalTime LocalTimeNow() {
  // One reading supplies all fields, so date and time cannot come from different sides of
  // midnight.
  const auto now = boost::posix_time::microsec_clock::local_time();
  const auto date = now.date().year_month_day();
  const auto time = now.time_of_day();
  return {date.year,
          date.month,
          date.day,
          static_cast<int>(time.hours()),
          static_cast<int>(time.minutes()),
          static_cast<int>(time.seconds()),
          static_cast<int>(time.total_microseconds() % 1'000'000)};
}

}  // namespace fpdcalib
