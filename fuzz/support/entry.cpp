#include "support/allocator.h"
#include "support/memory_disk.h"
#include "support/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fpdcalib::test::PreferMemoryDisk();
  // The sanitizers abort on a huge request, which in a host's process throws std::bad_alloc.
  constexpr size_t kLargestBlock = 64 << 20;
  fpdcalib::test::SetAllocationGate([](size_t bytes) { return bytes <= kLargestBlock; });
  fpdcalib::fuzz::Run({data, size});
  fpdcalib::test::SetAllocationGate(nullptr);
  return 0;
}
