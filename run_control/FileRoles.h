// One file, one role: no two result files of a run are one file, and no result file is one
// of the files the stand keeps (the condition files with their lock, temporary save and state
// files, the run record, a partial file, a result file of another condition file's run: the
// write guard's) or something that is no plain file. Files are compared by what they
// are on disk, so "sub/../x.txt", an absolute path and a link to x.txt are all x.txt.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "guard/WriteGuard.h"

// A result file the run is to write, as the operator named it.
struct PlannedFile {
    std::string path;    // the directory followed by the name
    std::string role;    // "slot 1 file"
    std::string option;  // the option that gave its name: "-slot1"
};

// Says on err every result file that is another one of files, or that the guard refuses to
// a run of conditionFile; true when each file has a role of its own.
bool FilesHaveOneRoleEach(const std::vector<PlannedFile>& files, guard::WriteGuard& guard,
                          const std::string& conditionFile, std::ostream& err);
