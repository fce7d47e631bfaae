// Paths are wide strings. Folder paths end in a separator. These queries never throw for a
// file-system error: they answer false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fpdcalib {

#if defined(_WIN32)
inline constexpr wchar_t kSeparator[] = L"\\";
#else
inline constexpr wchar_t kSeparator[] = L"/";
#endif

/// `path` as this platform spells it: outside Windows every "\" becomes "/".
std::wstring NormalizeSeparators(std::wstring path);

/// True for an existing file or folder.
bool PathExists(const std::wstring& path);

bool IsDirectory(const std::wstring& path);

/// Creates the folder with its missing parents. True when it exists afterwards.
bool CreateDirectoryIfMissing(const std::wstring& path);

/// Deletes a file. True when it is gone afterwards.
bool RemoveFile(const std::wstring& path);

/// Whole MiB that the caller may still use on the volume of `path`.
std::optional<uint32_t> GetFreeDiskSpaceMB(const std::wstring& path);

}  // namespace fpdcalib
