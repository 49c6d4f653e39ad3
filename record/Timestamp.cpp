#include "record/Timestamp.h"

#include <cstdio>
#include <ctime>

#include "platform/UtcTime.h"

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto since = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const auto seconds = static_cast<std::time_t>(since / 1000);
    const auto milli = static_cast<int>(since % 1000);
    const std::tm parts = platform::UtcCalendarTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  milli);
    return text;
}
