#pragma once

#include <cstdlib>

#include "platform/file_system.h"

namespace fpdcalib::test {

/// Linux only. Puts every later TempFolder in memory, where a flush costs nothing, unless TMPDIR
/// is set or there is less room than a defect series demands.
inline void PreferMemoryDisk() {
  constexpr uint32_t kRoomMB = 1000;
  if (GetFreeDiskSpaceMB(L"/dev/shm").value_or(0) >= kRoomMB) setenv("TMPDIR", "/dev/shm", 0);
}

}  // namespace fpdcalib::test
