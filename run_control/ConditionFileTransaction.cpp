#include "run_control/ConditionFileTransaction.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "ini/DecimalNumber.h"
#include "platform/NewFile.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"

namespace {

// These names must match the headers in the condition files letter for letter, the double r
// included; respelling one here would leave the keys of existing files unfound.
const char* const kParameters = "Current_Measurements_Parameters";
const char* const kDirectories = "Dirrectory_and_File_Templates";

// The keys of the numbers that go into file names, besides the run number.
const char* const kNumberKeys[] = {"Condition_Number", "Slot_1", "Slot_2", "Chip_1_Number",
                                   "Chip_2_Number"};

// The folder the name puts the condition file in, or empty for the current folder.
std::string FolderOf(const std::string& name) {
    const std::size_t last = name.find_last_of(platform::kFolderSeparators);
    if (last == std::string::npos) {
        return std::string();
    }
    // "/x.ini" lies in the root folder, which is there.
    return last == 0 ? name.substr(0, 1) : name.substr(0, last);
}

// The key's number as ReadInteger gives it; for one beyond the int32 range, which that
// gives as the nearest end, also the sign and digits as the file writes them, in beyond.
int32_t ReadNumber(CIniFile& conditionFile, const char* key, int32_t defaultValue,
                   std::string& beyond) {
    const int32_t number = conditionFile.ReadInteger(kParameters, key, defaultValue);
    if (number != std::numeric_limits<int32_t>::max() &&
        number != std::numeric_limits<int32_t>::min()) {
        return number;
    }
    const std::string text = conditionFile.ReadString(kParameters, key, "");
    const decimal_number::Reading reading =
        decimal_number::Read(text, decimal_number::Minus::kRead);
    if (reading.saturated) {
        beyond = text.substr(reading.begin, reading.end - reading.begin);
    }
    return number;
}

}  // namespace

// The store is held by reference, so the caller's object must outlive this one.
ConditionFileTransaction::ConditionFileTransaction(std::string name, CIniFile& conditionFile)
    : name(std::move(name)), conditionFile(conditionFile) {}

ConditionFileTransaction::~ConditionFileTransaction() {
    // This body runs before the members are destroyed, so the store is closed while the lock is
    // still held.
    if (storeFilled) {
        conditionFile.Close();
    }
}

bool ConditionFileTransaction::Take(std::ostream& err) {
    std::string reason;
    // A condition file in a folder that is not there can be neither read nor made: said as
    // such, not as the lock file that cannot be made in it.
    const std::string folder = FolderOf(name);
    if (!folder.empty() && !platform::IsDirectory(folder)) {
        err << "pelorin: the condition file " << name
            << " can be neither read nor made: its folder " << folder
            << (platform::FileExists(folder) ? " is not a folder\n" : " does not exist\n");
        return false;
    }
    // Something that is no file (a device, a FIFO, a directory) is refused before a lock
    // file is made beside it.
    if (!platform::PlainFileOrNone(name, reason)) {
        err << "pelorin: cannot read the condition file " << name << ": " << reason << "\n";
        return false;
    }
    switch (lock.TryLock(name, reason)) {
        case platform::LockOutcome::Locked:
            return true;
        case platform::LockOutcome::Busy:
            err << "pelorin: another run is measuring with the condition file " << name
                << "; start this one again when that run has ended\n";
            return false;
        case platform::LockOutcome::Failed:
            err << "pelorin: cannot lock the condition file " << name << ": " << reason << "\n";
            return false;
    }
    return false;
}

