/*
 * Breaks a moment into UTC calendar fields with the platform's reentrant call; the two systems
 * take their arguments in opposite order.
 */
#include "platform/UtcTime.h"

namespace platform {

std::tm UtcCalendarTime(std::time_t seconds) {
    std::tm parts{};
#if defined(_WIN32)
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    return parts;
}

}  // namespace platform
