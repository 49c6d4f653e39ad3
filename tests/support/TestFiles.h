// Files and folders for tests that run the program: a unique temporary folder per test,
// whole files as bytes, result files as rows of fields.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run_control/RunRecord.h"

namespace test_files {

namespace fs = std::filesystem;

// A new empty folder under the system's temporary folder, removed with everything in it
// when the object goes. Tests run in parallel, each in its own process: the name holds a
// random part and the time.
class TempDir {
  public:
    explicit TempDir(const std::string& tag) {
        std::random_device random;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() /
                ("pelorin-" + tag + "-" + std::to_string(random()) + "-" + std::to_string(now));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                root = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made");
    }
    ~TempDir() {
        std::error_code error;
        // Give back write permission first, in case a test took it away.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& entry : fs::directory_iterator(root, error)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(root, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return root; }
    fs::path operator/(const std::string& name) const { return root / name; }

  private:
    fs::path root;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below folder with its bytes (a link as where it leads, a folder as such), to
// compare a folder before and after a run.
inline std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        contents.emplace_back(name, entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                                    : entry.is_regular_file() ? ReadBytes(entry.path())
                                                              : "(folder)");
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// The names a run's folder holds after runs that wrote names there: those and, in a build
// that keeps it, the run record beside the condition file and, beside Condition.ini, the
// run's state file; sorted.
inline std::vector<std::string> AfterRun(std::vector<std::string> names) {
    if (RunRecordKept()) {
        names.push_back(kRunRecordName);
        if (std::find(names.begin(), names.end(), "Condition.ini") != names.end()) {
            names.push_back("Condition.ini.state.json");
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether text holds part somewhere, with both shown when it does not.
inline ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\"\ndoes not hold\n\"" << part << "\"";
}

// Whether text begins with start, with both shown when it does not.
inline ::testing::AssertionResult BeginsWith(const std::string& text, const std::string& start) {
    if (text.compare(0, start.size(), start) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "\"" << text << "\"\ndoes not begin with\n\"" << start << "\"";
}

// One line of a result file: the key and the 16 channel values as written.
struct ResultRow {
    std::string key;
    std::vector<double> values;
};

// Reads a result file: lines ending in CR LF, every field ending in a TAB. A line that is
// not of that form gives a row with a key "malformed" and no values.
inline std::vector<ResultRow> ReadResultRows(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<ResultRow> rows;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        const std::string line =
            bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? bytes.size() : end + 2;
        ResultRow row;
        std::vector<std::string> fields;
        std::size_t field = 0;
        while (field < line.size()) {
            const std::size_t tab = line.find('\t', field);
            if (tab == std::string::npos) {
                fields.clear();
                break;
            }
            fields.push_back(line.substr(field, tab - field));
            field = tab + 1;
        }
        if (end == std::string::npos || fields.size() != 17) {
            row.key = "malformed";
            rows.push_back(row);
            continue;
        }
        row.key = fields[0];
        for (std::size_t i = 1; i < fields.size(); ++i) {
            row.values.push_back(std::stod(fields[i]));
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace test_files
