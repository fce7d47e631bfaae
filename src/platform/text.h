// Conversions between wide and narrow text. None of them depends on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace fpdcalib {

/// Decodes text of the ANSI code page (UTF-8 outside Windows). Undecodable bytes become U+FFFD.
std::wstring AnsiToWString(std::string_view text);

/// Encodes `text` in the ANSI code page; empty when the code page cannot express it.
std::string WStringToAnsi(std::wstring_view text);

/// Encodes `text` in UTF-8. Values that are no characters become U+FFFD.
std::string WStringToUtf8(std::wstring_view text);

}  // namespace fpdcalib
