#include "guard/RecordedWrites.h"

#include <algorithm>
#include <filesystem>

#include "record/RecordReader.h"

namespace guard {

namespace {

namespace fs = std::filesystem;

// A path of a record line as the system finds it: taken from the folder the run was started
// in when it is relative.
std::string FromRunFolder(const std::string& path, const std::string& folder) {
    const fs::path given(path);
    return (given.is_relative() && !folder.empty() ? fs::path(folder) / given : given).string();
}

void TakeLine(const RunRecord& line, RecordedRuns& runs) {
    if (!line.keys.Has(record_key::kRun) || !line.keys.Has(record_key::kConditionFile)) {
        return;
    }
    const std::string conditionFile = FromRunFolder(line.conditionFile, line.workingDirectory);
    if (std::find(runs.conditionFiles.begin(), runs.conditionFiles.end(), conditionFile) ==
        runs.conditionFiles.end()) {
        runs.conditionFiles.push_back(conditionFile);
    }
    for (const RecordedFile& file : line.files) {
        // A file the run could not write is what an earlier run left, if anything.
        if (!file.written) {
            continue;
        }
        RecordedWrite write;
        write.path = FromRunFolder(file.path, line.workingDirectory);
        write.conditionFile = conditionFile;
        write.conditionName = line.conditionFile;
        write.run = line.numbers.runNumber;
        write.end = line.endTime;
        runs.writes.push_back(std::move(write));
    }
}

}  // namespace

bool ReadRecordedWrites(const std::string& path, RecordedRuns& runs, std::string& reason) {
    if (!RunRecordKept()) {
        return true;
    }
    const platform::ReadOutcome outcome = ReadRunRecord(
        path, [&runs](const RunRecord& line) { TakeLine(line, runs); }, reason);
    return outcome != platform::ReadOutcome::Refused;
}

}  // namespace guard
