// Result files made up for the report's tests, in the program's format.
#pragma once

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "record/FileChecksum.h"
#include "record/RunRecord.h"
#include "support/TestFiles.h"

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

#if defined(PELORIN_WITH_RECORD)
// Puts bytes into the result file name in folder and makes the run record beside it say that
// its run wrote them: the file's size and checksum in the record's line replaced, as if the
// chip had given those figures when the run measured it.
inline void AsRecorded(const std::filesystem::path& folder, const std::string& name,
                       const std::string& bytes) {
    const std::filesystem::path file = folder / name;
    std::string checksum;
    std::string reason;
    ASSERT_TRUE(FileChecksum(file.string(), checksum, reason)) << reason;
    const std::string size = std::to_string(std::filesystem::file_size(file));
    test_files::WriteBytes(file, bytes);
    std::string newChecksum;
    ASSERT_TRUE(FileChecksum(file.string(), newChecksum, reason)) << reason;
    std::string record = test_files::ReadBytes(folder / kRunRecordName);
    const std::string entry = "{\"path\":\"" + name + "\",";
    const std::size_t start = record.find(entry);
    ASSERT_NE(start, std::string::npos) << record;
    const std::size_t end = record.find('}', start);
    std::string fields = record.substr(start, end - start);
    for (const auto& [was, now] :
         {std::pair<std::string, std::string>{"\"bytes\":" + size + ",",
                                              "\"bytes\":" + std::to_string(bytes.size()) + ","},
          std::pair<std::string, std::string>{"\"crc32\":\"" + checksum + "\"",
                                              "\"crc32\":\"" + newChecksum + "\""}}) {
        const std::size_t at = fields.find(was);
        ASSERT_NE(at, std::string::npos) << was << " in " << fields;
        fields.replace(at, was.size(), now);
    }
    record.replace(start, end - start, fields);
    test_files::WriteBytes(folder / kRunRecordName, record);
}
#else
// A build without the run record keeps no record to make say so: the bytes alone.
inline void AsRecorded(const std::filesystem::path& folder, const std::string& name,
                       const std::string& bytes) {
    test_files::WriteBytes(folder / name, bytes);
}
#endif

}  // namespace report_fixture
