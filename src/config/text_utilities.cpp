#include "config/text_utilities.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/format.h"
#include "platform/text.h"

namespace fpdcalib {

std::vector<std::wstring> SplitWString(std::wstring_view text, wchar_t delimiter) {
  std::vector<std::wstring> pieces;
  while (!text.empty()) {
    const std::wstring_view piece = text.substr(0, text.find(delimiter));
    if (!piece.empty()) pieces.emplace_back(piece);
    text.remove_prefix(std::min(piece.size() + 1, text.size()));
  }
  return pieces;
}

int WStringToInt(std::wstring_view text) {
  if (text.empty()) return 0;
  if (text.starts_with(L'+') && !text.starts_with(L"+-")) text.remove_prefix(1);
  const std::string digits = WStringToUtf8(text);
  const char* const last = digits.data() + digits.size();
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), last, value);
  if (error != std::errc() || end != last) throw std::invalid_argument("not an integer");
  return value;
}

std::wstring GetLocalTimeIsoWString() {
  const LocalTime now = LocalTimeNow();
  return FormatWString(L"%04d%02d%02dT%02d%02d%02d.%06d", now.year, now.month, now.day, now.hour,
                       now.minute, now.second, now.microsecond);
}

}  // namespace fpdcalib
