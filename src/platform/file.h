// Reading files, and the one way in which the library writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fpdcalib {

/// Longest path of a file that is read or written. It leaves Windows' limit of 260 characters its
/// terminator and holds on every platform, so that a work folder works on all of them or on none.
inline constexpr size_t kMaxPathLength = 258;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

/// A regular file, opened for reading with shared access. Anything else, a FIFO or a device, counts
/// as a file that cannot be opened, and opening never waits.
class CInputFile {
 public:
  explicit CInputFile(const std::wstring& path);

  /// False when the file could not be opened.
  explicit operator bool() const { return file_ != nullptr; }

  uint64_t Size() const { return size_; }

  /// Moves to `offset`, counted from the start.
  [[nodiscard]] bool Seek(uint64_t offset);

  /// Fills `bytes` with the next bytes of the file. False when fewer could be read.
  [[nodiscard]] bool Read(std::span<std::byte> bytes);

 private:
  FileHandle file_;
  uint64_t size_ = 0;
};

/// The bytes of a file, untranslated; nothing when it cannot be opened or read to its end.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

enum class WriteStatus { Ok, CannotCreate, WriteFailed };

/// Appends bytes to the file being written. After a failure further calls do nothing.
using ByteSink = std::function<void(std::span<const std::byte>)>;

/// Suffix of the file that WriteFileAtomically fills beside its target.
inline constexpr std::wstring_view kTemporarySuffix = L".tmp";

/// Gives `path` the bytes that `produce` hands to its sink, or leaves it as it was.
///
/// The bytes go to `path` + `temporarySuffix`, are flushed to the disk, and replace the target in
/// one rename, after which the folder is flushed too. The temporary is always a new file: whatever
/// stands at its name is removed first, and a link there is never followed. The rename replaces
/// what stands at the target, link or FIFO, without following it. On any failure, an exception
/// from `produce` included, the temporary is removed.
[[nodiscard]] WriteStatus WriteFileAtomically(const std::wstring& path,
                                              const std::function<void(const ByteSink&)>& produce,
                                              std::wstring_view temporarySuffix = kTemporarySuffix);

[[nodiscard]] WriteStatus WriteFileAtomically(const std::wstring& path,
                                              std::span<const std::byte> bytes,
                                              std::wstring_view temporarySuffix = kTemporarySuffix);

/// Gives `target` the whole content of `source`, or leaves it as it was and answers false.
[[nodiscard]] bool CopyFileAtomically(const std::wstring& source, const std::wstring& target);

}  // namespace fpdcalib
