/*
 * Fills one run state from either of two sources, a state file's text or a line of the run record,
 * through one shared copying step. A state file's text is parsed twice: here for the keys of its
 * own, and by the record's reader for those it shares with a record line. The searches of the
 * record match both the run number and the condition file, because one record can hold runs of
 * several condition files in the same folder.
 */
#include "record/RunStateFile.h"

#include <filesystem>

#include "platform/FileIdentity.h"

#if defined(PELORIN_WITH_RECORD)
#include "record/RecordReader.h"
#include "record/RecordText.h"

using record_text::Json;
#endif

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
    // A line without the key would otherwise show the member's default of 0, which reads as a scan
    // of no points instead of one not yet known.
    state.points = run.keys.Has(record_key::kPoints) ? run.points : -1;
    state.pointsDone = run.pointsDone;
    state.status = run.status;
    state.reason = run.reason;
    state.stopped = run.stopped;
    state.messages = run.messages;
    const Json* files = nullptr;
    if (json != nullptr) {
        // A key that is absent or of another kind leaves the value state came with; after the
        // reset in ParseRunState that is 0 pulses and -1 seconds.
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
    // FindRunInRecord may fill the same state from several lines, and the files of an earlier one
    // must not stay.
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
        // The tests run in this order because a constant JSON object may be indexed only by a key
        // it holds.
        if (files != nullptr && i < files->size() && (*files)[i].is_object() &&
            (*files)[i].contains("file") && record_text::Decode((*files)[i]["file"], role)) {
            // The index in the list of roles is the file's number: "additional slot 1 file" gives
            // 2. A role not in the list leaves -1.
            for (int k = 0; k < kRunFileCount; ++k) {
                if (role == kRunFileRoles[k]) {
                    file.file = k;
                }
            }
        }
        state.files.push_back(file);
    }
}

}  // namespace

RunStateRead StateOfRecordedRun(const RunRecord& run) {
    RunStateRead state;
    TakeState(run, nullptr, state);
    state.running = false;
    return state;
}

bool ParseRunState(const std::string& text, RunStateRead& state, std::string& reason) {
    // Cleared first, so a refused text leaves a default state and nothing of an earlier read.
    state = RunStateRead();
    // With exceptions switched off, a text caught half written gives a discarded value to test for
    // instead of a throw.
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
    // Compared in the wide type: narrowed to 32 bits, 4294967297 would pass for 1.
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
    // The run key must be there, since a missing one would look like run number 0.
    if (!ReadRecordLine(text, run) || !run.keys.Has(record_key::kRun)) {
        reason = "it says no run";
        return false;
    }
    TakeState(run, &json, state);
    state.running = said == "running";
    state.text = text;
    return true;
}

namespace {

// Whether the record line is of a run of the condition file conditionFile.
bool OfConditionFile(const RunRecord& line, const std::string& conditionFile) {
    std::filesystem::path named(line.conditionFile);
    // A relative name counts from the folder the run was started in, not from this program's:
    // c.txt run in /data/a is /data/a/c.txt.
    if (named.is_relative() && !line.workingDirectory.empty()) {
        named = std::filesystem::path(line.workingDirectory) / named;
    }
    return platform::SameFile(named.string(), conditionFile);
}

}  // namespace

int32_t LastRecordedRun(const std::string& conditionFile) {
    int32_t last = 0;
    std::string reason;
    ReadRunRecord(
        RunRecordPath(conditionFile),
        [&](const RunRecord& line) {
            // The number is compared first, so the files are compared only for a line that could
            // raise the result.
            if (line.numbers.runNumber > last && OfConditionFile(line, conditionFile)) {
                last = line.numbers.runNumber;
            }
        },
        reason);
    return last;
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
            if (OfConditionFile(line, conditionFile)) {
                // Each later match overwrites the one before, which makes the last line win.
                // Without a match state is not touched.
                TakeState(line, nullptr, state);
                state.running = false;
                found = true;
            }
        },
        reason);
    // Judged before found: a read that failed part way is reported as a failure even if a matching
    // line had already been taken.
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
