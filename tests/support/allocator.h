// For executables that link the target test_allocator, which replaces operator new. Memory that
// FFTW and the C library take with malloc is not seen here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpdcalib::test {

/// Asked before every allocation, on the allocating thread. False makes it fail.
using AllocationGate = bool (*)(size_t bytes);

/// Null allows all.
void SetAllocationGate(AllocationGate gate);

/// The bytes of all blocks that are allocated now.
int64_t AllocatedBytes();

}  // namespace fpdcalib::test
