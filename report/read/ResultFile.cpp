/*
 * Turns the text of a result file into rows of numbers and refuses the file at the first whole
 * line that does not fit. ReadResultFile loads the bytes under the size limit and hands them to
 * ParseResultText, which takes one line at a time and holds each field to the notation first seen
 * for keys or for values. Those two notations decide the content at the very end. After a refusal
 * the ResultFile may hold rows of the lines before, so its contents count only when the result is
 * true.
 */
#include "report/read/ResultFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SmallFile.h"

namespace report {
namespace {

using storage_block::Notation;

// Keeps a message short and printable whatever the file holds: a 25-byte field gives its first 20
// bytes and "...", a control or non-ASCII byte gives '?'.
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
    std::optional<Notation> keyKind;
    std::optional<Notation> valueKind;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        ++line;
        const std::string where = name + " line " + std::to_string(line);
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // The tail is never split or checked, only counted: 7 bytes after the last line end
            // give tornTail 7.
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
        // On an empty line stop equals start, and looking back would leave the line, or the text
        // itself at its beginning.
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        const std::string_view content(text.data() + start, stop - start);
        start = end + 1;

        if (!storage_block::SplitFields(content, fields)) {
            reason = where + ": a field without its TAB: not a result file";
            return false;
        }
        // Must come before the loop below, which writes values[i - 1] with no bound of its own.
        if (fields.size() != storage_block::kResultFields) {
            reason = where + " has " + std::to_string(fields.size()) +
                     " fields where a result file has " +
                     std::to_string(storage_block::kResultFields) + " (the key and 16 channels)";
            return false;
        }
        ResultRow row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A copy, because strtod needs the closing null that a view does not have.
            const std::string field(fields[i]);
            const std::optional<Notation> kind = storage_block::NotationOf(field);
            if (!kind) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(field) +
                         "\" is not a number: not a result file";
                return false;
            }
            // Keys and values are held apart, so whole-number keys may stand beside decimal
            // values.
            std::optional<Notation>& expected = i == 0 ? keyKind : valueKind;
            if (!expected) {
                expected = kind;
            } else if (*expected != *kind) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(field) +
                         "\" mixes whole numbers and decimals in one column kind";
                return false;
            }
            const double value = std::strtod(field.c_str(), nullptr);
            // A number too large for a double comes back from strtod as infinity and is caught
            // here; up to 1e15 a double still holds whole numbers exactly.
            if (!std::isfinite(value) || std::fabs(value) > 1e15) {
                reason = where + " field " + std::to_string(i + 1) + " \"" + Shown(field) +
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
    const std::optional<Content> content =
        keyKind && valueKind ? storage_block::ContentWritten(*keyKind, *valueKind) : std::nullopt;
    if (!content) {
        reason = name + ": decimal keys with decimal values: no measurement writes such a file";
        return false;
    }
    file.content = *content;
    return true;
}

bool ReadResultFile(const std::string& path, ResultFile& file, std::string& reason) {
    std::string text;
    // When the read fails, file is left untouched, with any rows it held before.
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
