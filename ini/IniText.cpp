/*
 * Cuts blanks and folds case byte by byte without the locale, so the bytes of UTF-8 letters stay
 * whole.
 */
#include "ini/IniText.h"

namespace ini_text {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) {
        ++first;
    }
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    // For text of blanks alone first has reached last, and the result is empty.
    return text.substr(first, last - first);
}

std::string Upper(std::string text) {
    for (char& each : text) {
        if (each >= 'a' && each <= 'z') {
            each = static_cast<char>(each - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace ini_text
