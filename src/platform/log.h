#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/format.h"

namespace fpdcalib {

/// A log file of UTF-8 lines, "2026-01-31 12:00:00.000 [info] text", each flushed as it is written.
/// Formats are those of FormatWString. Logging never fails its caller: without a file, or when a
/// line cannot be made or written, the line is lost.
class CLog {
 public:
  enum class Level : uint32_t { Debug = 0, Info = 1, Warn = 2, Alarm = 3, Nothing = 4 };

  /// A log without a file.
  CLog() = default;

  /// Appends to the file at `path`, creating it when missing. A FIFO takes the lines while it has a
  /// reader and room for them; one without a reader leaves the log without a file, and one whose
  /// reader goes away loses the lines after it, without a signal to the process.
  explicit CLog(const std::wstring& path);

  bool IsOpen() const { return file_ != nullptr; }

  /// Lines below `level` are left out.
  void SetPriority(Level level) { priority_ = level; }

  template <class... Args>
  void Log(Level level, std::wstring_view format, const Args&... args) const noexcept {
    if (file_ && level >= priority_) {
      WriteLine(level, format, {detail::ToFormatArgument<wchar_t>(args)...});
    }
  }
  template <class... Args>
  void debug(std::wstring_view format, const Args&... args) const noexcept {
    Log(Level::Debug, format, args...);
  }
  template <class... Args>
  void info(std::wstring_view format, const Args&... args) const noexcept {
    Log(Level::Info, format, args...);
  }
  template <class... Args>
  void warn(std::wstring_view format, const Args&... args) const noexcept {
    Log(Level::Warn, format, args...);
  }
  template <class... Args>
  void alarm(std::wstring_view format, const Args&... args) const noexcept {
    Log(Level::Alarm, format, args...);
  }

 private:
  using Arguments = std::initializer_list<detail::FormatArgument<wchar_t>>;

  void WriteLine(Level level, std::wstring_view format, Arguments arguments) const noexcept;

  FileHandle file_;
  Level priority_ = Level::Debug;
};

}  // namespace fpdcalib
