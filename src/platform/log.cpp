/*
 * Opens the log file and writes its lines. Log has already checked file and level when it calls
 * WriteLine, which adds the time and the level name and passes the line on as UTF-8.
 */
#include "platform/log.h"

#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/text.h"

namespace fpdcalib {

CLog::CLog(const std::wstring& path)
    : file_(native::Open(native::ToPath(path), native::OpenMode::Append)) {}

void CLog::WriteLine(Level level, std::wstring_view format, Arguments arguments) const noexcept {
  static constexpr const char* kLevelNames[] = {"debug", "info", "warn", "alarm"};
  try {
    const LocalTime now = LocalTimeNow();
    // The message is formatted first and passed as an argument of %s, so a percent sign in its
    // text is not parsed again.
    const std::string line = FormatString(
        "%04d-%02d-%02d %02d:%02d:%02d.%03d [%s] %s\r\n", now.year, now.month, now.day, now.hour,
        now.minute, now.second, now.microsecond / 1000, kLevelNames[static_cast<size_t>(level)],
        WStringToUtf8(detail::Format(format, arguments)));
    native::WriteAndFlush(file_.get(), line);
  } catch (const std::exception&) {
    // Out of memory: the line is lost, the operation goes on.
  }
}

}  // namespace fpdcalib
