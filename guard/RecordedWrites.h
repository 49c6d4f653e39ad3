// What a run record says the runs wrote: for every line, the run's condition file, its
// number, its end and the result files it wrote, their paths taken from the folder the run
// was started in. This is what the guard needs of a record to keep earlier runs' files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace guard {

// One result file that one run wrote, by the record.
struct RecordedWrite {
    std::string path;           // as the system finds it from here
    std::string conditionFile;  // the run's condition file, as the system finds it from here
    std::string conditionName;  // the condition file's name as the run was given it
    int32_t run = 0;
    std::string end;  // when the run ended, as the record has it
};

// What ReadRecordedWrites found.
struct RecordedRuns {
    std::vector<RecordedWrite> writes;
    std::vector<std::string> conditionFiles;  // every condition file a line names, once each
};

// Reads the run record at path. A record that is not there is no run (true, nothing found).
// False, with reason, when it exists but cannot be read: it is no plain file, or its open or
// read fails. Lines that do not parse, and files a run could not write, are passed over. A
// build that keeps no record reads nothing.
bool ReadRecordedWrites(const std::string& path, RecordedRuns& runs, std::string& reason);

}  // namespace guard
