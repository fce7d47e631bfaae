/*
 * Runs both conversions through one template that decodes a code point at a time and encodes it
 * again in the other form.
 */
#include "platform/text.h"

#include <boost/locale/utf.hpp>
#include <iterator>

#include "platform/native/native.h"

namespace fpdcalib {
namespace {

/// Between UTF-8 and the UTF-16 or UTF-32 of wchar_t, in either direction.
template <class To, class From>
std::basic_string<To> Transcode(std::basic_string_view<From> text) {
  namespace utf = boost::locale::utf;
  constexpr utf::code_point kReplacement = 0xFFFD;
  std::basic_string<To> result;
  // Only a first guess: U+20AC is one wide character but three bytes of UTF-8, and the string then
  // grows.
  result.reserve(text.size());
  for (auto next = text.begin(); next != text.end();) {
    // Moves `next` past at least one unit even on malformed input, so the loop ends.
    const utf::code_point point = utf::utf_traits<From>::decode(next, text.end());
    utf::utf_traits<To>::encode(utf::is_valid_codepoint(point) ? point : kReplacement,
                                std::back_inserter(result));
  }
  return result;
}

}  // namespace

std::string WStringToUtf8(std::wstring_view text) { return Transcode<char>(text); }

std::wstring native::Utf8ToWString(std::string_view text) { return Transcode<wchar_t>(text); }

}  // namespace fpdcalib
