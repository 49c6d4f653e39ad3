// Result files made up for the report's tests, in the program's format.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace report_fixture {

// One line as the program writes it: each field followed by a TAB, then CR LF.
inline std::string Line(const std::string& key, const std::array<std::string, 16>& values) {
    std::string line = key + "\t";
    for (const std::string& value : values) {
        line += value + "\t";
    }
    return line + "\r\n";
}

inline std::array<std::string, 16> Same(const std::string& value) {
    std::array<std::string, 16> values;
    values.fill(value);
    return values;
}

// Hits of a channel at a code: pulses / 2 * (1 + erf((code - half) / (sqrt(2) * width))).
inline double ErfHits(double code, double half, double width, double pulses) {
    return pulses / 2 * (1 + std::erf((code - half) / (std::sqrt(2.0) * width)));
}

// The text of a result file with one channel (0 to 15) that never fires: its count written
// 0 on every line, everything else as it was.
inline std::string WithDeadChannel(const std::string& text, int channel) {
    std::string doctored;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        std::size_t field = 0;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t tab = line.find('\t', at);
            const std::string value = line.substr(at, tab - at);
            doctored += (field == static_cast<std::size_t>(channel) + 1 ? "0" : value) + "\t";
            ++field;
            at = tab == std::string::npos ? line.size() : tab + 1;
        }
        doctored += "\r\n";
        start = end + 2;
    }
    return doctored;
}

}  // namespace report_fixture
