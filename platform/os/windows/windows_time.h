// Windows time stamps as the local wall-clock times the program works in.
#ifndef DORVESTA_PLATFORM_OS_WINDOWS_WINDOWS_TIME_H_
#define DORVESTA_PLATFORM_OS_WINDOWS_WINDOWS_TIME_H_

#include <windows.h>
// The system's macro would rename our FileSystem::CreateDirectory here.
#undef CreateDirectory

#include <cstdint>

#include "platform/base/calendar.h"

namespace dorvesta {

// The local wall-clock time of a file's time stamp (UTC), with the daylight
// saving rule of that date, as the clock of the same moment reads.
LocalTime FromFileTime(const FILETIME& utc);

// A file's time stamp in milliseconds since 1970 UTC.
std::int64_t UnixMillisecondsOf(const FILETIME& utc);

// A local SYSTEMTIME as a LocalTime.
LocalTime FromSystemTime(const SYSTEMTIME& local);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_WINDOWS_WINDOWS_TIME_H_
