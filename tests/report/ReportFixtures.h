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

}  // namespace report_fixture
