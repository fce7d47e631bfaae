/*
 * Asks the hardware once, at the first call, and keeps the answers in statics.
 */
#include "platform/processor.h"

#include <algorithm>
#include <boost/thread/thread_only.hpp>

#include "platform/interceptor.h"

#if !defined(__GNUC__)
#include <windows.h>
#endif

namespace fpdcalib {

int LogicalProcessorCount() {
  // Boost returns 0 when it cannot tell the count.
  static const int count = std::max(1, static_cast<int>(boost::thread::hardware_concurrency()));
  return count;
}

bool HasAvx2() {
#if defined(__GNUC__)
  static const bool supported = __builtin_cpu_supports("avx2") != 0;
#else
  static const bool supported = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != 0;
#endif
  // Not cached: the interceptor is asked again on each call that gets past `supported`.
  return supported && Interceptor().AllowVectorCode();
}

}  // namespace fpdcalib
