// The one reading of a decimal number: the value, whether it saturated, and where the sign,
// the digits and the reading end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ini/DecimalNumber.h"

namespace {

using decimal_number::Minus;

// Runs decimal_number::Read over a table of texts and compares each field of the result, then
// tries OnlySpaceFrom on what follows a number. A text without digits is no error: it gives 0 with
// end equal to digits, which is how HasDigits tells it from a real "0".
TEST(DecimalNumber, ValueSaturationAndWhereTheDigitsEnd) {
    const struct {
        const char* text;
        Minus minus;
        int32_t value;
        // True only when the value was clamped: -2147483648 fits and gives false, -2147483649
        // gives the same value and true.
        bool saturated;
        // Offsets into text: past leading space, past the sign as well, and one past the last
        // digit; "+17 " gives 0, 1 and 3.
        std::size_t begin, digits, end;
    } cases[] = {
        {"0", Minus::kRead, 0, false, 0, 0, 1},
        {"123", Minus::kNotRead, 123, false, 0, 0, 3},
        {" \t\n\v\f\r9x", Minus::kRead, 9, false, 6, 6, 7},
        {"+17 ", Minus::kNotRead, 17, false, 0, 1, 3},
        {"-17", Minus::kRead, -17, false, 0, 1, 3},
        {"-17", Minus::kNotRead, 0, false, 0, 0, 0},  // no minus sign: no digit read
        {"1 2", Minus::kRead, 1, false, 0, 0, 1},
        {"x12", Minus::kRead, 0, false, 0, 0, 0},
        {"", Minus::kRead, 0, false, 0, 0, 0},
        {"+", Minus::kRead, 0, false, 0, 1, 1},
        {"--5", Minus::kRead, 0, false, 0, 1, 1},
        {"2147483647", Minus::kRead, 2147483647, false, 0, 0, 10},
        {"0000000000002147483647", Minus::kNotRead, 2147483647, false, 0, 0, 22},
        {"2147483648", Minus::kNotRead, 2147483647, true, 0, 0, 10},
        {"-2147483648", Minus::kRead, -2147483647 - 1, false, 0, 1, 11},
        {"-2147483649", Minus::kRead, -2147483647 - 1, true, 0, 1, 11},
        {" 99999999999999999999999999;", Minus::kRead, 2147483647, true, 1, 1, 27},
    };
    for (const auto& c : cases) {
        const decimal_number::Reading r = decimal_number::Read(c.text, c.minus);
        const std::string what = std::string("\"") + c.text + "\"";
        EXPECT_EQ(r.value, c.value) << what;
        EXPECT_EQ(r.saturated, c.saturated) << what;
        EXPECT_EQ(r.begin, c.begin) << what;
        EXPECT_EQ(r.digits, c.digits) << what;
        EXPECT_EQ(r.end, c.end) << what;
        EXPECT_EQ(r.HasDigits(), r.end > r.digits) << what;
    }
    EXPECT_TRUE(decimal_number::OnlySpaceFrom("12 \t", 2));
    // An offset at the end of the text leaves nothing to object to, so the answer is true.
    EXPECT_TRUE(decimal_number::OnlySpaceFrom("12", 2));
    EXPECT_FALSE(decimal_number::OnlySpaceFrom("12 x", 2));
}

}  // namespace
