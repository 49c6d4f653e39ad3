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

#include "guard/StandFileNames.h"
#include "run_control/Bookkeeping.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunOptions.h"

#if defined(PELORIN_WITH_RECORD)
#include <nlohmann/json_fwd.hpp>
#endif

namespace stand_crate {
class CCrate;
}

// The file name of the run record, beside the condition file, and its path there.
using guard::kRunRecordName;
using guard::RunRecordPath;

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

// A text as a record line keeps it: a JSON string when it is valid UTF-8, otherwise
// {"escaped": ...} (the top of this header).
nlohmann::ordered_json RecordText(const std::string& text);
// The bytes of a text as a record line keeps it (a JSON string or {"escaped": ...}); false
// when value is neither or its escapes are not of the form \xHH.
bool RecordTextBytes(const nlohmann::ordered_json& value, std::string& bytes);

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
    // Whose file it is: 1 (slot_1, chip_1) or 2 (slot_2, chip_2), from the file's own slot
    // and chip keys or, on an older line, from the order the run lists its files in when it
    // lists all its measurement writes; 0 when the line cannot tell.
    int position = 0;
    // How the run ended: its exit status, whether it was stopped, the points it measured of
    // those it set out to measure.
    int64_t status = 0;
    bool stopped = false;
    int64_t pointsDone = 0;
    int64_t points = 0;
};

// Looks for the run that wrote resultFile in the run records (kRunRecordName) of the result
// file's folder, of that folder's parent and of the current folder. The line that counts is
// the last one (by its end time) whose files name the same file, its path taken from the
// folder the run was started in; it is used only when the file still has the bytes that run
// wrote. True with found filled; false with note saying why when a line names the file but
// cannot be used, and with note empty when no record names it.
bool FindRecordedResult(const std::string& resultFile, RecordedResult& found, std::string& note);
#endif
