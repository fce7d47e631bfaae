/*
 * Builds text from a printf-style format and a list of type-tagged arguments. Format copies the
 * literal text up to each percent sign, lets TakeConversion parse what follows, turns the next
 * argument into characters with Convert, and fits them to the width with Pad. Digits come from
 * std::to_chars, which ignores the locale. Asserts check that conversion letters and argument
 * types agree.
 */
#include "platform/format.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>

namespace fpdcalib::detail {
namespace {

struct Conversion {
  bool leftAligned = false;
  bool zeroPadded = false;
  bool is64Bit = false;
  size_t width = 0;
  int precision = 6;
  char type = 0;
};

/// Takes the conversion that follows a "%" off the front of `format`.
template <class Char>
Conversion TakeConversion(std::basic_string_view<Char>& format) {
  // Consumes the word only when the format starts with it; a format shorter than the word compares
  // unequal, because substr stops at its end.
  const auto take = [&](std::string_view word) {
    const bool found = std::ranges::equal(word, format.substr(0, word.size()));
    if (found) format.remove_prefix(word.size());
    return found;
  };
  const auto takeNumber = [&] {
    int number = 0;
    for (; !format.empty() && format[0] >= '0' && format[0] <= '9'; format.remove_prefix(1)) {
      number = number * 10 + (format[0] - '0');
    }
    return number;
  };
  Conversion conversion;
  // The order matters: "0" is tried before the width, so "08" reads as zero padding with width 8.
  conversion.leftAligned = take("-");
  conversion.zeroPadded = take("0");
  conversion.width = takeNumber();
  // A point without digits gives precision 0; without a point the default of 6 stays.
  if (take(".")) conversion.precision = takeNumber();
  conversion.is64Bit = take("I64");
  if (!format.empty()) {
    conversion.type = static_cast<char>(format[0]);
    format.remove_prefix(1);
  }
  return conversion;
}

template <class Char, class... Args>
std::basic_string<Char> ToChars(Args... args) {
  std::array<char, 400> buffer{};  // The largest double has 309 digits before the point.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), args...);
  // If the buffer is too small, both pointers are equal and the result is empty. Otherwise the
  // range constructor converts each char to Char.
  return {buffer.data(), error == std::errc{} ? end : buffer.data()};
}

template <class Char>
std::basic_string<Char> Convert(const Conversion& conversion, const FormatArgument<Char>& value) {
  if (const auto* text = std::get_if<std::basic_string_view<Char>>(&value)) {
    assert(conversion.type == 's');
    return std::basic_string<Char>(*text);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    assert(conversion.type == 'f');
    return ToChars<Char>(*real, std::chars_format::fixed, conversion.precision);
  }
  // Signed values arrive sign-extended to 64 bits, so without I64 the low 32 bits are taken: -1
  // gives -1 for %d, 4294967295 for %u and ffffffff for %x.
  const uint64_t bits = std::get<uint64_t>(value);
  if (conversion.type == 'd') {
    return ToChars<Char>(conversion.is64Bit ? static_cast<int64_t>(bits)
                                            : static_cast<int32_t>(bits));
  }
  assert(conversion.type == 'u' || conversion.type == 'x');
  return ToChars<Char>(conversion.is64Bit ? bits : static_cast<uint32_t>(bits),
                       conversion.type == 'x' ? 16 : 10);
}

template <class Char>
std::basic_string<Char> Pad(const Conversion& conversion, std::basic_string<Char> text) {
  if (text.size() >= conversion.width) return text;
  const size_t missing = conversion.width - text.size();
  if (conversion.leftAligned) return text.append(missing, ' ');
  // Zeros go behind a minus sign: -5 with %04d becomes -005.
  if (conversion.zeroPadded) return text.insert(text.starts_with('-') ? 1 : 0, missing, '0');
  return text.insert(0, missing, ' ');
}

}  // namespace

template <class Char>
std::basic_string<Char> Format(std::basic_string_view<Char> format,
                               std::initializer_list<FormatArgument<Char>> arguments) {
  std::basic_string<Char> result;
  const auto* argument = arguments.begin();
  for (size_t percent = 0; (percent = format.find('%')) != format.npos;) {
    result += format.substr(0, percent);
    format.remove_prefix(percent + 1);
    const Conversion conversion = TakeConversion(format);
    if (conversion.type == '%') {
      result += '%';
    } else if (argument != arguments.end()) {
      // A conversion beyond the last argument adds nothing to the result.
      result += Pad(conversion, Convert(conversion, *argument++));
    }
  }
  assert(argument == arguments.end());
  return result += format;
}

// The template is defined here and not in the header, so each character type in use needs its
// instantiation.
template std::string Format(std::string_view, std::initializer_list<FormatArgument<char>>);
template std::wstring Format(std::wstring_view, std::initializer_list<FormatArgument<wchar_t>>);

}  // namespace fpdcalib::detail
