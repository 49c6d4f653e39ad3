// One measurement run: condition file read and counted, summary printed, the selected scan
// run on the crate, result files written, bookkeeping saved.
#pragma once

#include <ostream>

#include "crate/CCrate.h"
#include "ini/CIniFile.h"
#include "platform/StopSignal.h"
#include "run_control/RunOptions.h"

// Exit statuses of a run.
inline constexpr int kRunCompleted = 0;
// Refused before anything was measured; the condition file is neither counted nor saved.
inline constexpr int kRunRefused = 2;
// Measured, but a result file or the condition file could not be written.
inline constexpr int kRunNotSaved = 3;
// Measured and written, but the stand did not answer as it should (a module without Q, a
// TDC set-up that did not verify); said on the error stream when found.
inline constexpr int kRunStandSilent = 4;
// The operator stopped the run: the points measured are written, the run is counted with
// Measurement_Done=0. 3 wins over this status, this one over 4.
inline constexpr int kRunStopped = platform::kStoppedStatus;

// Performs the run with the options read from the command line, the condition-file store
// and the crate. The run's console lines go to out, messages about failures to err. When
// progress is given (the operator's terminal), the scan's progress line is drawn there and
// removed when the scan ends. Every run that gets past the refusals appends one line to the
// run record beside the condition file (RunRecord.h), with the messages said on err during
// the run, and those kept before it when err writes through a MessageKeeper. Returns the
// exit status.
int RunMeasurement(const RunOptions& options, CIniFile& conditionFile, stand_crate::CCrate& crate,
                   std::ostream& out, std::ostream& err, std::ostream* progress = nullptr);
