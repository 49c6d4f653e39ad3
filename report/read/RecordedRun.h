// The run that wrote a result file, from the run records near it: what the report takes
// from the record when the command line does not say (the measurement, the pulses) and the
// facts its page shows of the run.
#pragma once

#include <string>

#include "record/RunRecord.h"

namespace report {

struct RecordedRun {
    RunRecord run;       // the line of the run that wrote the file
    std::string record;  // the record file the line was found in
    // Whose file it is: 1 (slot_1, chip_1) or 2 (slot_2, chip_2), from the file's own slot
    // and chip keys or, on a line without them, from the order the run lists its files in
    // when it lists all its measurement writes; 0 when the line cannot tell.
    int position = 0;
    // Said when the file could be checked by its size only: the line was written before the
    // record kept each file's checksum. Empty when the checksum was compared.
    std::string sizeOnly;
};

// Looks for the run that wrote resultFile in the run records (kRunRecordName) of the result
// file's folder, of that folder's parent and of the current folder. The line that counts is
// the last one (by its end time) whose files name the same file, its path taken from the
// folder the run was started in, and that says the run's measurement, its number, the pulses
// and the run's number; it is used only when the file still has the bytes that run wrote: the
// same checksum (the line's crc32 of the file) or, on a line written before the record kept
// one, the same size (found.sizeOnly says so). True with found filled; false with note saying
// why when a line names the file but cannot be used (the file has changed since the run wrote
// it, for one), and with note empty when no record names it (and in a build that reads no
// record).
bool FindRecordedRun(const std::string& resultFile, RecordedRun& found, std::string& note);

}  // namespace report