ConditionRead ConditionFileTransaction::Read(InputWarnings& warnings,
                                             const Strictness& environment) {
    storeFilled = true;
    ConditionRead read;
    read.opened = conditionFile.Open(name.c_str()) == 1;
    read.missing = !read.opened && conditionFile.FileMissing();
    // Only a missing file starts a new numbering. One that exists but cannot be read (no
    // right to read it, locked, a folder) holds the numbering of earlier runs: counting from
    // run 1 again would overwrite their result files.
    read.unreadable = !read.opened && !conditionFile.FileMissing();
    read.unreadableReason = conditionFile.LastError();
    if (!read.opened) {
        conditionFile.WriteBool(kParameters, "Calculation_Done", false);
    }
    Bookkeeping& numbers = read.numbers;
    numbers.conditionNumber =
        ReadNumber(conditionFile, "Condition_Number", 0, numbers.conditionText);
    numbers.slot2Number = ReadNumber(conditionFile, "Slot_2", 2, numbers.slot2Text);
    numbers.slot1Number = ReadNumber(conditionFile, "Slot_1", 1, numbers.slot1Text);
    numbers.chip2Number = ReadNumber(conditionFile, "Chip_2_Number", 0, numbers.chip2Text);
    numbers.chip1Number = ReadNumber(conditionFile, "Chip_1_Number", 0, numbers.chip1Text);
    read.lastRun = ReadNumber(conditionFile, "Run_Number", 0, read.lastRunBeyond);
    if (read.lastRun != std::numeric_limits<int32_t>::max()) {
        numbers.runNumber = read.lastRun + 1;
    }
    read.directory = conditionFile.ReadString(kDirectories, "Raw_Del_Directory", "");
    // ReadString gives the default pointer itself when the key is not found.
    static const char* const kNotFound = "";
    for (const char* key : kNumberKeys) {
        const char* text = conditionFile.ReadString(kParameters, key, kNotFound);
        read.numberKeys[key] = KeyText{text != kNotFound, text};
    }
    read.stand = environment;
    ReadStandSection(conditionFile, name, read.stand, read.standProblems);
    if (read.opened) {
        WarnAboutReading(read, warnings);
    }
    return read;
}

void ConditionFileTransaction::WarnAboutReading(const ConditionRead& read,
                                                InputWarnings& warnings) {
    for (const CIniFile::NumberedLine& line : conditionFile.HeadersWithEquals()) {
        warnings.Add(name + " line " + std::to_string(line.number) + ": \"" + line.text +
                     "\" reads as a section header, not as a key (a line holding \"[\" and \"]\" "
                     "before any \";\" is a header); the keys below it are not read");
    }
    for (const char* section : {kParameters, kDirectories, kStandSection}) {
        const std::vector<int> lines = conditionFile.SectionLines(section);
        if (lines.size() > 1) {
            std::string text = name + ": [" + section + "] appears " +
                               std::to_string(lines.size()) + " times (lines";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                text += (i == 0 ? " " : (i + 1 == lines.size() ? " and " : ", ")) +
                        std::to_string(lines[i]);
            }
            warnings.Add(text + "); only the first is read and written");
        }
    }
    // ReadString gives the default pointer itself when the key is not found.
    static const char* const kNotFound = "";
    const char* text = conditionFile.ReadString(kParameters, "Run_Number", kNotFound);
    const std::string number = std::to_string(read.numbers.runNumber);
    if (text == kNotFound) {
        warnings.Add(name + ": there is no Run_Number in [" + kParameters +
                     "]; the numbering starts again at " + number);
        return;
    }
    if (!decimal_number::Read(text, decimal_number::Minus::kRead).HasDigits()) {
        warnings.Add(name + ": Run_Number \"" + text +
                     "\" is no number; the numbering starts again at " + number);
    }
}

bool ConditionFileTransaction::SaveCount(const Bookkeeping& numbers, std::ostream& err) {
    // False goes in here whatever follows, so a run killed between the two saves leaves its number
    // used and its measurement marked as not done.
    return Save(numbers, false, err);
}

bool ConditionFileTransaction::SaveOutcome(const Bookkeeping& numbers, bool measured,
                                           std::ostream& err) {
    return Save(numbers, measured, err);
}

bool ConditionFileTransaction::SaveChips(int32_t chip1, int32_t chip2, std::ostream& err) {
    conditionFile.WriteInteger(kParameters, "Chip_1_Number", chip1);
    conditionFile.WriteInteger(kParameters, "Chip_2_Number", chip2);
    if (conditionFile.FileMissing()) {
        conditionFile.WriteInteger(kParameters, "Run_Number", 0);
    }
    if (!conditionFile.SaveMerged(name.c_str())) {
        err << "pelorin: cannot save the condition file " << name << ": "
            << conditionFile.LastError() << std::endl;
        return false;
    }
    return true;
}

bool ConditionFileTransaction::Save(const Bookkeeping& numbers, bool measured, std::ostream& err) {
    // The number is written at both saves, so SaveOutcome must be given the same numbers as
    // SaveCount, or the count in the file changes.
    conditionFile.WriteInteger(kParameters, "Run_Number", numbers.runNumber);
    conditionFile.WriteBool(kParameters, "Measurement_Done", measured);
    conditionFile.WriteBool(kParameters, "Test_Done", false);
    // The keys are already set in the store at this point; when saving fails they stay set there,
    // though the file has not taken them.
    if (!conditionFile.SaveMerged(name.c_str())) {
        err << "pelorin: cannot save the condition file " << name << ": "
            << conditionFile.LastError() << std::endl;
        return false;
    }
    return true;
}
