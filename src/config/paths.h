#pragma once

#include <string>

namespace fpdcalib {

/// `folder` ending in a separator: the platform's is appended unless it is empty or ends in "\" or
/// "/".
std::wstring AddTrailingBackslash(std::wstring folder);

}  // namespace fpdcalib
