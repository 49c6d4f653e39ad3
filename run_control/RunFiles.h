// The names of a run's four result files: where they go, what each is called once the
// templates are expanded, the option that gave each name and which measurement rows go
// into which file.
#pragma once

#include <string>

#include "crate/MeasurementTable.h"
#include "record/RunStateFile.h"
#include "run_control/Bookkeeping.h"
#include "run_control/RunOptions.h"

// The four result files of a run, in the order slot 1, slot 2, additional 1, additional 2.
inline constexpr int kFileCount = kRunFileCount;

// Where the run's files go: the directory with its separator (or empty) and the names as
// the run writes them, templates expanded.
struct RunFiles {
    std::string directory;
    const char* directoryFrom = "-dir";  // "-dir" or the condition file's key
    std::string names[kFileCount];
    const char* options[kFileCount] = {};  // the option that gave each name
};

// What each of the four files is called in a message.
inline const char* const (&kFileRoles)[kFileCount] = kRunFileRoles;

// The names depend only on the run's numbers and the templates, so they are built before
// the scan, where a name that does not fit can still refuse the run. conditionDirectory is
// the condition file's "Raw_Del_Directory".
RunFiles NameFiles(const RunOptions& options, const Bookkeeping& numbers,
                   const std::string& conditionDirectory);

// Which container pair goes to file i of RunFiles.
stand_crate::Results ResultsOfFile(const stand_crate::MeasurementRow& row, int file);

// Whether the run writes file i: the measurement has rows for it and it has a name.
bool Writes(const stand_crate::MeasurementRow& row, const RunFiles& files, int file);
