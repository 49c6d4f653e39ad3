// The record of one run: what was measured, how, and what came of it, kept as one line of
// JSON in pelorin-runs.jsonl beside the condition file, so that a result file can be traced
// to its measurement months later with any tool that reads JSON Lines.
//
// Texts are UTF-8. A text that is not valid UTF-8 (an argument typed in another code page, a
// path or a message holding one) is kept as the object {"escaped": "..."}: every byte that is
// not part of a valid UTF-8 sequence, and every backslash, is written as \xHH (two lower-case
// hex digits), everything else as it stands. Replacing each \xHH by its byte gives back the
// bytes exactly; a text that is valid UTF-8 is a plain JSON string.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "run_control/Bookkeeping.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunOptions.h"

namespace stand_crate {
class CCrate;
}

// The file name of the run record, beside the condition file.
inline constexpr const char* kRunRecordName = "pelorin-runs.jsonl";

// One result file the run wrote.
struct RecordedFile {
    std::string path;         // as the run wrote it: the directory followed by the name
    int64_t rows = 0;         // the rows in the file; for a file not written, in partialPath
    int64_t bytes = 0;        // what the file holds after the run
    bool written = false;     // false: no file was written (why says why)
    std::string partialPath;  // a file not written: where its rows are kept, if anywhere
    int64_t rowsLost = 0;     // a file not written: the rows measured that reached no file
    std::string why{};        // a file not written: why (no row measured, or the failure)
};

struct RunRecord {
    std::string version;
    std::string startTime;  // UTC, ISO 8601, to the millisecond
    std::string endTime;
    std::vector<std::string> commandLine;  // every argument as given, the program's name first
    std::string workingDirectory;          // the folder the run was started in
    std::string conditionFile;             // the condition file's name as the run used it

    // The measurement and the settings as the crate took them.
    int32_t measurement = 0;
    std::string measurementName;
    int32_t codeMin = 0;
    int32_t codeMax = 0;
    int32_t codeStep = 0;
    int32_t pulses = 0;
    int32_t windowMinNs = 0;
    int32_t windowMaxNs = 0;
    int32_t tdcStation = 0;
    int32_t generatorStation = 0;
    int32_t thresholdStation = 0;
    int32_t thresholdCode = 0;
    int32_t thresholdMin = 0;
    int32_t thresholdMax = 0;
    int32_t thresholdStep = 0;
    int32_t controlWord = 0;

    Bookkeeping numbers;
    std::vector<RecordedFile> files;

    int status = 0;
    std::string reason;  // the exit status in words
    bool stopped = false;
    int32_t pointsDone = 0;             // the points measured
    int32_t points = 0;                 // the points the scan set out to measure
    std::vector<std::string> messages;  // the warnings and stand checks said on standard error
    // The test plan the run is a step of, and the step; empty for a run of its own.
    std::string planId;
    std::string planStep;
};

// Whether this build keeps the run record: it needs the JSON library at build time.
constexpr bool RunRecordKept() {
#if defined(PELORIN_WITH_RECORD)
    return true;
#else
    return false;
#endif
}

// The time as UTC in ISO 8601, to the millisecond: "2026-12-20T13:05:09.042Z".
std::string UtcTimestamp(std::chrono::system_clock::time_point time);

// The path of the run record beside the condition file: the condition file's directory, as
// its name gives it, followed by kRunRecordName.
std::string RunRecordPath(const std::string& conditionFile);

// Copies the measurement settings from the crate as SetParameters and SetMeasurement left
// them: codes, pulses, the time window (the crate holds it in TDC counts of 0.5 ns, the
// record in ns), stations, threshold code and threshold range, control word.
void TakeCrateSettings(const stand_crate::CCrate& crate, RunRecord& record);

// What the run record knows once the scan has ended: the program's version, the folder and
// the command line, the settings as the crate took them, the measurement's name, the
// numbers, whether the run was stopped, and the points it set out to measure and measured.
void RecordScan(const RunOptions& options, const char* measurementName, const Bookkeeping& numbers,
                stand_crate::CCrate& crate, int32_t points, int32_t pointsDone, RunRecord& record);

// Appends the run's line, with its exit status, its reason in words and the messages said,
// to the run record beside the condition file iniFileName, while the run still holds the
// condition file. Returns the run's exit status: a record that cannot be appended is a
// file that could not be written (named on err). A build without the record appends
// nothing and warns on err when a run record is there, as this run leaves a gap in it.
int KeepRecord(RunRecord& record, int status, const std::string& iniFileName,
               const MessageKeeper& said, std::ostream& err);

#if defined(PELORIN_WITH_RECORD)
// The record as one JSON object on one line, ending in '\n'.
std::string RecordLine(const RunRecord& record);

// What the run record says about one result file.
struct RecordedResult {
    std::string measurement;  // the measurement's name
    int32_t measurementNumber = 0;
    int32_t pulses = 0;
    int32_t run = 0;
    std::string record;  // the record file the line was found in
    // What else the line says of the run, for a report's header (0 or empty where the line
    // does not say): its start (UTC, ISO 8601), its condition, both slots' numbers and chips,
    // the codes it stepped and the threshold code.
    std::string start;
    int64_t condition = 0;
    int64_t slots[2] = {0, 0};
    int64_t chips[2] = {0, 0};
    int64_t codeMin = 0;
    int64_t codeMax = 0;
    int64_t codeStep = 0;
    int64_t threshold = 0;
};

// Looks for the run that wrote resultFile in the run records (kRunRecordName) of the result
// file's folder, of that folder's parent and of the current folder. The line that counts is
// the last one (by its end time) whose files name the same file, its path taken from the
// folder the run was started in; it is used only when the file still has the bytes that run
// wrote. True with found filled; false with note saying why when a line names the file but
// cannot be used, and with note empty when no record names it.
bool FindRecordedResult(const std::string& resultFile, RecordedResult& found, std::string& note);
#endif

// A run that, by the run record, wrote a result file.
struct EarlierWrite {
    int32_t run = 0;
    std::string end;     // when it ended, as the record has it
    std::string record;  // the run record that says so
};

// Whether, by the run record beside conditionFile, a run of that same condition file with a
// number of at least run wrote the result file that is at resultFile now (paths in the
// record taken from the folder each run was started in; a file a run could not write is
// not its). The highest such number goes into found. False when no line says so, when
// there is no record or no such file, and in a build that keeps no record.
bool FindEarlierWrite(const std::string& conditionFile, const std::string& resultFile, int32_t run,
                      EarlierWrite& found);
