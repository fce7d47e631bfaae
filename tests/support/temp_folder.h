#pragma once

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"
#include "platform/text.h"

namespace fpdcalib::test {

/// Whether the tests can plant FIFOs and symbolic links, which on Windows they cannot.
#if defined(_WIN32)
inline constexpr bool kHasFifos = false;
#else
inline constexpr bool kHasFifos = true;
#endif

/// The standard library's form of one of the library's paths.
inline std::filesystem::path ToStdPath(const std::wstring& path) {
  const std::string utf8 = WStringToUtf8(path);
  return std::u8string(utf8.begin(), utf8.end());
}

/// A fresh folder that is removed with all it holds. Names inside it may use "/" on any platform.
class TempFolder {
 public:
  TempFolder() {
    std::filesystem::path folder;
    do {
      folder = std::filesystem::temp_directory_path() /
               ("fpdcalib-" + std::to_string(std::random_device{}()));
    } while (!std::filesystem::create_directory(folder));
    path_ = folder.wstring() + kSeparator;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ToStdPath(path_), ignored);
  }

  /// Full path of `name`; without one, of the folder, ending in a separator.
  std::wstring Path(std::wstring_view name = {}) const {
    std::wstring path = path_;
    for (const wchar_t c : name) path += c == L'/' ? kSeparator[0] : c;
    return path;
  }

  bool Has(std::wstring_view name) const { return std::filesystem::exists(ToStdPath(Path(name))); }

  void MakeFolder(std::wstring_view name) const {
    std::filesystem::create_directories(ToStdPath(Path(name)));
  }

  /// Where kHasFifos holds; throws when it cannot. The folder must exist.
  void MakeFifo([[maybe_unused]] std::wstring_view name) const {
#if !defined(_WIN32)
    constexpr mode_t kReadWriteForOwner = 0600;
    if (mkfifo(ToStdPath(Path(name)).c_str(), kReadWriteForOwner) != 0) {
      throw std::system_error(errno, std::generic_category(), "mkfifo");
    }
#endif
  }

  /// A symbolic link at `name` to the full path `target`, which need not exist.
  void MakeLink(std::wstring_view name, const std::wstring& target) const {
    std::filesystem::create_symlink(ToStdPath(target), ToStdPath(Path(name)));
  }

  /// Creates the file's folder too.
  void Write(std::wstring_view name, std::string_view bytes) const {
    const std::filesystem::path path = ToStdPath(Path(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  /// Empty for a missing file.
  std::string Read(std::wstring_view name) const {
    std::ifstream file(ToStdPath(Path(name)), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  /// UTF-8 names of the entries of a folder.
  std::set<std::string> List(std::wstring_view folder = {}) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToStdPath(Path(folder)))) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace(name.begin(), name.end());
    }
    return names;
  }

 private:
  std::wstring path_;
};

}  // namespace fpdcalib::test
