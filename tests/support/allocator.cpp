/*
 * Replaces the global operator new and delete, so that a test can refuse allocations and count the
 * bytes in use. Every form here ends in TryAllocate, which asks the gate before malloc, or in
 * Free, and these two keep the counter.
 */
#include "support/allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace fpdcalib::test {
namespace {

// Relaxed throughout: an order among allocations would hide races from ThreadSanitizer.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Constant initialisation matters: operator new can run in the static initialisers of other files,
// before any dynamic initialisation here.
constinit std::atomic<AllocationGate> gateInForce = nullptr;
constinit std::atomic<int64_t> allocatedBytes = 0;

void* TryAllocate(size_t bytes) noexcept {
  const AllocationGate gate = gateInForce.load(kRelaxed);
  if (gate != nullptr && !gate(bytes)) return nullptr;
  void* const block = std::malloc(bytes);
  // Counts the usable size, which may exceed the request, because Free has only the pointer to go
  // by. It is 0 for null, so a failed malloc adds nothing.
  allocatedBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), kRelaxed);
  return block;
}

void* Allocate(size_t bytes) {
  void* const block = TryAllocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) noexcept {
  // Asked before free, after which the block may not be touched.
  allocatedBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), kRelaxed);
  std::free(block);
}

}  // namespace

void SetAllocationGate(AllocationGate gate) { gateInForce.store(gate, kRelaxed); }

int64_t AllocatedBytes() { return allocatedBytes.load(kRelaxed); }

}  // namespace fpdcalib::test

// The sanitizers define every form, so none can be left to fall back on another.
namespace heap = fpdcalib::test;
void* operator new(size_t bytes) { return heap::Allocate(bytes); }
void* operator new[](size_t bytes) { return heap::Allocate(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return heap::TryAllocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return heap::TryAllocate(bytes);
}
void operator delete(void* block) noexcept { heap::Free(block); }
void operator delete[](void* block) noexcept { heap::Free(block); }
void operator delete(void* block, size_t) noexcept { heap::Free(block); }
void operator delete[](void* block, size_t) noexcept { heap::Free(block); }
