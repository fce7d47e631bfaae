// What the rest of the platform layer needs from the operating system. posix.cpp and windows.cpp
// define these functions, and those of text.h and thread.h that have no portable part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace fpdcalib::native {

#if defined(_WIN32)
using Path = std::wstring;
#else
using Path = std::string;
#endif

Path ToPath(const std::wstring& path);

enum class OpenMode {
  /// Only a regular file; anything else counts as a file that cannot be opened.
  Read,
  /// A file that did not exist: a file, link or FIFO of that name makes the call fail.
  CreateNew,
  /// Creates a missing file. Anything but a regular file stays non-blocking, so that a FIFO
  /// without room loses what is written to it.
  Append,
};

/// Opens without text translation and without waiting for the other end of a FIFO; child
/// processes do not inherit the handle.
FileHandle Open(const Path& path, OpenMode mode);

/// False when `file` is not a regular file.
bool SizeOfRegularFile(std::FILE* file, uint64_t& size);

bool Seek(std::FILE* file, uint64_t offset);

bool FlushToDisk(std::FILE* file);

/// Renames `source` over `target` in one step. Whatever stands at `target` is replaced, not
/// followed.
bool Replace(const Path& source, const Path& target);

/// Asks the file system to keep the last change of the entries of the folder that holds `path`
/// across a power loss, as far as it can.
void FlushFolderOf(const Path& path) noexcept;

void Remove(const Path& path) noexcept;

/// Writes `bytes` and flushes them, as far as the file takes them. A pipe whose reader has gone
/// raises no signal in the process: what it does not take is lost.
void WriteAndFlush(std::FILE* file, std::string_view bytes) noexcept;

/// Fills `bytes` from the system's random source without waiting for it to gather entropy; false
/// when it cannot.
bool ReadSystemRandom(std::span<std::byte> bytes) noexcept;

uint32_t TickCountMs();
void SleepMs(uint32_t milliseconds);
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

/// Portable, and defined in text.cpp.
std::wstring Utf8ToWString(std::string_view text);

}  // namespace fpdcalib::native
