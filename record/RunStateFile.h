// A running run's state file as both programs know it: the run writes it
// (run_control/RunState.h) and a watcher reads it. It is JSON, the run record's line of the
// run with the state's own keys (docs/run-record.md): "state_format", "state" ("running" or
// "ended"), for each file which of the run's files it is ("file") and its partial file, and
// the count, "points", "points_done", "pulses_done", "scan_seconds". Like the record, it
// needs a build with the JSON library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/RunRecord.h"

// The four result files of a run, in the order slot 1, slot 2, additional 1, additional 2,
// as messages and the state file name them.
inline constexpr int kRunFileCount = 4;
inline const char* const kRunFileRoles[kRunFileCount] = {
    "slot 1 file", "slot 2 file", "additional slot 1 file", "additional slot 2 file"};

// Version of the state file's layout, its "state_format".
inline constexpr int kRunStateFormat = 1;

// A result file of the run, as the state file lists it.
struct GrowingFile {
    std::string path;     // the final name: the directory followed by the name
    std::string partial;  // the partial file its rows grow in (ended: where rows stayed)
    // Which of the run's four files: 0, 1 slot files, 2, 3 additional; -1 where a record
    // line, which does not say, was read.
    int file = 0;
    // Once the run has ended, as its record line says: whether the final file was written,
    // the rows it holds, the rows lost and why a file was not written.
    bool written = false;
    int64_t rows = 0;
    int64_t rowsLost = 0;
    std::string why;
};

#if defined(PELORIN_WITH_RECORD)
// What a reader takes from a state file.
struct RunStateRead {
    bool running = false;  // "state" is "running"; false: "ended"
    int32_t run = 0;
    std::string start;  // the run's start, UTC, as the record writes it
    std::string conditionFile;
    std::string workingDirectory;
    std::string measurement;
    int32_t pulses = 0;   // per point
    int32_t points = -1;  // -1: not known yet (the scan has not started)
    int32_t pointsDone = 0;
    int32_t pulsesDone = 0;   // at the point being measured
    double scanSeconds = -1;  // since the scan's first pulse, at the last update; -1: none
    std::vector<GrowingFile> files;
    // Ended: the run's exit status and its reason, and whether the operator stopped it.
    int status = 0;
    std::string reason;
    bool stopped = false;
    std::vector<std::string> messages;  // ended: what the run said on standard error
    // The state read as the run's record line (what the reader of the record takes of it):
    // the settings, the numbers with the chips, and, once ended, the line as kept.
    RunRecord record;
    std::string text;  // the whole file
};

// Reads a state file's text. False with reason when it is no whole state (it is being
// rewritten, or is no state file).
bool ParseRunState(const std::string& text, RunStateRead& state, std::string& reason);

// The highest run number of the condition file conditionFile in the run record beside it;
// 0 when it has none.
int32_t LastRecordedRun(const std::string& conditionFile);

// The state of a run that has ended, as its record line says it.
RunStateRead StateOfRecordedRun(const RunRecord& run);

// Reads the line of run number run of the condition file conditionFile from the run record
// beside it as the state of that run once ended (the last such line, when there are more).
// False with reason when the record holds none.
bool FindRunInRecord(const std::string& conditionFile, int32_t run, RunStateRead& state,
                     std::string& reason);
#endif
