/*
 * Turns a text into the JSON value the record keeps, and such a value back into its bytes. One
 * scanner of UTF-8 sequences serves both the validity test and the escaping, so the two agree on
 * which bytes are stray. Valid text stays a plain string; decoding takes either shape.
 */
#include "record/RecordText.h"

#if defined(PELORIN_WITH_RECORD)

#include <cstddef>

#include "record/RecordKeys.h"

namespace record_text {
namespace {

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, a code point beyond U+10FFFF, a
// sequence cut short).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the byte after the lead
    unsigned char high = 0xBF;
    // C0 and C1 are no leads here, since they could only begin overlong forms: C1 81 would spell
    // the letter A, which is 41 on its own.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would give a code point below U+0800, which fits in two
        // bytes; ED followed by more than 9F would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Has to come before the bytes after the lead are read, or a sequence cut short would be read
    // past the end of the text.
    if (i + length > text.size()) {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Upper-case digits give -1 too, so Decode refuses \xE9, a form Encode does not write.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

Json Encode(const std::string& text) {
    if (IsUtf8(text)) {
        return text;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        // A backslash is escaped although it is valid, or a text that itself holds \x41 would come
        // back as A.
        if (length == 0 || text[i] == '\\') {
            const auto byte = static_cast<unsigned char>(text[i]);
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
            // Moves on by one byte only, as a valid sequence may start right after the stray one.
            ++i;
        } else {
            escaped.append(text, i, length);
            i += length;
        }
    }
    Json object = Json::object();
    object[record_key::kEscaped] = escaped;
    return object;
}

bool Decode(const Json& value, std::string& bytes) {
    if (value.is_string()) {
        bytes = value.get<std::string>();
        return true;
    }
    if (!value.is_object() || value.size() != 1 || !value.contains(record_key::kEscaped) ||
        !value[record_key::kEscaped].is_string()) {
        return false;
    }
    const auto& escaped = value[record_key::kEscaped].get_ref<const std::string&>();
    std::string decoded;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            decoded += escaped[i];
            continue;
        }
        if (i + 3 >= escaped.size() || escaped[i + 1] != 'x' || HexDigit(escaped[i + 2]) < 0 ||
            HexDigit(escaped[i + 3]) < 0) {
            return false;
        }
        decoded += static_cast<char>(HexDigit(escaped[i + 2]) * 16 + HexDigit(escaped[i + 3]));
        // With the loop's own step this passes the four characters of one escape.
        i += 3;
    }
    // Set only after the last escape has proved good, so a refused value leaves bytes as it was.
    bytes = decoded;
    return true;
}

}  // namespace record_text

#endif
