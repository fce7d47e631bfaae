#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <new>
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

/// Lets reads and writes of the descriptor wait again.
bool MakeBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

Path ToPath(const std::wstring& path) { return WStringToAnsi(NormalizeSeparators(path)); }

FileHandle Open(const Path& path, OpenMode mode) {
  // Without O_NONBLOCK, opening a FIFO would wait for its other end.
  static constexpr struct {
    int flags;
    const char* stream;
  } kModes[] = {{O_RDONLY | O_NONBLOCK, "rb"},
                {O_WRONLY | O_CREAT | O_EXCL, "wb"},
                {O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, "ab"}};
  constexpr mode_t kReadWriteForAll = 0666;
  const auto& [flags, stream] = kModes[static_cast<int>(mode)];
  const int descriptor = open(path.c_str(), flags | O_CLOEXEC, kReadWriteForAll);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const bool usable = regular ? MakeBlocking(descriptor) : mode == OpenMode::Append;
  FileHandle file(usable ? fdopen(descriptor, stream) : nullptr);
  if (!file) close(descriptor);
  return file;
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

void FlushFolderOf(const Path& path) noexcept {
  try {
    const size_t end = path.rfind('/');
    const Path folder = end == Path::npos ? Path(".") : path.substr(0, end + 1);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
  } catch (const std::bad_alloc&) {
    // Without memory for the folder's name the flush is left out, as when the folder cannot open.
  }
}

void Remove(const Path& path) noexcept { unlink(path.c_str()); }

void WriteAndFlush(std::FILE* file, std::string_view bytes) noexcept {
  // A write to a pipe without a reader raises SIGPIPE, which ends a host that keeps the default
  // action. It is blocked on this thread for the write, and one that the write raised is taken
  // before the mask is restored; one that was pending before stays for the host.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previousMask;
  sigset_t pending;
  const bool blocked = pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask) == 0;
  const bool wasPending = blocked && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);

  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool brokenPipe = (std::fflush(file) != 0 || !written) && errno == EPIPE;

  if (!blocked) return;
  if (brokenPipe && !wasPending) {
    static constexpr timespec kNoWait{};
    while (sigtimedwait(&pipeSignal, nullptr, &kNoWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

bool ReadSystemRandom(std::span<std::byte> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t count = getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK);
    if (count > 0) {
      bytes = bytes.subspan(static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

uint32_t TickCountMs() { return static_cast<uint32_t>(Microseconds(CLOCK_BOOTTIME) / 1000); }

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t PerformanceCounter() { return Microseconds(CLOCK_MONOTONIC); }

int64_t PerformanceFrequency() { return kMicrosecondsPerSecond; }

}  // namespace native
}  // namespace fpdcalib
