/*
 * Refusals and warnings are worked out here from the options, the numbers read from the condition
 * file and the built file names. CheckConditionFileRoles and CheckRun write their faults to the
 * error stream and answer with a bool, while the three Warn functions only add lines to the
 * warnings and cannot stop a run. Both checks share one write guard: the first enters the
 * condition file among the guard's kept files, and the second passes that same collection on when
 * it looks at the result files. So the guard given to CheckRun must be the one
 * CheckConditionFileRoles has already filled.
 */
#include "run_control/RunChecks.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "camac/Camac_73a.h"
#include "platform/NewFile.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"
#include "run_control/EarlierResults.h"
#include "run_control/FileRoles.h"
#include "run_control/FileTemplate.h"
#include "run_control/RunRecord.h"

namespace {

// Longest path a result file may have.
constexpr std::size_t kPathLimit = 254;

using stand_crate::MeasurementRow;
using stand_crate::Results;
using stand_crate::Stepped;

// The directory without the separators at its end, as the system looks it up.
std::string DirectoryItself(const std::string& directory) {
    std::string path = directory;
    // A root keeps its separator, because without it the path would mean something else: "/" stops
    // at the size test, and "C:/" stops because the character before the separator is a colon.
    // "data//" loses both separators and becomes "data".
    while (path.size() > 1 && (path.back() == '/' || path.back() == platform::kPathSeparator) &&
           path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
}
// Checks that the built names fit their fields and that every path to be written fits.
bool NamesFit(const MeasurementRow& row, const RunFiles& files, std::ostream& err) {
    // A misfit only clears this flag and the loops go on, so one refused run names every name and
    // path that is too long.
    bool fit = true;
    for (int i = 0; i < kFileCount; ++i) {
        // Names are measured here even for files this measurement does not write; the path loop
        // below skips those. An empty name has length 0 and passes.
        const std::string& name = files.names[i];
        if (name.size() > kNameLimit) {
            err << "pelorin: " << files.options[i] << ": the file name \"" << name << "\" has "
                << name.size() << " characters; at most " << kNameLimit << " fit\n";
            fit = false;
        }
    }
    for (int i = 0; i < kFileCount; ++i) {
        if (ResultsOfFile(row, i) == Results::kNone || files.names[i].empty()) {
            continue;
        }
        // The directory already ends in its separator or is empty, so plain joining gives the
        // path. A directory of 200 characters with a name of 54 just fits; a name of 55 makes 255
        // and is refused.
        const std::string path = files.directory + files.names[i];
        if (path.size() > kPathLimit) {
            err << "pelorin: the path \"" << path << "\" has " << path.size()
                << " characters; at most " << kPathLimit << " fit\n";
            fit = false;
        }
    }
    return fit;
}

// The result directory must exist when the run writes into it, each result file must be a
// file of its own, and none may hold what an earlier run of the numbering wrote.
bool FilesApart(const RunOptions& options, const MeasurementRow& row, const RunFiles& files,
                int32_t run, guard::WriteGuard& guard, std::ostream& err) {
    // Only files the run will really write are planned, each with its role and the option that
    // named it, so that a message can point to what the operator typed.
    std::vector<PlannedFile> planned;
    for (int i = 0; i < kFileCount; ++i) {
        if (Writes(row, files, i)) {
            planned.push_back({files.directory + files.names[i], kFileRoles[i], files.options[i]});
        }
    }
    bool apart = FilesHaveOneRoleEach(planned, guard, options.iniFileName, err);
    // The directory matters only when something will be written into it. An empty one is not
    // looked up, since the paths are then the bare names.
    if (!planned.empty() && !files.directory.empty() &&
        !platform::IsDirectory(DirectoryItself(files.directory))) {
        const std::string directory = DirectoryItself(files.directory);
        err << "pelorin: " << files.directoryFrom << ": the result directory \"" << directory
            << (platform::FileExists(directory) ? "\" is not a directory\n"
                                                : "\" does not exist\n");
        apart = false;
    }
    // Earlier results are looked at only once the roles and the directory have passed; after a
    // fault there, this check is skipped and its messages do not appear.
    return apart && EarlierResultsStay(planned, options.iniFileName, run, guard.Kept(), err);
}

// A whole number as the condition file writes one: an optional sign, then digits only.
bool WholeNumber(const std::string& text) {
    // The condition groups as "empty or no sign", giving 0, else 1 to step over the sign. Both ""
    // and a lone "+" then stand at their end and are refused below, while "-12" passes and "12b"
    // fails at the "b".
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}

// A scan whose step never reaches the end of its range.
bool StepReaches(const char* option, int32_t first, int32_t last, int32_t step, std::ostream& err) {
    // An empty scan, first above last, passes whatever its step, as it has no point to step from.
    // From 5 to 5 with step 0 is still refused: the scan would stay on 5.
    if (step > 0 || first > last) {
        return true;
    }
    err << "pelorin: " << option << ": a step of " << step << " never gets from " << first << " to "
        << last << "; the scan needs a step of at least 1\n";
    return false;
}

}  // namespace

bool CheckConditionFileRoles(const std::string& conditionFile, guard::WriteGuard& guard,
                             std::ostream& err) {
    std::string reason;
    // Something that is no file (a device, a FIFO, a directory) cannot be read as one.
    if (!platform::PlainFileOrNone(conditionFile, reason)) {
        err << "pelorin: cannot read the condition file " << conditionFile << ": " << reason
            << "\n";
        return false;
    }
    // This comes after the plain-file test, so a device or directory is never entered, and before
    // either question to the guard below.
    guard.Kept().AddConditionFile(conditionFile);
    guard::Write condition;
    condition.writer = guard::Writer::kConditionFile;
    condition.path = conditionFile;
    condition.role = "the condition file (-ini)";
    std::string message;
    if (!guard.Allows(condition, message)) {
        err << "pelorin: " << message << "\n";
        return false;
    }
    // When no run record is kept there is no second file to ask about, and the condition file's
    // own approval decides.
    if (!RunRecordKept()) {
        return true;
    }
    guard::Write record;
    record.writer = guard::Writer::kRunRecord;
    record.path = RunRecordPath(conditionFile);
    record.role = "the run record of " + conditionFile;
    if (!guard.Allows(record, message)) {
        err << "pelorin: " << message << "\n";
        return false;
    }
    return true;
}

bool CheckRun(const RunOptions& options, const MeasurementRow* row, const ConditionRead& read,
              const RunFiles& files, guard::WriteGuard& guard, std::ostream& err) {
    // Faults are gathered, not returned at once. The "&=" on bool still calls its right side when
    // accepted is already false, so later checks run and report too.
    bool accepted = true;
    const char* iniName = options.iniFileName.c_str();
    if (read.unreadable) {
        err << "pelorin: cannot read the condition file " << iniName << ": "
            << (read.unreadableReason.empty() ? "it cannot be read" : read.unreadableReason)
            << "\n";
        accepted = false;
    }
    // One comparison catches two cases: a file holding exactly 2147483647, and one holding
    // 3000000000, which was read as that same maximum. In the second case lastRunBeyond has the
    // text as written, and the message adds the largest number allowed.
    if (read.lastRun == std::numeric_limits<int32_t>::max()) {
        // Named as the file has it: a number beyond the range reads as its end.
        err << "pelorin: " << iniName << ": Run_Number "
            << (read.lastRunBeyond.empty() ? std::to_string(read.lastRun) : read.lastRunBeyond)
            << " cannot be counted further";
        if (!read.lastRunBeyond.empty()) {
            err << " (the largest run number is " << read.lastRun << ")";
        }
        err << "\n";
        accepted = false;
    }
    // A number that goes into a file name and does not fit there is never cut.
    if (options.filesTemplate != nullptr) {
        // A null template means that the option gave none, so there are no numbers to fit.
        accepted &= TemplateNumbersFit("-files", options.filesTemplate, read.numbers, err);
    }
    if (options.filesAddTemplate != nullptr) {
        accepted &= TemplateNumbersFit("-files_add", options.filesAddTemplate, read.numbers, err);
    }
    // Without a row there is no telling what is scanned or written, so the step, name and file
    // checks are left out; the controller is still asked about below.
    if (row == nullptr) {
        err << "pelorin: there is no measurement " << options.measurement << "\n";
        accepted = false;
    } else {
        const RunParameters& p = options.parameters;
        // Only the range the measurement steps through is checked. A zero step for "-thresholds"
        // does not refuse a run that scans codes.
        if (row->stepped == Stepped::kCode) {
            accepted &= StepReaches("-codes", p.codeMin, p.codeMax, p.codeStep, err);
        } else if (row->stepped == Stepped::kThreshold) {
            accepted &=
                StepReaches("-thresholds", p.thresholdMin, p.thresholdMax, p.thresholdStep, err);
        }
        accepted &= NamesFit(*row, files, err);
        accepted &= FilesApart(options, *row, files, read.numbers.runNumber, guard, err);
    }
    if (!camac_controller::CamacConnected()) {
        err << "pelorin: no measurement without the CAMAC controller: "
            << camac_controller::CamacConnectionProblem() << "\n";
        accepted = false;
    }
    return accepted;
}

void WarnWhenNothingIsKept(const MeasurementRow& row, const RunFiles& files,
                           InputWarnings& warnings) {
    bool writes = false;
    bool named = false;
    for (int i = 0; i < kFileCount; ++i) {
        if (ResultsOfFile(row, i) != Results::kNone) {
            writes = true;
            // A name counts only for a file this measurement has results for. Naming just a file
            // it does not write leaves named false, and the warning is still given.
            named = named || !files.names[i].empty();
        }
    }
    if (writes && !named) {
        warnings.Add(std::string("the run names no result file (-slot1, -slot2, -files") +
                     (row.additionalFiles != Results::kNone ? ", -add1, -add2, -files_add" : "") +
                     "): what it measures is not kept");
    }
}

void WarnWhenTheConditionFileIsNew(const RunOptions& options, const ConditionRead& read,
                                   InputWarnings& warnings) {
    if (!options.iniFileGiven || !read.missing) {
        return;
    }
    // With the error code passed in, a failure to form the absolute path does not throw; the
    // warning then leaves out the " at ..." part.
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(options.iniFileName, error);
    warnings.Add("-ini: there is no condition file " + options.iniFileName + "; a new one is made" +
                 (error ? std::string() : " at " + where.string()) +
                 " and its numbering starts at " + std::to_string(read.numbers.runNumber));
}

void WarnAboutTemplateNumbers(const RunOptions& options, const ConditionRead& read,
                              const RunFiles& files, InputWarnings& warnings) {
    const struct {
        const char* option;
        const char* pattern;
        int firstFile;  // the slot-1 name's index in files.names
    } templates[] = {{"-files", options.filesTemplate, 0},
                     {"-files_add", options.filesAddTemplate, 2}};
    const std::string& ini = options.iniFileName;
    for (const auto& each : templates) {
        if (each.pattern == nullptr) {
            continue;
        }
        for (const TemplateNumber& number : TemplateNumbers(each.pattern, read.numbers)) {
            const auto found = read.numberKeys.find(number.key);
            // A key that is not in the map becomes a default KeyText, so it is treated like one
            // recorded as not found.
            const KeyText key = found != read.numberKeys.end() ? found->second : KeyText{};
            std::string said;
            if (!key.found) {
                // A default silences only a missing key. A key that is present but empty or
                // malformed is reported even when the number has a default.
                if (number.hasDefault) {
                    continue;
                }
                said = ini + " has no " + number.key + ": the " + number.what + " is read as " +
                       std::to_string(number.value);
            } else if (!WholeNumber(key.text)) {
                said = ini + ": " + number.key +
                       (key.text.empty() ? std::string(" is empty")
                                         : " \"" + key.text + "\" is no whole number") +
                       ": the " + number.what + " is read as " + std::to_string(number.value);
            } else {
                continue;
            }
            // Slot 1 is the second file of the pair, any other value the first. For "-files_add",
            // whose pair starts at 2, slot 1 gives index 3.
            const int first = each.firstFile + (number.slot == 1 ? 1 : 0);
            said += std::string(", and ") + each.option + " names the " + kFileRoles[first] + " " +
                    files.names[first];
            // Slot -1 marks a number that goes into both names of the pair, so first is the pair's
            // first file here and first + 1 stays within the four names.
            if (number.slot == -1) {
                said +=
                    std::string(" and the ") + kFileRoles[first + 1] + " " + files.names[first + 1];
            }
            warnings.Add(said);
        }
    }
}
