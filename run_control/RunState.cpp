#include "run_control/RunState.h"

#include "guard/StandFileNames.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/FileIdentity.h"
#include "platform/SmallFile.h"
#include "run_control/RunFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include "record/RecordReader.h"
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

// The state of a run from its record line as the record's reader took it (run), and the
// state's own keys from json, when it is a state file's.
void TakeState(const RunRecord& run, const Json* json, RunStateRead& state) {
    state.record = run;
    state.run = run.numbers.runNumber;
    state.start = run.startTime;
    state.conditionFile = run.conditionFile;
    state.workingDirectory = run.workingDirectory;
    state.measurement = run.measurementName;
    state.pulses = run.pulses;
    state.points = run.keys.Has(record_key::kPoints) ? run.points : -1;
    state.pointsDone = run.pointsDone;
    state.status = run.status;
    state.reason = run.reason;
    state.stopped = run.stopped;
    state.messages = run.messages;
    const Json* files = nullptr;
    if (json != nullptr) {
        const auto pulses = json->find("pulses_done");
        if (pulses != json->end() && pulses->is_number_integer()) {
            state.pulsesDone = pulses->get<int32_t>();
        }
        const auto seconds = json->find("scan_seconds");
        if (seconds != json->end() && seconds->is_number()) {
            state.scanSeconds = seconds->get<double>();
        }
        const auto list = json->find("files");
        if (list != json->end() && list->is_array()) {
            files = &*list;
        }
    }
    state.files.clear();
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const RecordedFile& recorded = run.files[i];
        GrowingFile file;
        file.path = recorded.path;
        file.partial = recorded.partialPath;
        file.written = recorded.written;
        file.rows = recorded.rows;
        file.rowsLost = recorded.rowsLost;
        file.why = recorded.why;
        // Which file it is: the state says; a record line says its slot at most.
        file.file = -1;
        std::string role;
        if (files != nullptr && i < files->size() && (*files)[i].is_object() &&
            (*files)[i].contains("file") && record_text::Decode((*files)[i]["file"], role)) {
            for (int k = 0; k < kFileCount; ++k) {
                if (role == kFileRoles[k]) {
                    file.file = k;
                }
            }
        }
        state.files.push_back(file);
    }
}

}  // namespace

bool ParseRunState(const std::string& text, RunStateRead& state, std::string& reason) {
    state = RunStateRead();
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        reason = "it is no whole JSON object";
        return false;
    }
    const auto format = json.find("state_format");
    const auto what = json.find("state");
    if (format == json.end() || !format->is_number_integer() || what == json.end() ||
        !what->is_string()) {
        reason = "it has no state_format or state";
        return false;
    }
    if (format->get<long long>() != kRunStateFormat) {
        reason = "its state_format is " + format->dump() + "; this program reads " +
                 std::to_string(kRunStateFormat);
        return false;
    }
    const std::string said = what->get<std::string>();
    if (said != "running" && said != "ended") {
        reason = "its state is \"" + said + "\"";
        return false;
    }
    RunRecord run;
    if (!ReadRecordLine(text, run) || !run.keys.Has(record_key::kRun)) {
        reason = "it says no run";
        return false;
    }
    TakeState(run, &json, state);
    state.running = said == "running";
    state.text = text;
    return true;
}

bool FindRunInRecord(const std::string& conditionFile, int32_t run, RunStateRead& state,
                     std::string& reason) {
    const std::string record = RunRecordPath(conditionFile);
    bool found = false;
    const platform::ReadOutcome outcome = ReadRunRecord(
        record,
        [&](const RunRecord& line) {
            if (line.numbers.runNumber != run) {
                return;
            }
            std::filesystem::path named(line.conditionFile);
            if (named.is_relative() && !line.workingDirectory.empty()) {
                named = std::filesystem::path(line.workingDirectory) / named;
            }
            if (platform::SameFile(named.string(), conditionFile)) {
                TakeState(line, nullptr, state);
                state.running = false;
                found = true;
            }
        },
        reason);
    if (outcome != platform::ReadOutcome::Read) {
        reason = record + ": " + (reason.empty() ? "there is no run record" : reason);
        return false;
    }
    if (!found) {
        reason = record + " has no line of run " + std::to_string(run) + " of " + conditionFile;
    }
    return found;
}

#endif
