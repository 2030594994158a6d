#include "platform/base/calendar.h"

#include <algorithm>
#include <cstdio>

namespace dorvesta {
namespace {

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count with the year before. For 2000-03-01 era is 5 and doe is 0, which
  // gives 730485 - 719468 = 11017 days.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March = 0, so 10 and 11 are January and February, for which the year
  // below grows by one.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

LocalTime FromCivil(const CivilFields& f) {
  return {DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second};
}

CivilFields ToCivil(LocalTime time) {
  std::int64_t days = time.seconds / 86400;
  std::int64_t rest = time.seconds % 86400;
  // Division truncates towards zero, so a time before 1970 borrows a day: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31 23:59:59.
  if (rest < 0) rest += 86400, --days;
  CivilFields f;
  CivilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(rest / 3600);
  f.minute = static_cast<int>(rest / 60 % 60);
  f.second = static_cast<int>(rest % 60);
  return f;
}

namespace {

// The six fields of `time`, year first, into `format`.
std::string FormatFields(LocalTime time, const char* format) {
  const CivilFields f = ToCivil(time);
  char text[32];
  std::snprintf(text, sizeof text, format, f.year, f.month, f.day, f.hour, f.minute, f.second);
  return text;
}

}  // namespace

std::string FormatTimestamp(LocalTime time) {
  return FormatFields(time, "%04d%02d%02d%02d%02d%02d");
}

std::string FormatDateTime(LocalTime time) {
  return FormatFields(time, "%04d-%02d-%02d %02d:%02d:%02d");
}

std::string FormatBirthDate(std::string_view BD) {
  if (BD.empty()) return "";
  const auto part = [&](std::size_t from, std::size_t length) {
    // substr() throws when it starts past the end; the clamp yields an empty part instead, so
    // "1980" becomes "//1980".
    return std::string(BD.substr(std::min(from, BD.size()), length));
  };
  return part(6, 2) + "/" + part(4, 2) + "/" + part(0, 4);
}

std::string FormatResultDate(std::string_view RDT) {
  const auto part = [&](std::size_t from, std::size_t length) {
    return std::string(RDT.substr(std::min(from, RDT.size()), length));
  };
  return part(6, 2) + "/" + part(4, 2) + "/" + part(0, 4) + " " + part(8, 2) + ":" + part(10, 2) +
         ":" + part(12, 2);
}

}  // namespace dorvesta
