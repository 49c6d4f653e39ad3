// How the stand's own files are named: the run record beside a condition file, and the
// partial files that a run's result files grow in. Every program of the build that writes,
// reads or guards one of these files takes its name from here.
#pragma once

#include <string>

#include "record/RunRecord.h"

namespace guard {

// The file name of the run record beside the condition file, and its path there.
using ::kRunRecordName;
using ::RunRecordPath;

// The state file that a running run keeps beside its condition file: beside the file that
// the condition file's symbolic links lead to, as its lock file is.
std::string RunStatePathFor(const std::string& conditionFile);

// Whether name (without its folder) is what a run names a partial file of one of its result
// files: "<name>.<run>.partial" or "<name>.<run>-<n>.partial". Of resultName in particular
// when that is not empty.
bool IsPartialName(const std::string& name, const std::string& resultName = "");

// The name of the result file that the partial file name (without its folder) grows into;
// empty when name is no partial file's name.
std::string ResultNameOfPartial(const std::string& name);

}  // namespace guard
