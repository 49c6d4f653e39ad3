// How the stand reads a decimal number, in the condition file, the options and the report's
// command line: white space skipped, a sign, the digits up to the first other character. The
// callers' rules (what a value with letters after its digits means, whether a minus sign is
// taken, what is said) stay theirs; the reading is this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace decimal_number {

// Whether a minus sign is read: the options take none ("-5" is no number there, and an
// argument beginning with "-" is an option).
enum class Minus { kRead, kNotRead };

struct Reading {
    int32_t value = 0;       // the number, held to the signed 32-bit range; 0 when no digit is read
    bool saturated = false;  // the digits stand for a number beyond that range
    std::size_t begin = 0;   // where the sign, or else the digits, start (after white space)
    std::size_t digits = 0;  // where the digits start
    std::size_t end = 0;     // where the digits end: the first character not read
    bool HasDigits() const { return end > digits; }
};

// The white space a reading skips: blank, tab, line feed, vertical tab, form feed, CR.
bool IsSpace(char c);

// Reads text from its start: white space skipped, then a '+' (or a '-' when minus is read),
// then the digits up to the first other character.
Reading Read(std::string_view text, Minus minus);

// Whether text from position at to its end is white space only (or nothing).
bool OnlySpaceFrom(std::string_view text, std::size_t at);

}  // namespace decimal_number
