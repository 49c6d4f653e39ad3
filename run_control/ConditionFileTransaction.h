// The condition file's part in a run: taken for the run alone by a lock, read for the run's
// numbers, saved once with the new run number before the first pulse (a run that is killed
// has used its number) and saved again with the outcome when the scan has ended.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ini/CIniFile.h"
#include "platform/FileLock.h"
#include "run_control/Bookkeeping.h"
#include "run_control/InputWarnings.h"
#include "run_control/StrictStand.h"

// A number key of the condition file as the file holds it.
struct KeyText {
    bool found = false;
    std::string text;  // the value, without its comment and the blanks at its ends
};

// What the condition file holds at the start of the run.
struct ConditionRead {
    bool opened = false;
    bool missing = false;  // there is no such file: a new numbering starts
    // The file exists but cannot be read: it holds the numbering of earlier runs.
    bool unreadable = false;
    std::string unreadableReason;
    Bookkeeping numbers;  // runNumber already counted, unless the count cannot go on
    int32_t lastRun = 0;
    std::string lastRunBeyond;  // a Run_Number beyond the int32 range, as the file writes it
    std::string directory;      // "Raw_Del_Directory"
    // The numbers' keys as the file holds them (Condition_Number, Slot_1, Slot_2,
    // Chip_1_Number, Chip_2_Number), by key.
    std::map<std::string, KeyText> numberKeys;
    // Whether its [Stand] makes the stand strict, and the lines of [Stand] that are no setting
    // of it (each refuses the run).
    Strictness stand;
    std::vector<std::string> standProblems;
};

// The condition file of one run, from the lock to the last save. The lock is held until
// this object ends, so that the file is the run's alone from before it is read to after its
// last save and the run record's line; the file, once read, is closed then too.
class ConditionFileTransaction {
  public:
    // The condition file called name, held in conditionFile while the run lasts.
    ConditionFileTransaction(std::string name, CIniFile& conditionFile);
    ~ConditionFileTransaction();
    ConditionFileTransaction(const ConditionFileTransaction&) = delete;
    ConditionFileTransaction& operator=(const ConditionFileTransaction&) = delete;

    // Takes the condition file for this run alone: an exclusive lock, so that no second run
    // reads the same run number meanwhile. False, with the reason on err, when another run
    // holds it or it cannot be taken (its folder does not exist, for one); the run is then
    // refused.
    bool Take(std::ostream& err);

    // Opens the condition file and reads the run's numbers, the run number already counted,
    // and the result directory, the number keys' texts and the [Stand] section. A file that
    // is missing starts a new numbering. What the reading rules make of the file otherwise
    // than it was probably meant goes into warnings: a key line that reads as a section
    // header, a section of the run's (or [Stand]) that appears twice, a numbering that starts
    // again since Run_Number is missing or no number. The stand's strictness is taken as
    // given: the environment's, which the file's [Stand] can make strict but not lenient.
    ConditionRead Read(InputWarnings& warnings, const Strictness& environment);

    // Saves the run's number before the first pulse, with Measurement_Done=0: a run that is
    // killed has used its number. False, with the reason on err, when it could not be saved.
    bool SaveCount(const Bookkeeping& numbers, std::ostream& err);

    // Saves the run's number again when the scan has ended; measured: the scan ran to its
    // end (Measurement_Done). False, with the reason on err, when it could not be saved.
    bool SaveOutcome(const Bookkeeping& numbers, bool measured, std::ostream& err);

    // Saves the chip numbers of both slots (Chip_1_Number, Chip_2_Number) as a run saves its
    // count: only these keys change, lines edited meanwhile stay; a new file also gets
    // Run_Number=0, so that its first run is run 1 without a numbering said to start again.
    // For a test plan, which puts the chip pair into the condition file before its first run.
    // False, with the reason on err, when it could not be saved.
    bool SaveChips(int32_t chip1, int32_t chip2, std::ostream& err);

  private:
    void WarnAboutReading(const ConditionRead& read, InputWarnings& warnings);
    bool Save(const Bookkeeping& numbers, bool measured, std::ostream& err);

    std::string name;
    CIniFile& conditionFile;
    platform::FileLock lock;
    bool storeFilled = false;  // Read was called: the store holds the file
};
