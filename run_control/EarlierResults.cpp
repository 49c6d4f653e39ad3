#include "run_control/EarlierResults.h"

#include <filesystem>
#include <system_error>

#include "platform/FileIdentity.h"
#include "record/RecordReader.h"

namespace {

namespace fs = std::filesystem;

// A run that, by the run record, wrote a result file.
struct EarlierWrite {
    int32_t run = 0;
    std::string end;     // when it ended, as the record has it
    std::string record;  // the run record that says so
};

// A path of a record line as the system finds it: taken from the folder the run was started
// in when it is relative.
fs::path FromRunFolder(const std::string& path, const std::string& folder) {
    const fs::path given(path);
    return given.is_relative() && !folder.empty() ? fs::path(folder) / given : given;
}

// Whether, by the run record beside conditionFile, a run of that same condition file with a
// number of at least run wrote the result file that is at resultFile now (paths in the
// record taken from the folder each run was started in; a file a run could not write is
// not its). The highest such number goes into found. False when no line says so, when
// there is no record (or none that can be read) or no such file.
bool FindEarlierWrite(const std::string& conditionFile, const std::string& resultFile, int32_t run,
                      EarlierWrite& found) {
    std::error_code error;
    if (!fs::is_regular_file(fs::path(resultFile), error)) {
        return false;
    }
    const std::string record = RunRecordPath(conditionFile);
    if (!fs::is_regular_file(fs::path(record), error)) {
        return false;
    }
    bool matched = false;
    const auto look = [&](const RunRecord& line) {
        const int32_t number = line.numbers.runNumber;
        if (!line.keys.Has(record_key::kRun) || number < run || (matched && number < found.run) ||
            !line.keys.Has(record_key::kConditionFile)) {
            return;
        }
        const std::string& folder = line.workingDirectory;
        if (!platform::SameFile(FromRunFolder(line.conditionFile, folder).string(),
                                conditionFile)) {
            return;
        }
        for (const RecordedFile& file : line.files) {
            if (!file.written ||
                !platform::SameFile(FromRunFolder(file.path, folder).string(), resultFile)) {
                continue;
            }
            found.run = number;
            found.end = line.endTime;
            found.record = record;
            matched = true;
            return;
        }
    };
    std::string reason;
    ReadRunRecord(record, look, reason);
    return matched;
}

}  // namespace

bool EarlierResultsStay(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                        int32_t run, std::ostream& err) {
    bool stay = true;
    for (const PlannedFile& file : files) {
        EarlierWrite earlier;
        if (!FindEarlierWrite(conditionFile, file.path, run, earlier)) {
            continue;
        }
        err << "pelorin: the " << file.role << " (" << file.option << ") " << file.path
            << " holds the results of run " << earlier.run << " of " << conditionFile;
        if (!earlier.end.empty()) {
            err << ", ended " << earlier.end;
        }
        err << " (by " << earlier.record << "); run " << run
            << " would replace them: set Run_Number in " << conditionFile << " to at least "
            << earlier.run << ", or write into another directory (-dir)\n";
        stay = false;
    }
    return stay;
}
