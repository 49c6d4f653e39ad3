#include "run_control/RunState.h"

#include "guard/StandFileNames.h"

#include <cstdio>
#include <utility>

#include "platform/SmallFile.h"
#include "run_control/RunFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include "record/RecordText.h"
#endif

std::string RunStatePath(const std::string& conditionFile) {
    return guard::RunStatePathFor(conditionFile);
}

RunState::RunState(std::ostream& err, Clock clock) : err(err), clock(std::move(clock)) {}

void RunState::Warn(const std::string& what, const std::string& reason) {
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    err << "pelorin: warning: cannot " << what << " the run's state file " << path << ": " << reason
        << "; a watcher cannot follow this run" << std::endl;
    failed = true;
    file.Close();
}

#if defined(PELORIN_WITH_RECORD)

namespace {

using Json = nlohmann::ordered_json;

// The keys of the record's line that only the end of a run gives.
const char* const kEndKeys[] = {"end",     "files",       "status", "reason",
                                "stopped", "points_done", "points", "messages"};

// A number right-aligned in width characters; "null" for none.
std::string Field(long long value, bool known, int width) {
    char text[32];
    if (known) {
        std::snprintf(text, sizeof text, "%*lld", width, value);
    } else {
        std::snprintf(text, sizeof text, "%*s", width, "null");
    }
    return text;
}

}  // namespace

void RunState::Begin(const std::string& conditionFile, const RunRecord& record,
                     const std::vector<GrowingFile>& files) {
    path = RunStatePath(conditionFile);
    growing = files;
    Json state = Json::object();
    state["state_format"] = kRunStateFormat;
    state["state"] = "running";
    Json line = Json::parse(RecordLine(record));
    for (const char* key : kEndKeys) {
        line.erase(key);
    }
    state.update(line);
    Json list = Json::array();
    for (const GrowingFile& each : files) {
        Json entry = Json::object();
        entry["path"] = record_text::Encode(each.path);
        entry["file"] = kFileRoles[each.file];
        entry["partial"] = record_text::Encode(each.partial);
        list.push_back(entry);
    }
    state["files"] = list;
    // The count's part closes the object; it is rewritten in place as the scan goes.
    std::string text = state.dump(2);
    text.pop_back();  // the closing brace
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    progressAt = text.size();
    text += Progress();
    std::string reason;
    if (!file.Create(path, text, reason)) {
        Warn("write", reason);
    }
    lastWrite = clock();
}

void RunState::End(const RunRecord& record, int status) {
    if (failed || !file.IsOpen()) {
        return;
    }
    Json state = Json::object();
    state["state_format"] = kRunStateFormat;
    state["state"] = "ended";
    Json line = Json::parse(RecordLine(record));
    line["status"] = status;
    // Each file says which of the run's files it is, as while the run ran.
    for (Json& entry : line["files"]) {
        std::string filePath;
        record_text::Decode(entry["path"], filePath);
        for (const GrowingFile& each : growing) {
            if (each.path == filePath) {
                entry["file"] = kFileRoles[each.file];
            }
        }
    }
    state.update(line);
    state["pulses_done"] = pulsesDone;
    state["scan_seconds"] =
        scanStarted ? std::chrono::duration<double>(clock() - scanStart).count() : 0.0;
    std::string reason;
    if (!file.Rewrite(state.dump(2) + "\n", reason)) {
        Warn("write", reason);
    }
    file.Close();
}

#else

void RunState::Begin(const std::string&, const RunRecord&, const std::vector<GrowingFile>&) {}

void RunState::End(const RunRecord&, int) {}

#endif

std::string RunState::Progress() const {
#if defined(PELORIN_WITH_RECORD)
    std::string seconds = "null";
    if (scanStarted) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f",
                      std::chrono::duration<double>(lastWrite - scanStart).count());
        seconds = text;
    }
    char padded[40];
    std::snprintf(padded, sizeof padded, "%16s", seconds.c_str());
    return ",\n  \"points\": " + Field(points, points >= 0, 11) +
           ",\n  \"points_done\": " + Field(pointsDone, true, 11) +
           ",\n  \"pulses_done\": " + Field(pulsesDone, true, 11) +
           ",\n  \"scan_seconds\": " + padded + "\n}\n";
