// The result files' format, for the writer and every reader: a row per line, the key and the
// 16 channel values of one slot, each field followed by a TAB, the line ended by CR LF on
// every system; integers in plain decimal, floats in fixed notation; and the names of the
// partial files a run's result files grow in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_block {

// The fields of a row: the key and the 16 channel values of one slot.
inline constexpr std::size_t kResultFields = 17;
// What follows every field, the last one included.
inline constexpr char kFieldEnd = '\t';
// What ends every line.
inline constexpr const char* kLineEnd = "\r\n";

// How a number is written: plain decimal, or fixed notation (digits, a point, digits).
enum class Notation { kInteger, kFixed };

// What a result file holds, by the notations of its keys and of its values.
enum class ResultContent {
    kCounts,     // integer key (a code), integer values: hit counts per code
    kTimes,      // integer key (a code), values in fixed notation: mean times or RMS in ns
    kHistogram,  // key in fixed notation (a time in ns), integer values: hits per time bin
};

struct ContentForm {
    ResultContent content;
    Notation key;
    Notation values;
};

// The forms the program writes, one per content.
inline constexpr ContentForm kContentForms[] = {
    {ResultContent::kCounts, Notation::kInteger, Notation::kInteger},
    {ResultContent::kTimes, Notation::kInteger, Notation::kFixed},
    {ResultContent::kHistogram, Notation::kFixed, Notation::kInteger},
};

// The content whose keys and values are written so; none for decimal keys with decimal
// values, which no measurement writes.
std::optional<ResultContent> ContentWritten(Notation key, Notation values);

// Appends the decimal text of value: a minus sign for negatives, no padding.
void AppendNumber(std::string& out, int value, int precision);
// Appends value in fixed notation with exactly precision digits after the point, rounded
// to the nearest at the last digit; the same bytes on every system.
void AppendNumber(std::string& out, float value, int precision);

// The notation of a field as the writer writes numbers: an optional minus sign, digits, and
// for the fixed notation a point followed by digits. Nothing else (no plus sign, exponent or
// space): none.
std::optional<Notation> NotationOf(std::string_view field);

// The fields of one line without its line end, each up to its TAB. False when text is left
// after the last TAB (a field without its TAB).
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields);

// The partial file a result file grows in while its run measures: "<resultPath>.<run>.partial",
// or "<resultPath>.<run>-<attempt>.partial" for a further attempt (1, 2, ...) when earlier
// runs left files under the first names.
std::string PartialFileName(const std::string& resultPath, int32_t run, int attempt);

// Whether name (without its folder) is the name of a partial file of some result file:
// "<name>.<run>.partial" or "<name>.<run>-<n>.partial". Of resultName in particular when that
// is not empty.
bool IsPartialName(const std::string& name, const std::string& resultName = "");

// The name of the result file that the partial file name (without its folder) grows into;
// empty when name is no partial file's name.
std::string ResultNameOfPartial(const std::string& name);

}  // namespace storage_block
