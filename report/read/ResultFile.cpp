#include "report/read/ResultFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/SmallFile.h"

namespace report {
namespace {

// Numbers as the program writes them: an optional minus sign, digits, and for the fixed
// notation a point followed by digits. Nothing else (no plus sign, exponent or space).
enum class Number { kNone, kInteger, kFixed };

Number Classify(const std::string& field) {
    std::size_t i = 0;
    if (i < field.size() && field[i] == '-') {
        ++i;
    }
    std::size_t digits = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        ++i;
        ++digits;
    }
    if (digits == 0) {
        return Number::kNone;
    }
    if (i == field.size()) {
        return Number::kInteger;
    }
    if (field[i] != '.') {
        return Number::kNone;
    }
    ++i;
    std::size_t decimals = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        ++i;
        ++decimals;
    }
    return decimals > 0 && i == field.size() ? Number::kFixed : Number::kNone;
}

std::string Shown(const std::string& field) {
    std::string shown;
    for (const char c : field.substr(0, 20)) {
        shown += (c >= 32 && c < 127) ? c : '?';
    }
    return field.size() > 20 ? shown + "..." : shown;
}

}  // namespace

bool ParseResultText(const std::string& text, const std::string& name, ResultFile& file,
                     std::string& reason) {
    file.path = name;
    file.rows.clear();
    file.tornTail = 0;
    if (text.empty()) {
        reason = name + " is empty: not a result file";
        return false;
    }
    Number keyKind = Number::kNone;
    Number valueKind = Number::kNone;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        ++line;
        const std::string where = name + " line " + std::to_string(line);
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (file.rows.empty()) {
                reason = where +
                         " does not end with a line end, and no whole row is before it: "
                         "not a result file";
                return false;
            }
            file.tornTail = text.size() - start;
            break;
        }
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        const std::string content = text.substr(start, stop - start);
        start = end + 1;

        std::vector<std::string> fields;
        std::size_t field = 0;
        while (field < content.size()) {
            const std::size_t tab = content.find('\t', field);
            if (tab == std::string::npos) {
                reason = where + ": a field without its TAB: not a result file";
                return false;
            }
            fields.push_back(content.substr(field, tab - field));
            field = tab + 1;
        }
        if (fields.size() != 17) {
            reason = where + " has " + std::to_string(fields.size()) +
                     " fields where a result file has 17 (the key and 16 channels)";
            return false;
        }
        ResultRow row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Number kind = Classify(fields[i]);
            if (kind == Number::kNone) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(fields[i]) +
                         "\" is not a number: not a result file";
                return false;
            }
            Number& expected = i == 0 ? keyKind : valueKind;
            if (expected == Number::kNone) {
                expected = kind;
            } else if (expected != kind) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(fields[i]) +
                         "\" mixes whole numbers and decimals in one column kind";
                return false;
            }
            const double value = std::strtod(fields[i].c_str(), nullptr);
            if (!std::isfinite(value) || std::fabs(value) > 1e15) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(fields[i]) +
                         "\" is beyond any count, code or time the program writes";
                return false;
            }
            if (i == 0) {
                row.key = value;
            } else {
                row.values[i - 1] = value;
            }
        }
        file.rows.push_back(row);
    }
    if (keyKind == Number::kInteger && valueKind == Number::kInteger) {
        file.content = Content::kCounts;
    } else if (keyKind == Number::kInteger && valueKind == Number::kFixed) {
        file.content = Content::kTimes;
    } else if (keyKind == Number::kFixed && valueKind == Number::kInteger) {
        file.content = Content::kHistogram;
    } else {
        reason = name + ": decimal keys with decimal values: no measurement writes such a file";
        return false;
    }
    return true;
}

bool ReadResultFile(const std::string& path, ResultFile& file, std::string& reason) {
    std::string text;
    std::string why;
    // A device, a FIFO or a folder is refused before anything is read from it: /dev/zero
    // never ends and a FIFO without a writer never answers.
    if (platform::ReadSmallFile(path, kLargestResultFile, text, why) !=
        platform::ReadOutcome::Read) {
        reason = "cannot read " + path + ": " + why;
        return false;
    }
    return ParseResultText(text, path, file, reason);
}

}  // namespace report
