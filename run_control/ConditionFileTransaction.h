// The condition file's part in a run: taken for the run alone by a lock, read for the run's
// numbers, saved once with the new run number before the first pulse (a run that is killed
// has used its number) and saved again with the outcome when the scan has ended.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "ini/CIniFile.h"
#include "platform/FileLock.h"
#include "run_control/Bookkeeping.h"

// What the condition file holds at the start of the run.
struct ConditionRead {
    bool opened = false;
    // The file exists but cannot be read: it holds the numbering of earlier runs.
    bool unreadable = false;
    std::string unreadableReason;
    Bookkeeping numbers;  // runNumber already counted, unless the count cannot go on
    int32_t lastRun = 0;
    std::string directory;  // "Raw_Del_Directory"
};

// Takes the condition file for this run alone: an exclusive lock, held until the run ends,
// from before the file is read to after its last save (and the run record's line), so that
// no second run reads the same run number meanwhile. False, with the reason on err, when
// another run holds it or it cannot be taken; the run is then refused.
bool TakeConditionFile(const std::string& name, platform::FileLock& lock, std::ostream& err);

// Opens the condition file and reads the run's numbers, the run number already counted,
// and the result directory. A file that is missing starts a new numbering.
ConditionRead ReadBookkeeping(const std::string& name, CIniFile& conditionFile);

// Writes the run's number and flags back and saves the condition file; false, with the
// reason on err, when it could not be saved. measured: the scan ran to its end
// (Measurement_Done); the save before the first pulse gives false.
bool SaveBookkeeping(const std::string& name, const Bookkeeping& numbers, bool measured,
                     CIniFile& conditionFile, std::ostream& err);
