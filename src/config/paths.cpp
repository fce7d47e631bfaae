/*
 * Makes a folder ready for a file name; empty stays empty, as a lone separator would name the
 * root.
 */
#include "config/paths.h"

#include "platform/file_system.h"

namespace fpdcalib {

std::wstring AddTrailingBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += kSeparator;
  return folder;
}

}  // namespace fpdcalib
