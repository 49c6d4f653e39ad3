// One measurement run: condition file read and counted, summary printed, the selected scan
// run on the crate, result files written, bookkeeping saved.
#pragma once

#include <ostream>

#include "crate/CCrate.h"
#include "ini/CIniFile.h"
#include "run_control/RunOptions.h"
#include "run_control/RunStatus.h"

// Performs the run with the options read from the command line, the condition-file store
// and the crate. The run's console lines go to out, messages about failures to err. When
// progress is given (the operator's terminal), the scan's progress line is drawn there and
// removed when the scan ends. Every run that gets past the refusals appends one line to the
// run record beside the condition file (RunRecord.h), with the messages said on err during
// the run, and those kept before it when err writes through a MessageKeeper. Returns the
// exit status.
int RunMeasurement(const RunOptions& options, CIniFile& conditionFile, stand_crate::CCrate& crate,
                   std::ostream& out, std::ostream& err, std::ostream* progress = nullptr);
