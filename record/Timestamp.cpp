#include "record/Timestamp.h"

#include <cstdint>
#include <cstdio>

namespace {

// The civil date of a day counted from 1970-01-01 in the proleptic Gregorian calendar, worked
// out in whole numbers: the same on every system, whatever its time zone or C library.
void CivilDate(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;  // from 0000-03-01, so that a leap day ends its year
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const int64_t since = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const int64_t perDay = 86400000;
    const int64_t days = (since >= 0 ? since : since - perDay + 1) / perDay;
    const int64_t ofDay = since - days * perDay;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilDate(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(ofDay / 3600000),
                  static_cast<int>(ofDay / 60000 % 60), static_cast<int>(ofDay / 1000 % 60),
                  static_cast<int>(ofDay % 1000));
    return text;
}
