// Number formats of the result files: integers in plain decimal, floats in fixed notation.
#pragma once

#include <string>

namespace storage_block {

// Appends the decimal text of value: a minus sign for negatives, no padding.
void AppendNumber(std::string& out, int value, int precision);
// Appends value in fixed notation with exactly precision digits after the point, rounded
// to the nearest at the last digit; the same bytes on every system.
void AppendNumber(std::string& out, float value, int precision);

}  // namespace storage_block
