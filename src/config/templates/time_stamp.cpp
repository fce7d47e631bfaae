#include "config/templates/time_stamp.h"

#include "config/numbers.h"
#include "platform/clock.h"
#include "platform/format.h"

namespace fpdcalib {

void DBTimeStamp::SetNow() {
  const LocalTime now = LocalTimeNow();
  year = now.year;
  month = now.month;
  day = now.day;
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  millisecond = now.microsecond / 1000;
}

std::string DBTimeStamp::ToString() const {
  return FormatString("%04u-%02u-%02u %02u:%02u:%02u.%03u", year, month, day, hour, minute, second,
                      millisecond);
}

void DBTimeStamp::FromString(std::string_view text) {
  const bool valid = text.size() > 20 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
                     text[13] == ':' && text[16] == ':' && text[19] == '.';
  const auto number = [&](size_t position, size_t length) {
    return static_cast<uint16_t>(valid ? ParseInt(text.substr(position, length)) : 0);
  };
  year = number(0, 4);
  month = number(5, 2);
  day = number(8, 2);
  hour = number(11, 2);
  minute = number(14, 2);
  second = number(17, 2);
  millisecond = number(20, std::string_view::npos);
}

}  // namespace fpdcalib
