#pragma once

/// Marks a function that uses AVX2. Call it only when HasAvx2() is true.
#if defined(__GNUC__)
#define FPDCALIB_AVX2 __attribute__((target("avx2")))
#else
#define FPDCALIB_AVX2
#endif

namespace fpdcalib {

/// At least 1.
int LogicalProcessorCount();

/// True when both the processor and the system support AVX2.
bool HasAvx2();

}  // namespace fpdcalib
