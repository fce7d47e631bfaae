/*
 * Queries and changes folders and files through Boost.Filesystem, after ToPath has turned the wide
 * string into the platform's form. The calls take an error_code, so a file-system error ends in a
 * return value instead of an exception.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>

#include "platform/native/native.h"

namespace fpdcalib {

namespace fs = boost::filesystem;

std::wstring NormalizeSeparators(std::wstring path) {
  std::ranges::replace(path, L'\\', kSeparator[0]);
  return path;
}

bool PathExists(const std::wstring& path) {
  boost::system::error_code error;
  return fs::exists(native::ToPath(path), error);
}

bool IsDirectory(const std::wstring& path) {
  boost::system::error_code error;
  return fs::is_directory(native::ToPath(path), error);
}

bool CreateDirectoryIfMissing(const std::wstring& path) {
  if (IsDirectory(path)) return true;
  boost::system::error_code error;
  fs::create_directories(native::ToPath(path), error);
  // Judged by the outcome and not by the error, so a folder that another process made meanwhile
  // counts as success.
  return IsDirectory(path);
}

bool RemoveFile(const std::wstring& path) {
  boost::system::error_code error;
  fs::remove(native::ToPath(path), error);
  // Removing a missing file sets no error, so that gives true as well.
  return !error;
}

std::optional<uint32_t> GetFreeDiskSpaceMB(const std::wstring& path) {
  boost::system::error_code error;
  const fs::space_info space = fs::space(native::ToPath(path), error);
  if (error) return std::nullopt;
  // The shift turns bytes into whole MiB, 3,145,727 becoming 2, and the cap keeps the cast from
  // wrapping.
  return static_cast<uint32_t>(std::min<uint64_t>(space.available >> 20, UINT32_MAX));
}

}  // namespace fpdcalib
