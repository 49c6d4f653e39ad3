/*
 * Keeps a JSON state file that lets a watcher follow a run. Begin writes what is known before the
 * scan and ends the text with a block of counts; the scan's notifications change the members, and
 * Update overwrites that block in place at progressAt. End replaces the whole text with the final
 * record and closes the file. Without PELORIN_WITH_RECORD, Begin and End do nothing, no file is
 * opened here and the updates return at once.
 */
#include "run_control/RunState.h"

#include <cstdio>
#include <utility>

#include "guard/StandFileNames.h"
#include "run_control/RunFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include "record/RecordLine.h"
#include "record/RecordText.h"
#endif

std::string RunStatePath(const std::string& conditionFile) {
    return guard::RunStatePathFor(conditionFile);
}

RunState::RunState(std::ostream& err, Clock clock) : err(err), clock(std::move(clock)) {}

// Setting failed silences each later Update, so a full disk gives one warning during the scan. End
// does not look at failed and may warn once more.
void RunState::Warn(const std::string& what, const std::string& reason,
                    const std::string& consequence) {
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    err << "pelorin: warning: cannot " << what << " the run's state file " << path << ": " << reason
        << "; " << consequence << std::endl;
    failed = true;
}

#if defined(PELORIN_WITH_RECORD)

namespace {

using Json = nlohmann::ordered_json;

// The keys of the record's line that only the end of a run gives.
const char* const kEndKeys[] = {"end",     "files",       "status", "reason",
                                "stopped", "points_done", "points", "messages"};

// A number right-aligned in width characters; "null" for none.
std::string Field(long long value, bool known, int width) {
    // The width pads but does not shorten. Eleven characters, as Progress asks for, hold any
    // 32-bit value with its sign: 42 becomes nine spaces and 42.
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
    // Left in, points and points_done would stand twice in the object, as the block added at the
    // end gives them again.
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
    // The dump ends in a line break and a brace. Both go, so that the block, which starts with a
    // comma and brings its own brace, continues the object.
    text.pop_back();  // the closing brace
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    progressAt = text.size();
    text += Progress();
    std::string reason;
    if (!file.Create(path, text, reason)) {
        Warn("write", reason, "a watcher cannot follow this run");
    }
    lastWrite = clock();
}

void RunState::End(const RunRecord& record, int status) {
    // Tried also after a count that could not be written: the disk may have room again.
    if (!file.IsOpen()) {
        return;
    }
    Json state = Json::object();
    state["state_format"] = kRunStateFormat;
    state["state"] = "ended";
    Json line = Json::parse(RecordLine(record));
    // KeepRecord sets the record's own status before it appends the line; when that append fails
    // the run's status changes, and only the argument carries the new one.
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
        Warn("write", reason, "a watcher finds the run gone without its end");
    }
    file.Close();
}

#else

void RunState::Begin(const std::string&, const RunRecord&, const std::vector<GrowingFile>&) {}

void RunState::End(const RunRecord&, int) {}

#endif

std::string RunState::Progress() const {
#if defined(PELORIN_WITH_RECORD)
    // Each value is padded to a fixed width, null included, so that a new block covers the
    // previous one exactly. 12.3456 seconds become ten spaces and 12.346.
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
    // Set before Progress is called, which takes the elapsed time from lastWrite.
    lastWrite = now;
    std::string reason;
    if (!file.WriteAt(progressAt, Progress(), reason)) {
        // Still held: a watcher sees the count stand still, never the run gone.
        Warn("update", reason, "a watcher sees its count stand still");
    }
}

void RunState::ScanStarted(int32_t scanPoints, int32_t) {
    points = scanPoints;
    scanStarted = true;
    scanStart = clock();
    // Forced, so that the number of points shows at once even right after Begin. The members are
    // set first because Progress reads them.
    Update(true);
}

void RunState::PointStored(int32_t done, int32_t) {
    pointsDone = done;
    // The pulse count is that of the point under way, so it starts again from zero. An update held
    // back by the interval loses nothing: the members keep the counts for the next write.
    pulsesDone = 0;
    Update(false);
}

void RunState::PulsesFired(int32_t pulses) {
    pulsesDone = pulses;
    Update(false);
}
