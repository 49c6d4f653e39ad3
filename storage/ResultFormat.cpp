#include "storage/ResultFormat.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace storage_block {

void AppendNumber(std::string& out, int value, int /*precision*/) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendNumber(std::string& out, float value, int precision) {
    char text[64];
    auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) {
        // Only a value too long for the buffer gets here (huge magnitudes, many digits). A
        // float has at most 39 digits before the point; the sign, the point and the digits
        // after it come on top, so this size always suffices.
        const std::size_t digits = precision > 0 ? static_cast<std::size_t>(precision) : 6U;
        std::string wide(48 + digits, '\0');
        result = std::to_chars(wide.data(), wide.data() + wide.size(), value,
                               std::chars_format::fixed, precision);
        out.append(wide.data(), result.ptr);
        return;
    }
    out.append(text, result.ptr);
}

}  // namespace storage_block
