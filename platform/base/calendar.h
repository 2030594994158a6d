// Local (wall-clock) date and time, and the clock seam.
//
// The laboratory's files carry local times, and the purge compares them with
// local "now minus seven days": all date arithmetic here is on the local wall
// clock, counted in seconds since 1970-01-01 00:00:00 of that clock.
#ifndef DORVESTA_PLATFORM_BASE_CALENDAR_H_
#define DORVESTA_PLATFORM_BASE_CALENDAR_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvesta {

struct LocalTime {
  std::int64_t seconds = 0;  // local wall-clock seconds since 1970
  friend auto operator<=>(const LocalTime&, const LocalTime&) = default;
};

struct CivilFields {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

LocalTime FromCivil(const CivilFields& fields);
CivilFields ToCivil(LocalTime time);

// "yyyymmddhhnnss": 14 digits.
std::string FormatTimestamp(LocalTime time);
// "yyyy-mm-dd hh:nn:ss", as the operations log and the lock file show it.
std::string FormatDateTime(LocalTime time);

// The digit dates of the analyser's files as the result view shows them:
// a birth date "YYYYMMDD" as DD/MM/YYYY (empty stays empty), a result date
// "YYYYMMDDHHNNSS" as DD/MM/YYYY HH:NN:SS. Missing digits leave their
// places empty; nothing is checked.
std::string FormatBirthDate(std::string_view BD);
std::string FormatResultDate(std::string_view RDT);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  // The same moment in milliseconds since 1970 UTC: what ages are measured
  // in, since the local wall clock steps back an hour when summer time ends.
  // A clock that keeps no zone (the tests') reads its local time as UTC.
  virtual std::int64_t UtcMilliseconds() const { return Now().seconds * 1000; }
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime now) : now_(now) {}
  LocalTime Now() const override { return now_; }
  void Set(LocalTime now) { now_ = now; }

 private:
  LocalTime now_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_BASE_CALENDAR_H_
