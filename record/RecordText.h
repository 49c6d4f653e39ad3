// How the run record keeps a text. Texts are UTF-8. A text that is not valid UTF-8 (an
// argument typed in another code page, a path or a message holding one) is kept as the
// object {"escaped": "..."}: every byte that is not part of a valid UTF-8 sequence, and
// every backslash, is written as \xHH (two lower-case hex digits), everything else as it
// stands. Replacing each \xHH by its byte gives back the bytes exactly; a text that is valid
// UTF-8 is a plain JSON string.
#pragma once

#if defined(PELORIN_WITH_RECORD)

#include <string>

#include <nlohmann/json.hpp>

namespace record_text {

using Json = nlohmann::ordered_json;

// Whether text is valid UTF-8 throughout.
bool IsUtf8(const std::string& text);

// The text as the record keeps it: a JSON string, or {"escaped": ...}.
Json Encode(const std::string& text);

// The bytes of a text as the record keeps it. False when the value is neither a string nor
// {"escaped": ...} with escapes of the form \xHH (lower-case hex digits) only.
bool Decode(const Json& value, std::string& bytes);

}  // namespace record_text

#endif
