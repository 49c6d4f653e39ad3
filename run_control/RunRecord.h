// The run's part in the run record (record/RunRecord.h): what the run says of itself, taken
// as it goes, and its line appended at the end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "crate/MeasurementTable.h"
#include "record/RecordLine.h"
#include "record/RunRecord.h"
#include "record/Timestamp.h"
#include "run_control/Bookkeeping.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunOptions.h"

// What the record knows before the scan: the program's version, the folder and the command
// line, the condition file, the measurement and its settings from the run's parameters (the
// window as the crate applies it for that measurement, and as asked), and the numbers.
void RecordSettings(const RunOptions& options, const stand_crate::MeasurementRow& row,
                    const Bookkeeping& numbers, RunRecord& record);

// What the record knows once the scan has ended: whether the run was stopped, the points it
// set out to measure and measured, and the generator pulses it fired.
void RecordScanEnd(bool stopped, int32_t points, int32_t pointsDone, int64_t pulsesFired,
                   RunRecord& record);

// Appends the run's line, with its exit status, its reason in words and the messages said,
// to the run record beside the condition file iniFileName, while the run still holds the
// condition file. Returns the run's exit status: a record that cannot be appended is a
// file that could not be written (named on err). A build without the record appends
// nothing and warns on err when a run record is there, as this run leaves a gap in it.
int KeepRecord(RunRecord& record, int status, const std::string& iniFileName,
               const MessageKeeper& said, std::ostream& err);
