// POSIX time stamps as the local wall-clock times the program works in.
#ifndef DORVESTA_PLATFORM_OS_POSIX_POSIX_TIME_H_
#define DORVESTA_PLATFORM_OS_POSIX_POSIX_TIME_H_

#include <cstdint>

#include "platform/base/calendar.h"

namespace dorvesta {

// The local wall-clock time of a time stamp in seconds since the epoch.
LocalTime FromUnixTime(std::int64_t unix_seconds);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_POSIX_POSIX_TIME_H_
