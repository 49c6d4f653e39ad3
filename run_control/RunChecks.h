// The checks made before the first pulse: everything that would make the run fail refuses
// it before the first line is printed and before the crate is touched, and a run that
// would keep nothing of what it measures is warned about.
#pragma once

#include <ostream>
#include <string>

#include "guard/WriteGuard.h"

#include "crate/MeasurementTable.h"
#include "run_control/ConditionFileTransaction.h"
#include "run_control/InputWarnings.h"
#include "run_control/RunFiles.h"
#include "run_control/RunOptions.h"

// Checks, before the condition file is locked or read, that it and the run record beside it
// are files of their own: nothing else the stand keeps (a result file, a partial file, the
// record, another condition file's lock or save file), no directory or device, and not an
// existing file that holds no condition file's lines; and that the record, when there, can
// be read. conditionFile and its folder go into guard for the checks of the result files.
// Each fault is named on err; true when the run may take the condition file.
bool CheckConditionFileRoles(const std::string& conditionFile, guard::WriteGuard& guard,
                             std::ostream& err);

// Checks the condition file's numbers, the scan's range, the measurement, the file names
// and paths (the result files asked of guard), the result directory and the CAMAC controller; each
// fault is named on err. A refused run measures nothing and counts nothing. row is null when the
// measurement is not in the table. True when the run may go on.
bool CheckRun(const RunOptions& options, const stand_crate::MeasurementRow* row,
              const ConditionRead& read, const RunFiles& files, guard::WriteGuard& guard,
              std::ostream& err);

// A run whose measurement writes result files but that names none of them keeps nothing of
// what it measures: the operator is told before the scan starts.
void WarnWhenNothingIsKept(const stand_crate::MeasurementRow& row, const RunFiles& files,
                           InputWarnings& warnings);

// A condition file that "-ini" names and that does not exist is made new, its numbering
// starting at 1: the operator is told where, into warnings (a mistyped name is seldom meant).
void WarnWhenTheConditionFileIsNew(const RunOptions& options, const ConditionRead& read,
                                   InputWarnings& warnings);

// A number that a template of the run puts into a file name and that the condition file
// lacks (a condition or chip number, which then reads as 0; a missing slot number is the
// slot's own, 1 or 2) or holds as no whole number ("A12", an empty value, "12b"): what it
// was read as and the file name it gives, into warnings. A new condition file says nothing
// of a number that no template uses.
void WarnAboutTemplateNumbers(const RunOptions& options, const ConditionRead& read,
                              const RunFiles& files, InputWarnings& warnings);
