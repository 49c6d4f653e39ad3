// The runs of a plan as the run record keeps them: each step's run carries the plan's id and
// the step's name in its record line, so that the plan finds its runs (their numbers, chips,
// statuses and files) whether or not it lived to write its own line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plan {

// One result file of a run, as its record line has it.
struct RunFileLine {
    // As the run wrote it, taken from the folder the run was started in; relative to the
    // current folder where it lies below it.
    std::string path;
    bool written = false;
    int64_t rows = 0;
    int64_t bytes = 0;
};

// One run of a plan's step.
struct StepRun {
    std::string planId;
    std::string step;
    int32_t run = 0;
    int status = -1;
    int32_t condition = 0;
    int32_t slots[2] = {1, 2};
    int32_t chips[2] = {0, 0};
    std::string measurement;
    int32_t pulses = 0;
    std::string end;
    std::vector<RunFileLine> files;
};

// Every run that the run record at recordPath names as one of the plan planId's, in the
// record's order. A line that is not a whole record is passed over. None without a record.
std::vector<StepRun> RunsOfPlan(const std::string& recordPath, const std::string& planId);

// Whether each file the run wrote is still there with the bytes the record gives it.
bool FilesAsRecorded(const StepRun& run);

}  // namespace plan
