#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/file_system.h"
#include "platform/native/native.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace fpdcalib {

std::wstring AnsiToWString(std::string_view text) { return native::Utf8ToWString(text); }

std::string WStringToAnsi(std::wstring_view text) {
  std::string encoded = WStringToUtf8(text);
  return AnsiToWString(encoded) == text ? encoded : std::string();
}

void RaiseThreadPriority() {
  constexpr int kHighestNormal = -10;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHighestNormal);
}

namespace native {
namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

int64_t Microseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

}  // namespace

Path ToPath(const std::wstring& path) { return WStringToAnsi(NormalizeSeparators(path)); }

FileHandle Open(const Path& path, OpenMode mode) {
  static constexpr const char* kModes[] = {"rbe", "wbe", "abe"};
  return FileHandle(std::fopen(path.c_str(), kModes[static_cast<int>(mode)]));
}

bool SizeOfRegularFile(std::FILE* file, uint64_t& size) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = status.st_size;
  return true;
}

bool Seek(std::FILE* file, uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool FlushToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool Replace(const Path& source, const Path& target) {
  return std::rename(source.c_str(), target.c_str()) == 0;
}

void Remove(const Path& path) noexcept { unlink(path.c_str()); }

uint32_t TickCountMs() { return static_cast<uint32_t>(Microseconds(CLOCK_BOOTTIME) / 1000); }

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t PerformanceCounter() { return Microseconds(CLOCK_MONOTONIC); }

int64_t PerformanceFrequency() { return kMicrosecondsPerSecond; }

}  // namespace native
}  // namespace fpdcalib
