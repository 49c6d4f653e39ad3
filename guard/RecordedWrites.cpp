#include "guard/RecordedWrites.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/SmallFile.h"

#if defined(PELORIN_WITH_RECORD)
#include <fstream>

#include <nlohmann/json.hpp>
#endif

namespace guard {

#if defined(PELORIN_WITH_RECORD)

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The bytes of a text as the record keeps it: a string, or {"escaped": "..."} with \xHH for
// each byte that is no valid UTF-8. False for anything else.
bool TextBytes(const Json& value, std::string& bytes) {
    if (value.is_string()) {
        bytes = value.get<std::string>();
        return true;
    }
    if (!value.is_object() || value.size() != 1 || !value.contains("escaped") ||
        !value["escaped"].is_string()) {
        return false;
    }
    const auto& escaped = value["escaped"].get_ref<const std::string&>();
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            bytes += escaped[i];
            continue;
        }
        if (i + 3 >= escaped.size() || escaped[i + 1] != 'x' || digit(escaped[i + 2]) < 0 ||
            digit(escaped[i + 3]) < 0) {
            return false;
        }
        bytes += static_cast<char>(digit(escaped[i + 2]) * 16 + digit(escaped[i + 3]));
        i += 3;
    }
    return true;
}

bool TextField(const Json& object, const char* key, std::string& value) {
    const auto it = object.find(key);
    return it != object.end() && TextBytes(*it, value);
}

// A path of a record line as the system finds it: taken from the folder the run was started
// in when it is relative.
std::string FromRunFolder(const std::string& path, const std::string& folder) {
    const fs::path given(path);
    return (given.is_relative() && !folder.empty() ? fs::path(folder) / given : given).string();
}

void TakeLine(const Json& line, RecordedRuns& runs) {
    const auto run = line.find("run");
    std::string condition;
    if (run == line.end() || !run->is_number_integer() ||
        !TextField(line, "condition_file", condition)) {
        return;
    }
    const int64_t number = run->get<int64_t>();
    std::string folder;
    TextField(line, "working_directory", folder);
    const std::string conditionFile = FromRunFolder(condition, folder);
    if (std::find(runs.conditionFiles.begin(), runs.conditionFiles.end(), conditionFile) ==
        runs.conditionFiles.end()) {
        runs.conditionFiles.push_back(conditionFile);
    }
    const auto files = line.find("files");
    if (files == line.end() || !files->is_array()) {
        return;
    }
    std::string end;
    TextField(line, "end", end);
    for (const Json& file : *files) {
        std::string path;
        if (!file.is_object() || !TextField(file, "path", path)) {
            continue;
        }
        // A file the run could not write is what an earlier run left, if anything.
        const auto wrote = file.find("written");
        if (wrote != file.end() && wrote->is_boolean() && !wrote->get<bool>()) {
            continue;
        }
        RecordedWrite write;
        write.path = FromRunFolder(path, folder);
        write.conditionFile = conditionFile;
        write.conditionName = condition;
        write.run = number > INT32_MAX   ? INT32_MAX
                    : number < INT32_MIN ? INT32_MIN
                                         : static_cast<int32_t>(number);
        write.end = end;
        runs.writes.push_back(std::move(write));
    }
}

}  // namespace

bool ReadRecordedWrites(const std::string& path, RecordedRuns& runs, std::string& reason) {
    if (!platform::PlainFileOrNone(path, reason)) {
        return false;
    }
    std::error_code error;
    if (!fs::exists(path, error)) {
        // Nothing there, or a link that leads nowhere: no run is recorded there yet.
        return true;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        return false;
    }
    std::string text;
    while (std::getline(in, text)) {
        // A line that is not a whole record (cut short by a full disk, edited by hand)
        // describes no run.
        const Json line = Json::parse(text, nullptr, false);
        if (!line.is_discarded() && line.is_object()) {
            TakeLine(line, runs);
        }
    }
    if (in.bad()) {
        reason = errno != 0 ? std::strerror(errno) : "it could not be read to its end";
        return false;
    }
    return true;
}

#else

bool ReadRecordedWrites(const std::string&, RecordedRuns&, std::string&) {
    return true;
}

#endif

}  // namespace guard
