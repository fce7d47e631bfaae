// printf-style formatting that is type-safe, never cuts its result and gives the same text on
// every platform and under every locale.
//
// Conversions: %d, %u and %x (32 bits, or 64 with the prefix I64), %f, %s and %%, with an optional
// "0" or "-" flag, width and precision. "%s" takes a string of the format's own character type.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace fpdcalib {
namespace detail {

template <class Char>
using FormatArgument = std::variant<uint64_t, double, std::basic_string_view<Char>>;

template <class Char, class T>
FormatArgument<Char> ToFormatArgument(const T& value) {
  if constexpr (std::integral<T> || std::is_enum_v<T>) {
    return static_cast<uint64_t>(value);
  } else if constexpr (std::floating_point<T>) {
    return static_cast<double>(value);
  } else {
    return std::basic_string_view<Char>(value);
  }
}

template <class Char>
std::basic_string<Char> Format(std::basic_string_view<Char> format,
                               std::initializer_list<FormatArgument<Char>> arguments);

}  // namespace detail

template <class... Args>
std::wstring FormatWString(std::wstring_view format, const Args&... args) {
  return detail::Format<wchar_t>(format, {detail::ToFormatArgument<wchar_t>(args)...});
}

template <class... Args>
std::string FormatString(std::string_view format, const Args&... args) {
  return detail::Format<char>(format, {detail::ToFormatArgument<char>(args)...});
}

}  // namespace fpdcalib
