// Result rows of any numbers: every line has the key and 16 values each followed by a TAB,
// then CR LF; integers read back exactly, floats stand in fixed notation with exactly the
// container's decimals and read back within half a unit of the last digit.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "storage/Storage.h"

namespace {

std::filesystem::path workDir;

// Takes the error_code overload because this runs from atexit, where an exception leaving the
// handler would end the process through std::terminate.
void RemoveWorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

// Aborting, rather than returning, is what makes libFuzzer count the input as a failure and keep
// it.
void Require(bool condition, const char* what, const std::string& text = std::string()) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s [%s]\n", what, text.c_str());
        std::abort();
    }
}

// Splits at each TAB, so the CR LF after the last one never becomes a field. A key and 16 values
// give 17 TABs and thus 17 fields. The length test comes first because size() - 3 would wrap round
// on a shorter line.
std::vector<std::string> Fields(const std::string& line) {
    Require(line.size() >= 3 && line.compare(line.size() - 3, 3, "\t\r\n") == 0,
            "line ends in TAB CR LF", line);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    Require(start == line.size() - 2, "nothing between the last TAB and CR LF", line);
    Require(fields.size() == 17, "17 fields", line);
    return fields;
}

// The end pointer must reach the end of the text, since from_chars stops quietly at the first
// character it can't use: "12x" would otherwise pass as 12.
void CheckInt(const std::string& text, int value) {
    int back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    Require(result.ec == std::errc() && result.ptr == text.data() + text.size() && back == value,
            "integer reads back", text);
    Require(text[0] != '+', "no plus sign", text);
}

// NaN and infinity are settled first, as they have no digits to check and NaN would fail the
// comparison at the end.
void CheckFloat(const std::string& text, float value, int precision) {
    if (std::isnan(value)) {
        Require(text == "nan" || text == "-nan", "not a number", text);
        return;
    }
    if (std::isinf(value)) {
        Require(text == (value > 0 ? "inf" : "-inf"), "infinity", text);
        return;
    }
    const std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
    const std::size_t point = text.find('.');
    if (precision == 0) {
        Require(point == std::string::npos, "no point without decimals", text);
    } else {
        // For "-0.50" with two decimals, digitsFrom is 1 and point is 2, leaving 5 - 2 - 1 = 2
        // digits after the point; "-.50" would be refused.
        Require(point != std::string::npos && point > digitsFrom, "a digit before the point", text);
        Require(text.size() - point - 1 == static_cast<std::size_t>(precision),
                "exactly the container's decimals", text);
    }
    // Refuses exponents such as "1e+10" too. Without decimals point is npos, which no index
    // equals.
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        Require((text[i] >= '0' && text[i] <= '9') || i == point, "digits only", text);
    }
    const double back = std::strtod(text.c_str(), nullptr);
    const double exact = value;
    // Two decimals allow 0.005. The factor just above 1 absorbs rounding in this sum itself, and
    // the relative term covers strtod's rounding of large values. With 400 decimals the power
    // underflows to 0 and only the relative term remains.
    const double tolerance =
        0.5 * std::pow(10.0, -precision) * (1 + 1e-9) + std::fabs(exact) * 1e-15;
    Require(std::fabs(back - exact) <= tolerance, "rounded to the nearest at the last digit", text);
}

// Moves the caller's pointer and size along, so successive calls read successive values; once the
// input is used up, it returns zero and moves nothing.
template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
    // The last bytes of the input fill the low bytes of a value; missing ones stay zero.
    T value{};
    const std::size_t count = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The process id keeps fuzzers running side by side from overwriting each other's rows.txt.
    workDir = std::filesystem::temp_directory_path() /
              ("pelorin-fuzz-result-" + std::to_string(::getpid()));
    std::filesystem::create_directories(workDir);
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = *data++;
    --size;
    // A first byte of 50 gives 2 decimals; only 255 leaves the range 0 to 47.
    const int precision = choice == 255 ? 400 : choice % 48;

    // The two containers swap key and value types, so both int and float are checked in either
    // place.
    storage_block::Storage<int, float> times;
    storage_block::Storage<float, int> histogram;
    times.precision = precision;
    histogram.precision = precision;
    // Each pass takes at least one byte, so the loop ends, and a partly filled last row is still a
    // row. An input of only the first byte gives none.
    while (size > 0) {
        const int key = Take<int>(data, size);
        const float timeKey = Take<float>(data, size);
        float values[16];
        int counts[16];
        for (int i = 0; i < 16; ++i) {
            values[i] = Take<float>(data, size);
            // The same bits as a count: every int, its extremes included.
            std::memcpy(&counts[i], &values[i], sizeof counts[i]);
        }
        times.Append(key, values);
        histogram.Append(timeKey, counts);
    }

    // Collects the formatted lines in row order, to compare with what Write puts on disk.
    std::string file;
    for (const auto& row : times.rows) {
        const std::string line = storage_block::FormatRow(row, precision);
        file += line;
        const std::vector<std::string> fields = Fields(line);
        CheckInt(fields[0], row.key);
        for (int i = 0; i < 16; ++i) {
            CheckFloat(fields[i + 1], row.values[i], precision);
        }
    }
    for (const auto& row : histogram.rows) {
        const std::vector<std::string> fields = Fields(storage_block::FormatRow(row, precision));
        CheckFloat(fields[0], row.key, precision);
        for (int i = 0; i < 16; ++i) {
            CheckInt(fields[i + 1], row.values[i]);
        }
    }

    const std::string path = (workDir / "rows.txt").string();
    // The path is the same for every input, so with no rows a file from an earlier input may still
    // be there; it is read only after a write. Lines left over from before would break the
    // comparison.
    Require(times.Write(path.c_str()) == !times.rows.empty(), "written when there are rows");
    if (!times.rows.empty()) {
        Require(ReadBytes(path) == file, "the file holds the rows' lines and nothing else");
    }
    return 0;
}
