// Numbers at the start of a text, read as atoi and atof read them in the "C" locale, whatever the
// locale of the process: leading white space is skipped, the first character that does not fit ends
// the number, and a text without a number gives 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace fpdcalib {

/// A decimal integer; one out of range gives the nearest limit.
int64_t ParseInt64(std::string_view text);
int32_t ParseInt(std::string_view text);

/// The nearest double; infinity or zero for a number out of range.
double ParseDouble(std::string_view text);

}  // namespace fpdcalib
