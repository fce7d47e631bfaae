#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fpdcalib {

/// The pieces of `text` between delimiters, without the empty ones.
std::vector<std::wstring> SplitWString(std::wstring_view text, wchar_t delimiter);

/// 0 for an empty text. Throws std::invalid_argument unless the whole text is a decimal int.
int WStringToInt(std::wstring_view text);

/// The local time in the form "20240309T140507.042000".
std::wstring GetLocalTimeIsoWString();

}  // namespace fpdcalib
