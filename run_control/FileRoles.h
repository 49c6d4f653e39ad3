// One file, one role: no two result files of a run are one file, and no result file is one
// of the files the bookkeeping keeps (the condition file, its lock file, its temporary save
// file, the run record, the run's state file) or a partial file. Files are compared by what they
// are on disk, so "sub/../x.txt", an absolute path and a link to x.txt are all x.txt.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// A result file the run is to write, as the operator named it.
struct PlannedFile {
    std::string path;    // the directory followed by the name
    std::string role;    // "slot 1 file"
    std::string option;  // the option that gave its name: "-slot1"
};

// Says on err every result file that is another one of files, or one of the condition file's
// files; true when each file has a role of its own.
bool FilesHaveOneRoleEach(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                          std::ostream& err);
