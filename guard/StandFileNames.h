// How the stand's own files are named: the run record beside a condition file, and the
// partial files that a run's result files grow in. Every program of the build that writes,
// reads or guards one of these files takes its name from here.
#pragma once

#include <string>

#include "record/PlanRecord.h"
#include "record/RunRecord.h"
#include "storage/ResultFormat.h"

namespace guard {

// The file name of the run record beside the condition file, and its path there.
using ::kRunRecordName;
using ::RunRecordPath;

// The file name of the record of test plans beside the condition file, and its path there.
using ::kPlanRecordName;
using ::PlanRecordPath;

// The state file that a running run keeps beside its condition file: beside the file that
// the condition file's symbolic links lead to, as its lock file is.
std::string RunStatePathFor(const std::string& conditionFile);

// The partial files' names, as the result format gives them.
using storage_block::IsPartialName;
using storage_block::ResultNameOfPartial;

}  // namespace guard
