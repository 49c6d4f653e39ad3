// The record of test plans, pelorin-plans.jsonl beside the run record: one JSON line when a
// plan begins and one when it ends, appended under the condition file's lock, so that the
// run record's lines and the programs that read them stay as they are. Each line holds the
// plan's id (which each of its runs' record lines keeps too), its name and file, the chips,
// each step with its run and status; the end line each chip's verdict with its reasons and
// the slot summary's figures per measurement, and the chip pair's page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file name of the record of test plans, beside the run record.
inline constexpr const char* kPlanRecordName = "pelorin-plans.jsonl";

// The path of the record of test plans beside the condition file, as RunRecordPath gives the
// run record's.
std::string PlanRecordPath(const std::string& conditionFile);

// What a plan decided for a chip.
enum class PlanOutcome { kPass, kFail, kNotJudged };

// "PASS", "FAIL", "NOT JUDGED".
const char* OutcomeWord(PlanOutcome outcome);

// What one step's file says of one chip.
struct ChipMeasurement {
    std::string step;
    std::string measurement;
    int32_t run = 0;
    std::string file;
    bool judged = false;  // the criteria have limits for the measurement
    bool pass = false;
    std::vector<std::string> reasons;  // "ch 5 dead", "ch 12 walk_ns 14.20 above walk_ns_max 12"
    // The slot summary's figures: per figure of the channels its mean, spread, lowest and
    // highest over the channels that have it; per count of the slot its value (in mean).
    struct Figure {
        std::string name;
        std::optional<double> mean;
        std::optional<double> spread;
        std::optional<double> lowest;
        std::optional<double> highest;
        int channels = 0;
        bool count = false;
    };
    std::vector<Figure> figures;
};

// The verdict on one chip.
struct ChipVerdict {
    int32_t slot = 0;
    int32_t chip = 0;
    PlanOutcome outcome = PlanOutcome::kNotJudged;
    int judged = 0;  // measurements judged
    int passed = 0;
    std::vector<std::string> reasons;  // FAIL: "CountVsDac ch 5 dead"; NOT JUDGED: why
    std::vector<ChipMeasurement> measurements;
};

// "chip 101 (slot 1): PASS (5 of 5 measurements)", "chip 102 (slot 2): FAIL: CountVsDac ch 5
// dead; ...", "chip 101 (slot 1): NOT JUDGED (stand fault in step 2)".
std::string VerdictLine(const ChipVerdict& chip);

// A step as the record of plans keeps it.
struct RecordedStep {
    std::string name;
    std::string measurement;
    double estimatedSeconds = 0;
    std::optional<int32_t> run;  // the run that did it, once there is one
    std::optional<int> status;   // that run's exit status
    bool earlier = false;        // done before this start of the plan (-resume)
};

// One line of the record of plans.
struct PlanLine {
    std::string event;  // "begin" or "end"
    std::string version;
    std::string planId;
    std::string name;
    std::string planFile;
    std::string conditionFile;
    std::string workingDirectory;
    std::string time;  // when the line was written (UTC, ISO 8601)
    int32_t chips[2] = {0, 0};
    int32_t slots[2] = {1, 2};
    bool resumed = false;
    std::vector<RecordedStep> steps;
    // The end line only.
    int status = 0;
    std::string reason;  // the status in words
    std::vector<ChipVerdict> verdicts;
    std::string page;
    bool pageWritten = false;
};

#if defined(PELORIN_WITH_RECORD)
// The line as JSON on one line, ending in '\n'.
std::string PlanLineText(const PlanLine& line);

// One line of the record read into line; false when it is not a whole record line.
bool ReadPlanLine(const std::string& text, PlanLine& line);

// Every line of the record at path that reads as one, in its order; a line that is not a
// whole record is passed over.
std::vector<PlanLine> ReadPlanLines(const std::string& path);
#endif

// Appends the line to the record beside the condition file while holding the condition
// file's lock (a run that holds it is waited for up to a few seconds). False, with reason,
// when the lock cannot be had or the line not appended, and in a build without the record.
bool AppendPlanLine(const std::string& conditionFile, const PlanLine& line, std::string& reason);
