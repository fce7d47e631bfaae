/*
 * Turns the leading number of a text into an integer or a double without consulting the locale.
 * Both paths first strip white space and one sign, let std::from_chars read an unsigned magnitude,
 * and then put the sign back. Out-of-range input is settled here, by saturating integers and by
 * telling overflow from underflow for doubles.
 */
#include "config/numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/saturate.h"

namespace fpdcalib {
namespace {

struct SignedText {
  bool negative;
  std::string_view digits;
};

/// Takes the white space and one sign off the start of `text`.
SignedText SplitSign(std::string_view text) {
  // find_first_not_of gives npos for a blank text; the minimum turns that into removing
  // everything.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return {negative, text};
}

/// Whether an unsigned number that no double can hold is too large, rather than too small.
bool IsTooLarge(std::string_view number, bool hexadecimal) {
  // Estimates the order of magnitude from the place of the first non-zero digit relative to the
  // point, plus the exponent. "1e400" gives 1 - 0 + 400, too large; "0.001e-400" gives 1 - 4 -
  // 400, too small. A hexadecimal digit counts as four powers of two. ParseInt saturates the
  // exponent to 32 bits, which keeps the 64-bit sum from overflowing.
  const size_t mark = number.find_first_of(hexadecimal ? "pP" : "eE");
  const int64_t exponent = mark == std::string_view::npos ? 0 : ParseInt(number.substr(mark + 1));
  const std::string_view mantissa = number.substr(0, mark);
  const auto point = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
  const auto firstDigit = static_cast<int64_t>(mantissa.find_first_not_of("0."));
  return (point - firstDigit) * (hexadecimal ? 4 : 1) + exponent > 0;
}

}  // namespace

int64_t ParseInt64(std::string_view text) {
  const auto [negative, digits] = SplitSign(text);
  uint64_t magnitude = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // Without digits the magnitude stays 0. A magnitude of 2^63 also lands here, and with a minus
  // sign INT64_MIN is its exact value.
  if (result.ec == std::errc::result_out_of_range || magnitude > INT64_MAX) {
    return negative ? INT64_MIN : INT64_MAX;
  }
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

int32_t ParseInt(std::string_view text) { return SaturateCast<int32_t>(ParseInt64(text)); }

double ParseDouble(std::string_view text) {
  auto [negative, digits] = SplitSign(text);
  const bool hexadecimal = digits.starts_with("0x") || digits.starts_with("0X");
  if (hexadecimal) digits.remove_prefix(2);
  // from_chars would accept a second sign, and "inf" or "nan" after the prefix.
  if (digits.find_first_of(hexadecimal ? "-iInN" : "-") == 0) return 0;

  double magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude,
                      hexadecimal ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::invalid_argument) return 0;
  // On a range error from_chars leaves the magnitude at 0, already the answer for a number too
  // small, so only overflow needs a new value.
  if (error == std::errc::result_out_of_range && IsTooLarge({digits.data(), end}, hexadecimal)) {
    magnitude = std::numeric_limits<double>::infinity();
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace fpdcalib
