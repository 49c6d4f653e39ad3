/*
 * Turns numbers into the text of a result row and reads that text back, and builds and recognises
 * the names of partial files. The writing side appends to a string the caller owns; the reading
 * side cuts a line into fields and tells each field's notation by its characters alone, and a pair
 * of notations then selects the content. Partial names are parsed from the right by one helper,
 * which both name queries share, so they accept the same names. Nothing here keeps state between
 * calls.
 */
#include "storage/ResultFormat.h"

#include <charconv>
#include <system_error>

namespace storage_block {
namespace {

constexpr std::string_view kPartialSuffix = ".partial";

// Where "<name>" ends in a partial file's name "<name>.<run>.partial" or
// "<name>.<run>-<n>.partial"; npos when name is none.
std::size_t ResultNameEnd(const std::string& name) {
    // The length test comes first so that the subtraction in the next condition cannot wrap below
    // zero.
    if (name.size() <= kPartialSuffix.size() ||
        name.compare(name.size() - kPartialSuffix.size(), kPartialSuffix.size(), kPartialSuffix) !=
            0) {
        return std::string::npos;
    }
    // Back over "<n>-" or nothing, then "<run>", to the dot after the result file's name.
    const std::size_t at = name.size() - kPartialSuffix.size();
    // Returns the start of the digit run that ends just before end, or end itself when there is
    // none.
    const auto digitsBefore = [&name](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
            --start;
        }
        return start;
    };
    std::size_t start = digitsBefore(at);
    if (start == at) {
        return std::string::npos;
    }
    // In "a.txt.12-3.partial" the digits found first are the attempt 3; stepping over the dash
    // moves start to the run 12, and 5 is returned, the length of "a.txt". A dash without digits
    // before it leaves start alone, and the dot test below then refuses the name.
    if (start > 0 && name[start - 1] == '-') {
        const std::size_t runEnd = start - 1;
        const std::size_t runStart = digitsBefore(runEnd);
        if (runStart < runEnd) {
            start = runStart;
        }
    }
    // At least one character must stand before the dot, so a returned end is never 0.
    if (start < 2 || name[start - 1] != '.') {
        return std::string::npos;
    }
    return start - 1;
}

std::size_t DigitsFrom(std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    return end - i;
}

}  // namespace

std::optional<ResultContent> ContentWritten(Notation key, Notation values) {
    for (const ContentForm& form : kContentForms) {
        if (form.key == key && form.values == values) {
            return form.content;
        }
    }
    return std::nullopt;
}

// The unused precision gives both overloads one signature, so AppendRow can call either for a key
// or a value.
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

std::optional<Notation> NotationOf(std::string_view field) {
    // A lone "-" leaves no digits after the sign and is refused below.
    std::size_t i = !field.empty() && field[0] == '-' ? 1 : 0;
    const std::size_t digits = DigitsFrom(field, i);
    if (digits == 0) {
        return std::nullopt;
    }
    i += digits;
    if (i == field.size()) {
        return Notation::kInteger;
    }
    if (field[i] != '.') {
        return std::nullopt;
    }
    ++i;
    const std::size_t decimals = DigitsFrom(field, i);
    if (decimals > 0 && i + decimals == field.size()) {
        return Notation::kFixed;
    }
    return std::nullopt;
}

// The fields are views into line and last only as long as its text. An empty line gives true with
// no fields, and two TABs in a row give an empty field; the number of fields is left to the caller
// to check.
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t field = 0;
    while (field < line.size()) {
        const std::size_t end = line.find(kFieldEnd, field);
        if (end == std::string_view::npos) {
            return false;
        }
        fields.push_back(line.substr(field, end - field));
        field = end + 1;
    }
    return true;
}

std::string PartialFileName(const std::string& resultPath, int32_t run, int attempt) {
    return resultPath + "." + std::to_string(run) +
           (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) +
           std::string(kPartialSuffix);
}

bool IsPartialName(const std::string& name, const std::string& resultName) {
    const std::size_t end = ResultNameEnd(name);
    if (end == std::string::npos) {
        return false;
    }
    // The lengths must agree too: "a" does not match "a.txt.12.partial", whose result name ends at
    // 5.
    return resultName.empty() ||
           (end == resultName.size() && name.compare(0, end, resultName) == 0);
}

std::string ResultNameOfPartial(const std::string& name) {
    const std::size_t end = ResultNameEnd(name);
    return end == std::string::npos ? std::string() : name.substr(0, end);
}

}  // namespace storage_block
