// The calendar time in UTC of a moment, as the run record's timestamps write it.
#pragma once

#include <ctime>

namespace platform {

// The year, month, day, hour, minute and second in UTC of seconds since the epoch (the C
// library's thread-safe form on each system).
std::tm UtcCalendarTime(std::time_t seconds);

}  // namespace platform
