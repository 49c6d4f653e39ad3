/*
 * Reads the run record back into StepRun values for one plan id and compares the files those runs
 * wrote with what is on disk. RunsOfPlan filters the record line by line and rewrites relative
 * file paths so that they open from the current folder. FilesAsRecorded then uses those paths, so
 * it depends on the current folder staying the same between the two calls.
 */
#include "plan/PlanRuns.h"

#include <filesystem>

#include "record/RecordReader.h"

namespace plan {

std::vector<StepRun> RunsOfPlan(const std::string& recordPath, const std::string& planId) {
    namespace fs = std::filesystem;
    std::vector<StepRun> runs;
    // An empty id would match every record line whose own plan id is empty.
    if (planId.empty()) {
        return runs;
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const bool currentKnown = !error;
    std::string reason;
    ReadRunRecord(
        recordPath,
        [&](const RunRecord& line) {
            if (line.planId != planId) {
                return;
            }
            StepRun run;
            run.planId = planId;
            run.step = line.planStep;
            run.run = line.numbers.runNumber;
            run.status = line.status;
            run.condition = line.numbers.conditionNumber;
            run.slots[0] = line.numbers.slot1Number;
            run.slots[1] = line.numbers.slot2Number;
            run.chips[0] = line.numbers.chip1Number;
            run.chips[1] = line.numbers.chip2Number;
            run.measurement = line.measurementName;
            run.pulses = line.pulses;
            run.end = line.endTime;
            for (const RecordedFile& file : line.files) {
                RunFileLine f;
                f.written = file.written;
                f.rows = file.rows;
                f.bytes = file.bytes;
                fs::path path(file.path);
                if (path.is_relative() && !line.workingDirectory.empty()) {
                    path = fs::path(line.workingDirectory) / path;
                    const fs::path near =
                        currentKnown ? path.lexically_proximate(current) : fs::path();
                    // With the current folder /lab, out/x.csv of a run started in /lab/a becomes
                    // a/out/x.csv. From /lab/b it would be ../a/out/x.csv, so the joined path is
                    // kept instead.
                    if (!near.empty() && *near.begin() != "..") {
                        path = near;
                    }
                }
                f.path = path.string();
                run.files.push_back(f);
            }
            runs.push_back(run);
        },
        reason);
    return runs;
}

bool FilesAsRecorded(const StepRun& run) {
    namespace fs = std::filesystem;
    for (const RunFileLine& file : run.files) {
        if (!file.written) {
            continue;
        }
        std::error_code error;
        const fs::path path(file.path);
        if (!fs::is_regular_file(path, error)) {
            return false;
        }
        const auto size = fs::file_size(path, error);
        // Only the size is compared, not the content. On an error file_size returns the largest
        // unsigned value, which the cast would turn into -1, so the error is tested first.
        if (error || static_cast<int64_t>(size) != file.bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace plan
