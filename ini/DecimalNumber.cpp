/*
 * Reads a signed decimal without ever failing: text with no number gives 0, a number too large is
 * held at the end of the range, and the positions in Reading let a caller judge what was left
 * over.
 */
#include "ini/DecimalNumber.h"

#include <limits>

namespace decimal_number {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Reading Read(std::string_view text, Minus minus) {
    Reading r;
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    r.begin = at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || (text[at] == '-' && minus == Minus::kRead))) {
        negative = text[at] == '-';
        ++at;
    }
    r.digits = at;
    // Gathered as a negative number, whose range reaches the lowest 32-bit value.
    const int64_t lowest = std::numeric_limits<int32_t>::min();
    const int64_t limit =
        negative ? lowest : -static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    int64_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (!r.saturated) {
            number = number * 10 - (text[at] - '0');
            // "2147483648" gathers to -2147483648, below the limit of -2147483647, so the value is
            // held at 2147483647; with "-" in front it just meets the limit and is not saturated.
            // Further digits are stepped over without arithmetic, so number cannot overflow.
            if (number < limit) {
                r.saturated = true;
                number = limit;
            }
        }
    }
    r.end = at;
    r.value = static_cast<int32_t>(negative ? number : -number);
    return r;
}

bool OnlySpaceFrom(std::string_view text, std::size_t at) {
    for (; at < text.size(); ++at) {
        if (!IsSpace(text[at])) {
            return false;
        }
    }
    return true;
}

}  // namespace decimal_number
