// The record of one run: what was measured, how, and what came of it, kept as one line of
// JSON in pelorin-runs.jsonl beside the condition file, so that a result file can be traced
// to its measurement months later with any tool that reads JSON Lines. Both programs use
// this one description of a line: the run writes it (RecordLine.h), the run's refusal of
// earlier results and the report read it (RecordReader.h).
//
// Every key of a line is one entry of VisitRunKeys or VisitFileKeys below, in the order the
// line holds them; the writer and the reader both walk those lists, so a key is added by its
// member, its name in RecordKeys.h and one entry here.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "record/RecordKeys.h"

// The file name of the run record, beside the condition file.
inline constexpr const char* kRunRecordName = "pelorin-runs.jsonl";

// The format of the lines this build writes, in the key record_format of each. A line
// without that key was written before the key existed: format 1.
inline constexpr int32_t kRecordFormat = 2;

// Whether this build keeps and reads the run record: it needs the JSON library at build time.
constexpr bool RunRecordKept() {
#if defined(PELORIN_WITH_RECORD)
    return true;
#else
    return false;
#endif
}

// The keys a line read back held (with a value of the key's kind); a key that is not among
// them keeps its member's default.
class KeysRead {
  public:
    void Add(const char* key) { keys.push_back(key); }
    bool Has(const char* key) const {
        for (const char* held : keys) {
            if (std::strcmp(held, key) == 0) {
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<const char*> keys;
};

// Whether an entry is on every line, or only when its value is not the empty or zero one (a
// member that may be unknown, a std::optional, is written only when it is known).
enum class Kept { kAlways, kWhenSet };

// One result file the run was to write.
struct RecordedFile {
    std::string path;         // as the run wrote it: the directory followed by the name
    int64_t rows = 0;         // the rows in the file; for a file not written, in partialPath
    int64_t bytes = 0;        // what the file holds after the run
    bool written = false;     // false: no file was written (why says why)
    std::string partialPath;  // a file not written: where its rows are kept, if anywhere
    int64_t rowsLost = 0;     // a file not written: the rows measured that reached no file
    std::string why{};        // a file not written: why (no row measured, or the failure)
    // The slot and the chip whose rows the file holds, where the line says (lines that do
    // not say list a measurement's files in the run's order: the slot files of slots 1 and
    // 2, then their additional files).
    std::optional<int32_t> slot{};
    std::optional<int32_t> chip{};
    // A file written: zlib's CRC-32 of its bytes as the run left them (FileChecksum.h); empty
    // where it could not be read back, and on lines written before the record kept it.
    std::string checksum{};
    KeysRead keys{};  // read back: the keys its entry held
};

// The numbers of the run from the condition file.
struct RecordedNumbers {
    int32_t conditionNumber = 0;
    int32_t runNumber = 0;
    int32_t slot1Number = 0;
    int32_t slot2Number = 0;
    int32_t chip1Number = 0;
    int32_t chip2Number = 0;
};

struct RunRecord {
    int32_t format = kRecordFormat;  // read back: the line's format
    int64_t recordLine = 0;          // read back by ReadRunRecord: its line (1 for the first)
    std::string version;             // the program's
    std::string startTime;           // UTC, ISO 8601, to the millisecond
    std::string endTime;
    std::vector<std::string> commandLine;  // every argument as given, the program's name first
    std::string workingDirectory;          // the folder the run was started in
    std::string conditionFile;             // the condition file's name as the run used it

    // The measurement and its settings as the crate used them.
    int32_t measurement = 0;
    std::string measurementName;
    int32_t codeMin = 0;
    int32_t codeMax = 0;
    int32_t codeStep = 0;
    int32_t pulses = 0;  // per scan point, as the run set it
    // Every generator pulse the run fired, whatever the measurement (a pulse burst fires its
    // own count, not pulses per point; a stopped scan fewer than it set out to); unknown until
    // the scan has ended, and on lines written before the record kept it.
    std::optional<int64_t> pulsesFired{};
    int32_t windowMinNs = 0;  // the hit-time window the crate applied
    int32_t windowMaxNs = 0;
    // The window as the command line asked for it; it differs from the one applied where the
    // measurement holds the window to the TDC's range. A line of format 1 does not say.
    int32_t windowMinNsAsked = 0;
    int32_t windowMaxNsAsked = 0;
    int32_t tdcStation = 0;
    int32_t generatorStation = 0;
    int32_t thresholdStation = 0;
    int32_t thresholdCode = 0;
    int32_t thresholdMin = 0;
    int32_t thresholdMax = 0;
    int32_t thresholdStep = 0;
    int32_t controlWord = 0;

    RecordedNumbers numbers;
    std::vector<RecordedFile> files;

    int32_t status = 0;
    std::string reason;  // the exit status in words
    bool stopped = false;
    int32_t pointsDone = 0;             // the points measured
    int32_t points = 0;                 // the points the scan set out to measure
    std::vector<std::string> messages;  // the warnings and stand checks said on standard error
    // The test plan the run is a step of (its id) and the step's name; empty for a run of
    // its own, whose line then holds neither key.
    std::string planId;
    std::string planStep;

    KeysRead keys{};  // read back: the keys the line held
};

// Calls visit(key, member, kept) for every key of a run's line, in the line's order.
template <typename Run, typename Visit>
void VisitRunKeys(Run& r, Visit&& visit) {
    namespace k = record_key;
    const Kept all = Kept::kAlways;
    visit(k::kFormat, r.format, all);
    visit(k::kVersion, r.version, all);
    visit(k::kStart, r.startTime, all);
    visit(k::kEnd, r.endTime, all);
    visit(k::kCommandLine, r.commandLine, all);
    visit(k::kWorkingDirectory, r.workingDirectory, all);
    visit(k::kConditionFile, r.conditionFile, all);
    visit(k::kMeasurement, r.measurementName, all);
    visit(k::kMeasurementNumber, r.measurement, all);
    visit(k::kCodeMin, r.codeMin, all);
    visit(k::kCodeMax, r.codeMax, all);
    visit(k::kCodeStep, r.codeStep, all);
    visit(k::kPulses, r.pulses, all);
    visit(k::kPulsesFired, r.pulsesFired, Kept::kWhenSet);
    visit(k::kWindowMinNs, r.windowMinNs, all);
    visit(k::kWindowMaxNs, r.windowMaxNs, all);
    visit(k::kWindowMinNsAsked, r.windowMinNsAsked, all);
    visit(k::kWindowMaxNsAsked, r.windowMaxNsAsked, all);
    visit(k::kTdcStation, r.tdcStation, all);
    visit(k::kGeneratorStation, r.generatorStation, all);
    visit(k::kThresholdStation, r.thresholdStation, all);
    visit(k::kThreshold, r.thresholdCode, all);
    visit(k::kThresholdMin, r.thresholdMin, all);
    visit(k::kThresholdMax, r.thresholdMax, all);
    visit(k::kThresholdStep, r.thresholdStep, all);
    visit(k::kControlWord, r.controlWord, all);
    visit(k::kCondition, r.numbers.conditionNumber, all);
    visit(k::kRun, r.numbers.runNumber, all);
    visit(k::kSlot1, r.numbers.slot1Number, all);
    visit(k::kSlot2, r.numbers.slot2Number, all);
    visit(k::kChip1, r.numbers.chip1Number, all);
    visit(k::kChip2, r.numbers.chip2Number, all);
    visit(k::kFiles, r.files, all);
    visit(k::kStatus, r.status, all);
    visit(k::kReason, r.reason, all);
    visit(k::kStopped, r.stopped, all);
    visit(k::kPointsDone, r.pointsDone, all);
    visit(k::kPoints, r.points, all);
    visit(k::kMessages, r.messages, all);
    visit(k::kPlan, r.planId, Kept::kWhenSet);
    visit(k::kPlanStep, r.planStep, Kept::kWhenSet);
}

// The same for each entry of "files".
template <typename File, typename Visit>
void VisitFileKeys(File& f, Visit&& visit) {
    namespace k = record_key;
    visit(k::kPath, f.path, Kept::kAlways);
    visit(k::kRows, f.rows, Kept::kAlways);
    visit(k::kBytes, f.bytes, Kept::kAlways);
    visit(k::kWritten, f.written, Kept::kAlways);
    visit(k::kPartial, f.partialPath, Kept::kWhenSet);
    visit(k::kRowsLost, f.rowsLost, Kept::kWhenSet);
    visit(k::kWhy, f.why, Kept::kWhenSet);
    visit(k::kFileSlot, f.slot, Kept::kWhenSet);
    visit(k::kFileChip, f.chip, Kept::kWhenSet);
    visit(k::kChecksum, f.checksum, Kept::kWhenSet);
}

// The path of the run record beside the condition file: the condition file's directory, as
// its name gives it, followed by kRunRecordName.
std::string RunRecordPath(const std::string& conditionFile);