#else
    return std::string();
#endif
}

void RunState::Update(bool force) {
    if (failed || !file.IsOpen()) {
        return;
    }
    const auto now = clock();
    if (!force && now - lastWrite < kUpdateInterval) {
        return;
    }
    lastWrite = now;
    std::string reason;
    if (!file.WriteAt(progressAt, Progress(), reason)) {
        Warn("update", reason);
    }
}

void RunState::ScanStarted(int32_t scanPoints, int32_t) {
    points = scanPoints;
    scanStarted = true;
    scanStart = clock();
    Update(true);
}

void RunState::PointStored(int32_t done, int32_t) {
    pointsDone = done;
    pulsesDone = 0;
    Update(false);
}

void RunState::PulsesFired(int32_t pulses) {
    pulsesDone = pulses;
    Update(false);
}

#if defined(PELORIN_WITH_RECORD)

namespace {

bool Integer(const Json& object, const char* key, long long& value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return false;
    }
    value = it->get<long long>();
    return true;
}

bool TextOf(const Json& object, const char* key, std::string& value) {
    const auto it = object.find(key);
    return it != object.end() && record_text::Decode(*it, value);
}

}  // namespace

bool ParseRunState(const std::string& text, RunStateRead& state, std::string& reason) {
    state = RunStateRead();
    const Json json = Json::parse(text, nullptr, false);
    long long format = 0;
    std::string what;
    long long run = 0;
    if (json.is_discarded() || !json.is_object()) {
        reason = "it is no whole JSON object";
        return false;
    }
    if (!Integer(json, "state_format", format) || !TextOf(json, "state", what) ||
        !Integer(json, "run", run)) {
        reason = "it has no state_format, state or run";
        return false;
    }
    if (format != kRunStateFormat) {
        reason = "its state_format is " + std::to_string(format) + "; this program reads " +
                 std::to_string(kRunStateFormat);
        return false;
    }
    if (what != "running" && what != "ended") {
        reason = "its state is \"" + what + "\"";
        return false;
    }
    state.running = what == "running";
    state.run = static_cast<int32_t>(run);
    state.text = text;
    TextOf(json, "start", state.start);
    TextOf(json, "condition_file", state.conditionFile);
    TextOf(json, "working_directory", state.workingDirectory);
    TextOf(json, "measurement", state.measurement);
    long long number = 0;
    if (Integer(json, "pulses", number)) {
        state.pulses = static_cast<int32_t>(number);
    }
    if (Integer(json, "points", number)) {
        state.points = static_cast<int32_t>(number);
    }
    if (Integer(json, "points_done", number)) {
        state.pointsDone = static_cast<int32_t>(number);
    }
    if (Integer(json, "pulses_done", number)) {
        state.pulsesDone = static_cast<int32_t>(number);
    }
    const auto seconds = json.find("scan_seconds");
    if (seconds != json.end() && seconds->is_number()) {
        state.scanSeconds = seconds->get<double>();
    }
    const auto files = json.find("files");
    if (files == json.end() || !files->is_array()) {
        reason = "it lists no files";
        return false;
    }
    for (const Json& entry : *files) {
        GrowingFile file;
        std::string role;
        if (!entry.is_object() || !TextOf(entry, "path", file.path) ||
            !TextOf(entry, "file", role)) {
            continue;
        }
        for (int i = 0; i < kFileCount; ++i) {
            if (role == kFileRoles[i]) {
                file.file = i;
            }
        }
        TextOf(entry, "partial", file.partial);
        TextOf(entry, "why", file.why);
        long long value = 0;
        if (Integer(entry, "rows", value)) {
            file.rows = value;
        }
        if (Integer(entry, "rows_lost", value)) {
            file.rowsLost = value;
        }
        const auto written = entry.find("written");
        file.written = written != entry.end() && written->is_boolean() && written->get<bool>();
        state.files.push_back(file);
    }
    if (!state.running) {
        long long status = 0;
        Integer(json, "status", status);
        state.status = static_cast<int>(status);
        TextOf(json, "reason", state.reason);
        const auto stopped = json.find("stopped");
        state.stopped = stopped != json.end() && stopped->is_boolean() && stopped->get<bool>();
    }
    return true;
}

#endif
