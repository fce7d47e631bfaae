/*
 * Implements the platform layer on Win32: ANSI text, files, random bytes, waits and clocks. Files
 * are C streams that Open builds over a descriptor; functions that need the system's view of one
 * get its HANDLE through HandleOf, and the stream stays the owner. A stream has to be closed
 * before Replace or Remove touches its path, since Open shares reading and writing but not
 * deletion.
 */
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <bcrypt.h>  // after windows.h, which it needs

#include <climits>

#include "platform/native/native.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace fpdcalib {

std::wstring AnsiToWString(std::string_view text) {
  // With capacity 0 the call only returns the length needed. The explicit size keeps a terminator
  // out of that count; an empty text makes the call return 0, which gives an empty string.
  const auto convert = [text](wchar_t* target, int capacity) {
    return MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), target,
                               capacity);
  };
  std::wstring decoded(convert(nullptr, 0), L'\0');
  convert(decoded.data(), static_cast<int>(decoded.size()));
  return decoded;
}

std::string WStringToAnsi(std::wstring_view text) {
  const auto convert = [text](char* target, int capacity) {
    return WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), target,
                               capacity, nullptr, nullptr);
  };
  std::string encoded(convert(nullptr, 0), '\0');
  convert(encoded.data(), static_cast<int>(encoded.size()));
  // Windows substitutes for what it cannot express, and its flags against that do not work with
  // every code page.
  return AnsiToWString(encoded) == text ? encoded : std::string();
}

void RaiseThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }

namespace native {
namespace {

HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

Path ToPath(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.starts_with(LR"(\\?\)")) return path;
  // The temporary beside a file of the longest allowed name can be named only in the extended form.
  Path full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  // The first call counts the terminator and the second does not, so this cuts it off.
  full.resize(
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  // The prefix turns off path parsing, so it needs an absolute path: C:\a becomes \\?\C:\a, and
  // \\host\share becomes \\?\UNC\host\share.
  return full.starts_with(LR"(\\)") ? LR"(\\?\UNC)" + full.substr(1) : LR"(\\?\)" + full;
}

FileHandle Open(const Path& path, OpenMode mode) {
  // Indexed by OpenMode, so the rows follow the order of its enumerators. _O_EXCL makes the second
  // fail on a file that exists.
  static constexpr struct {
    int flags;
    const char* stream;
  } kModes[] = {{_O_RDONLY, "rb"},
                {_O_WRONLY | _O_CREAT | _O_EXCL, "wb"},
                {_O_WRONLY | _O_CREAT | _O_APPEND, "ab"}};
  const auto& [flags, stream] = kModes[static_cast<int>(mode)];
  const int descriptor =
      _wsopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  // A pipe or a device would make a read wait.
  const bool usable =
      mode != OpenMode::Read ||
      GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) == FILE_TYPE_DISK;
  // _fdopen takes over the descriptor, which then closes with the stream; without a stream it must
  // be closed here.
  FileHandle file(usable ? _fdopen(descriptor, stream) : nullptr);
  if (!file) _close(descriptor);
  return file;
}

bool SizeOfRegularFile(std::FILE* file, uint64_t& size) {
  const HANDLE handle = HandleOf(file);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // Widened first, since shifting a 32-bit value by 32 is undefined: high 1 and low 5 give
  // 4294967301.
  size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return true;
}

bool Seek(std::FILE* file, uint64_t offset) {
  return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
}

// Reaches only what the stream has handed to the system, so fflush comes first.
bool FlushToDisk(std::FILE* file) { return FlushFileBuffers(HandleOf(file)) != 0; }

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
bool Replace(const Path& source, const Path& target) {
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// MOVEFILE_WRITE_THROUGH has already done it.
void FlushFolderOf(const Path& /*path*/) noexcept {}

void Remove(const Path& path) noexcept { DeleteFileW(path.c_str()); }

void WriteAndFlush(std::FILE* file, std::string_view bytes) noexcept {
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
}

bool ReadSystemRandom(std::span<std::byte> bytes) noexcept {
  // One call takes at most ULONG_MAX bytes; the keys asked for are far smaller.
  return bytes.size() <= ULONG_MAX &&
         BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                        static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

// Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the interval across one wrap:
// 16 - 4294967280 is 32.
uint32_t TickCountMs() { return GetTickCount(); }

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

int64_t PerformanceCounter() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

int64_t PerformanceFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

}  // namespace native
}  // namespace fpdcalib
