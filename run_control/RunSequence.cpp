#include "run_control/RunSequence.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camac/Camac_73a.h"
#include "crate/MeasurementTable.h"
#include "platform/AppendFile.h"
#include "platform/FileLock.h"
#include "platform/NewFile.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"
#include "run_control/Bookkeeping.h"
#include "run_control/Console.h"
#include "run_control/FileTemplate.h"
#include "run_control/MessageKeeper.h"
#include "run_control/ObserverList.h"
#include "run_control/ProgressLine.h"
#include "run_control/ResultFile.h"
#include "run_control/RunRecord.h"

namespace {

const char* const kParameters = "Current_Measurements_Parameters";
const char* const kDirectories = "Dirrectory_and_File_Templates";

// Longest path a result file may have.
constexpr std::size_t kPathLimit = 254;

using stand_crate::CountStorage;
using stand_crate::HistogramStorage;
using stand_crate::MeasurementRow;
using stand_crate::Results;
using stand_crate::Stepped;
using stand_crate::TimeStorage;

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

// The four result files of a run, in the order slot 1, slot 2, additional 1, additional 2.
constexpr int kFileCount = 4;

// Where the run's files go: the directory with its separator (or empty) and the names as
// the run writes them, templates expanded.
struct RunFiles {
    std::string directory;
    const char* directoryFrom = "-dir";  // "-dir" or the condition file's key
    std::string names[kFileCount];
    const char* options[kFileCount] = {};  // the option that gave each name
};

// What each of the four files is called in a message.
const char* const kFileRoles[kFileCount] = {"slot 1 file", "slot 2 file", "additional slot 1 file",
                                            "additional slot 2 file"};

// The eight result containers of one run, two slots by four kinds.
struct RunResults {
    CountStorage count[2];
    TimeStorage mean[2];
    TimeStorage rms[2];
    HistogramStorage histogram[2];

    void HandTo(stand_crate::CCrate& crate) {
        CountStorage* counts[2] = {&count[0], &count[1]};
        TimeStorage* means[2] = {&mean[0], &mean[1]};
        TimeStorage* spreads[2] = {&rms[0], &rms[1]};
        HistogramStorage* histograms[2] = {&histogram[0], &histogram[1]};
        crate.SetCountStorages(counts);
        crate.SetTimeStorages(means);
        crate.SetRmsStorages(spreads);
        crate.SetHistogramStorages(histograms);
    }

    // Calls visit with the container of kind for slot (0 or 1); nothing for kNone.
    template <typename Visit>
    void With(Results kind, int slot, Visit&& visit) const {
        switch (kind) {
            case Results::kCounts:
                visit(count[slot]);
                break;
            case Results::kMeans:
                visit(mean[slot]);
                break;
            case Results::kSpreads:
                visit(rms[slot]);
                break;
            case Results::kHistograms:
                visit(histogram[slot]);
                break;
            case Results::kNone:
                break;
        }
    }
};

// Which container pair goes to file i of RunFiles.
Results ResultsOfFile(const MeasurementRow& row, int file) {
    return file < 2 ? row.slotFiles : row.additionalFiles;
}

// Whether the run writes file i: the measurement has rows for it and it has a name.
bool Writes(const MeasurementRow& row, const RunFiles& files, int file) {
    return ResultsOfFile(row, file) != Results::kNone && !files.names[file].empty();
}

// A path as the system finds the file: "a/./b" and "a/b" are one file, and on Windows
// letter case and the kind of slash make no difference.
std::string SameFileKey(const std::string& path) {
    std::string key;
    for (const char c : path) {
        char k = c;
#if defined(_WIN32)
        if (k == '/') {
            k = '\\';
        }
        if (k >= 'A' && k <= 'Z') {
            k = static_cast<char>(k - 'A' + 'a');
        }
#endif
        key += k;
    }
    const char s = platform::kPathSeparator;
    const std::string here = {s, '.', s};  // a/./b is a/b
    const std::string start = {'.', s};    // ./a is a
    const std::string twice = {s, s};      // a//b is a/b
    for (std::size_t at; (at = key.find(here)) != std::string::npos;) {
        key.erase(at, 2);
    }
    while (key.size() > 2 && key.compare(0, 2, start) == 0) {
        key.erase(0, 2);
    }
    for (std::size_t at; (at = key.find(twice, 1)) != std::string::npos;) {
        key.erase(at, 1);
    }
    return key;
}

// The directory without the separators at its end, as the system looks it up.
std::string DirectoryItself(const std::string& directory) {
    std::string path = directory;
    while (path.size() > 1 && (path.back() == '/' || path.back() == platform::kPathSeparator) &&
           path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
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
    const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) {
        return number;
    }
    std::size_t end = start + (text[start] == '+' || text[start] == '-' ? 1 : 0);
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    errno = 0;
    const long long whole = std::strtoll(text.c_str() + start, nullptr, 10);
    if (errno == ERANGE || whole > std::numeric_limits<int32_t>::max() ||
        whole < std::numeric_limits<int32_t>::min()) {
        beyond = text.substr(start, end - start);
    }
    return number;
}

ConditionRead ReadBookkeeping(const RunOptions& options, CIniFile& conditionFile) {
    ConditionRead read;
    read.opened = conditionFile.Open(options.iniFileName.c_str()) == 1;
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
    read.lastRun = conditionFile.ReadInteger(kParameters, "Run_Number", 0);
    if (read.lastRun != std::numeric_limits<int32_t>::max()) {
        numbers.runNumber = read.lastRun + 1;
    }
    read.directory = conditionFile.ReadString(kDirectories, "Raw_Del_Directory", "");
    return read;
}

// The names depend only on the run's numbers and the templates, so they are built before
// the scan, where a name that does not fit can still refuse the run.
RunFiles NameFiles(const RunOptions& options, const ConditionRead& read) {
    RunFiles files;
    // A directory given on the command line wins over the condition file's.
    files.directory = options.directoryGiven ? options.directory : read.directory;
    files.directoryFrom = options.directoryGiven ? "-dir" : "Raw_Del_Directory";
    if (!files.directory.empty()) {
        files.directory += platform::kPathSeparator;
    }
    files.names[0] = options.slot1Name;
    files.names[1] = options.slot2Name;
    files.names[2] = options.add1Name;
    files.names[3] = options.add2Name;
    if (options.filesTemplate != nullptr) {
        ExpandTemplate(options.filesTemplate, read.numbers, files.names[0], files.names[1]);
    }
    if (options.filesAddTemplate != nullptr) {
        ExpandTemplate(options.filesAddTemplate, read.numbers, files.names[2], files.names[3]);
    }
    const bool slotTemplate = options.filesTemplate != nullptr;
    const bool addTemplate = options.filesAddTemplate != nullptr;
    files.options[0] = slotTemplate ? "-files" : "-slot1";
    files.options[1] = slotTemplate ? "-files" : "-slot2";
    files.options[2] = addTemplate ? "-files_add" : "-add1";
    files.options[3] = addTemplate ? "-files_add" : "-add2";
    return files;
}

// Checks that the built names fit their fields and that every path to be written fits.
bool NamesFit(const MeasurementRow& row, const RunFiles& files, std::ostream& err) {
    bool fit = true;
    for (int i = 0; i < kFileCount; ++i) {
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
        const std::string path = files.directory + files.names[i];
        if (path.size() > kPathLimit) {
            err << "pelorin: the path \"" << path << "\" has " << path.size()
                << " characters; at most " << kPathLimit << " fit\n";
            fit = false;
        }
    }
    return fit;
}

// The result directory must exist when the run writes into it, and no two files of the run
// may be one file: the second would overwrite the first.
bool FilesApart(const MeasurementRow& row, const RunFiles& files, std::ostream& err) {
    bool apart = true;
    bool writesAny = false;
    for (int i = 0; i < kFileCount; ++i) {
        if (!Writes(row, files, i)) {
            continue;
        }
        writesAny = true;
        for (int j = 0; j < i; ++j) {
            if (Writes(row, files, j) && SameFileKey(files.directory + files.names[i]) ==
                                             SameFileKey(files.directory + files.names[j])) {
                err << "pelorin: the " << kFileRoles[j] << " (" << files.options[j] << ") and the "
                    << kFileRoles[i] << " (" << files.options[i] << ") are both "
                    << files.directory + files.names[i]
                    << "; each result file of a run needs a name of its own\n";
                apart = false;
            }
        }
    }
    if (writesAny && !files.directory.empty() &&
        !platform::IsDirectory(DirectoryItself(files.directory))) {
        err << "pelorin: " << files.directoryFrom << ": the result directory \""
            << DirectoryItself(files.directory) << "\" does not exist\n";
        apart = false;
    }
    return apart;
}

// A scan whose step never reaches the end of its range.
bool StepReaches(const char* option, int32_t first, int32_t last, int32_t step, std::ostream& err) {
    if (step > 0 || first > last) {
        return true;
    }
    err << "pelorin: " << option << ": a step of " << step << " never gets from " << first << " to "
        << last << "; the scan needs a step of at least 1\n";
    return false;
}

// Everything that would make the run fail is checked before the first line is printed and
// before the crate is touched: a refused run measures nothing and counts nothing. row is
// null when the measurement is not in the table. True when the run may go on.
bool CheckRun(const RunOptions& options, const MeasurementRow* row, const ConditionRead& read,
              const RunFiles& files, std::ostream& err) {
    bool accepted = true;
    const char* iniName = options.iniFileName.c_str();
    if (read.unreadable) {
        err << "pelorin: cannot read the condition file " << iniName << ": "
            << (read.unreadableReason.empty() ? "it cannot be read" : read.unreadableReason)
            << "\n";
        accepted = false;
    }
    if (read.lastRun == std::numeric_limits<int32_t>::max()) {
        err << "pelorin: " << iniName << ": Run_Number " << read.lastRun
            << " cannot be counted further\n";
        accepted = false;
    }
    // A number that goes into a file name and does not fit there is never cut.
    if (options.filesTemplate != nullptr) {
        accepted &= TemplateNumbersFit("-files", options.filesTemplate, read.numbers, err);
    }
    if (options.filesAddTemplate != nullptr) {
        accepted &= TemplateNumbersFit("-files_add", options.filesAddTemplate, read.numbers, err);
    }
    if (row == nullptr) {
        err << "pelorin: there is no measurement " << options.measurement << "\n";
        accepted = false;
    } else {
        const RunParameters& p = options.parameters;
        if (row->stepped == Stepped::kCode) {
            accepted &= StepReaches("-codes", p.codeMin, p.codeMax, p.codeStep, err);
        } else if (row->stepped == Stepped::kThreshold) {
            accepted &=
                StepReaches("-thresholds", p.thresholdMin, p.thresholdMax, p.thresholdStep, err);
        }
        accepted &= NamesFit(*row, files, err);
        accepted &= FilesApart(*row, files, err);
    }
    if (!camac_controller::CamacConnected()) {
        err << "pelorin: no measurement without the CAMAC controller: "
            << camac_controller::CamacConnectionProblem() << "\n";
        accepted = false;
    }
    return accepted;
}

// Takes the condition file for this run alone: an exclusive lock, held until the run ends,
// from before the file is read to after its last save (and the run record's line), so that
// no second run reads the same run number meanwhile. False, with the reason on err, when
// another run holds it or it cannot be taken; the run is then refused.
bool TakeConditionFile(const std::string& name, platform::FileLock& lock, std::ostream& err) {
    std::string reason;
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

// A run whose measurement writes result files but that names none of them keeps nothing of
// what it measures: the operator is told before the scan starts.
void WarnWhenNothingIsKept(const MeasurementRow& row, const RunFiles& files, std::ostream& err) {
    bool writes = false;
    bool named = false;
    for (int i = 0; i < kFileCount; ++i) {
        if (ResultsOfFile(row, i) != Results::kNone) {
            writes = true;
            named = named || !files.names[i].empty();
        }
    }
    if (writes && !named) {
        err << "pelorin: warning: the run names no result file (-slot1, -slot2, -files";
        if (row.additionalFiles != Results::kNone) {
            err << ", -add1, -add2, -files_add";
        }
        err << "): what it measures is not kept\n";
    }
}

void PrintSummary(const RunOptions& options, const ConditionRead& read, std::ostream& out) {
    const Bookkeeping& numbers = read.numbers;
    const RunParameters& p = options.parameters;
    out << "Configurational IniFile \"" << options.iniFileName
        << (read.opened ? "\" was OPENED\n\n" : "\" was CREATED!!!\n\n");
    out << "Cond = " << numbers.conditionNumber << ", Run = " << numbers.runNumber
        << ", Slot 1 = " << numbers.slot1Number << ", Slot 2 = " << numbers.slot2Number
        << ", Chip 1 = " << numbers.chip1Number << ", Chip 2 = " << numbers.chip2Number << "\n\n";
    out << "Min = " << p.codeMin << ", Max = " << p.codeMax << ", Step = " << p.codeStep
        << ", Pulses = " << p.pulses << "\n";
    out << "TDC = " << p.tdcStation << ", LE32 = " << p.generatorStation
        << ", Threshold = " << p.thresholdCode << ", Station = " << p.thresholdStation << "\n\n";
    // A scan can take hours: the summary is on the console, or in the log, before it starts.
    out << std::flush;
}

// The run's result files as they grow: each is created as a partial file before the first
// pulse, gets the rows of every point as it is stored, and replaces its final file at the end.
class RunOutputs : public stand_crate::ScanObserver {
  public:
    RunOutputs(const MeasurementRow& row, const RunResults& results, const RunFiles& files,
               std::ostream& err)
        : err(err) {
        for (int i = 0; i < kFileCount; ++i) {
            if (!Writes(row, files, i)) {
                continue;
            }
            const std::string path = files.directory + files.names[i];
            results.With(ResultsOfFile(row, i), i % 2, [&](const auto& storage) {
                outputs.push_back(std::make_unique<ResultFile>(path, storage));
            });
        }
    }

    // Creates every partial file; when one cannot be created, names it, removes those
    // created and returns false.
    bool Create(int32_t run) {
        for (const auto& output : outputs) {
            std::string reason;
            if (!output->Create(run, reason)) {
                err << "pelorin: cannot create the result file " << output->PartialPath()
                    << " (for " << output->Path() << "): " << reason << "\n";
                Discard();
                return false;
            }
        }
        return true;
    }

    void Discard() {
        for (const auto& output : outputs) {
            output->Discard();
        }
    }

    // Puts every file in its place; false when one could not be written. Each file that
    // has rows goes into written, with the bytes it holds now.
    bool Finish(std::vector<RecordedFile>& written) {
        bool saved = true;
        for (const auto& output : outputs) {
            std::string reason;
            const bool wrote = output->Finish(reason);
            if (!wrote) {
                err << "pelorin: cannot write " << output->Path() << ": " << reason;
                if (platform::FileExists(output->PartialPath())) {
                    err << "; its rows are in " << output->PartialPath();
                }
                err << std::endl;
                saved = false;
            }
            if (output->Rows() == 0) {
                continue;
            }
            RecordedFile file;
            file.path = output->Path();
            file.rows = static_cast<int64_t>(output->Rows());
            file.written = wrote;
            if (!wrote && platform::FileExists(output->PartialPath())) {
                file.partialPath = output->PartialPath();
            }
            std::error_code error;
            const auto bytes = std::filesystem::file_size(file.path, error);
            file.bytes = wrote && !error ? static_cast<int64_t>(bytes) : 0;
            written.push_back(file);
        }
        return saved;
    }

    void ScanStarted(int32_t, int32_t) override {}
    void PulsesFired(int32_t) override {}
    // The progress line on the error stream, removed before a message is written there.
    void SetProgressLine(ProgressLine* line) { progressLine = line; }

    void PointStored(int32_t, int32_t) override {
        for (const auto& output : outputs) {
            std::string reason;
            if (!output->AppendNew(reason)) {
                if (progressLine != nullptr) {
                    progressLine->Clear();
                }
                err << "pelorin: cannot write " << output->PartialPath() << ": " << reason
                    << "; the rows are kept and written again at the end of the run" << std::endl;
            }
        }
    }

  private:
    std::ostream& err;
    std::vector<std::unique_ptr<ResultFile>> outputs;
    ProgressLine* progressLine = nullptr;
};

// What the run sequence itself keeps of the scan: how far it got, and whether the stand
// answered as it should (said on the error stream as soon as it is found).
class ScanTally : public stand_crate::ScanObserver {
  public:
    explicit ScanTally(std::ostream& err) : err(err) {}

    void ScanStarted(int32_t scanPoints, int32_t) override { points = scanPoints; }
    void PointStored(int32_t done, int32_t) override { pointsDone = done; }
    void PulsesFired(int32_t) override {}
    void NotAnswering(const char* module, int32_t station, const char* what) override {
        silent = true;
        if (progressLine != nullptr) {
            progressLine->Clear();
        }
        err << "pelorin: the " << module << " at station " << station << ": " << what
            << "; the scan goes on" << std::endl;
    }

    int32_t points = 0;  // 0: not known (a scan that does not end by itself)
    int32_t pointsDone = 0;
    bool silent = false;
    // The progress line on the error stream, removed before a message is written there.
    ProgressLine* progressLine = nullptr;

  private:
    std::ostream& err;
};

// Configures the crate, hands it the containers and the observer and runs the scan. The
// stop request was cleared when the run was accepted, so a stop asked for since then ends
// the scan at its first check point.
void Measure(stand_crate::CCrate& crate, const RunOptions& options, const MeasurementRow& row,
             RunResults& results, stand_crate::ScanObserver& observer) {
    crate.SetParameters(options.parameters);
    crate.SetMeasurement(row.number);
    results.HandTo(crate);
    crate.SetObserver(&observer);
    crate.measurements[row.number]();
    crate.SetObserver(nullptr);
}

void PrintFilesSaved(const RunFiles& files, std::ostream& out) {
    out << "Files Saved : " << files.names[0] << " , " << files.names[1] << std::endl;
    out << "              " << files.names[2] << " , " << files.names[3] << std::endl;
}

// Writes the run's number and flags back and saves the condition file; false when it
// could not be saved.
// measured: the scan ran to its end (Measurement_Done).
bool SaveBookkeeping(const RunOptions& options, const Bookkeeping& numbers, bool measured,
                     CIniFile& conditionFile, std::ostream& err) {
    conditionFile.WriteInteger(kParameters, "Run_Number", numbers.runNumber);
    conditionFile.WriteBool(kParameters, "Measurement_Done", measured);
    conditionFile.WriteBool(kParameters, "Test_Done", false);
    if (!conditionFile.SaveMerged(options.iniFileName.c_str())) {
        err << "pelorin: cannot save the condition file " << options.iniFileName << ": "
            << conditionFile.LastError() << std::endl;
        return false;
    }
    return true;
}

#if defined(PELORIN_WITH_RECORD)
// The exit status of a run that got past the refusals, in words.
std::string StatusReason(int status) {
    switch (status) {
        case kRunCompleted:
            return "completed";
        case kRunNotSaved:
            return "a result file, the condition file or standard output could not be written";
        case kRunStandSilent:
            return "the stand did not answer as it should";
        case kRunStopped:
            return "stopped by the operator";
        default:
            return "exit status " + std::to_string(status);
    }
}
#endif

// What the run record knows once the scan has ended: the settings as the crate took them,
// the numbers, the points.
void RecordScan(const RunOptions& options, const MeasurementRow& row, const ConditionRead& read,
                stand_crate::CCrate& crate, const ScanTally& count, RunRecord& record) {
    record.version = PELORIN_VERSION;
    std::error_code error;
    record.workingDirectory = std::filesystem::current_path(error).string();
    record.commandLine = options.commandLine;
    record.conditionFile = options.iniFileName;
    TakeCrateSettings(crate, record);
    record.measurementName = row.name;
    record.numbers = read.numbers;
    record.stopped = crate.StopRequest().load();
    record.points = count.points;
    record.pointsDone = count.pointsDone;
}

// Appends the run's line to the run record beside the condition file, while the run still
// holds the condition file. Returns the run's exit status: a record that cannot be appended
// is a file that could not be written.
int KeepRecord(RunRecord& record, int status, const std::string& iniFileName,
               const MessageKeeper& said, std::ostream& err) {
#if defined(PELORIN_WITH_RECORD)
    record.status = status;
    record.reason = StatusReason(status);
    record.messages = said.Lines();
    record.endTime = UtcTimestamp(std::chrono::system_clock::now());
    const std::string path = RunRecordPath(iniFileName);
    std::string reason;
    if (!platform::AppendToFile(path, RecordLine(record), reason)) {
        err << "pelorin: cannot append the run record to " << path << ": " << reason << std::endl;
        return kRunNotSaved;
    }
    return status;
#else
    // Where runs have been recorded, the gap this run leaves is said.
    (void)record;
    (void)said;
    const std::string path = RunRecordPath(iniFileName);
    if (platform::FileExists(path)) {
        err << "pelorin: warning: this build keeps no run record (built without "
               "nlohmann-json3-dev): "
            << path << " gets no line for this run" << std::endl;
    }
    return status;
#endif
}

}  // namespace

int RunMeasurement(const RunOptions& options, CIniFile& conditionFile, stand_crate::CCrate& crate,
                   std::ostream& out, std::ostream& errStream, std::ostream* progress) {
    RunRecord record;
    record.startTime = UtcTimestamp(std::chrono::system_clock::now());
    // Every message goes to the caller's error stream at once and, for the run record, is
    // kept: by the keeper the caller's stream already writes through (the entry point's,
    // which kept the notices about the arguments too), or else by one of the run's own.
    auto* callerKeeper = dynamic_cast<MessageKeeper*>(errStream.rdbuf());
    MessageKeeper ownKeeper(errStream.rdbuf());
    MessageKeeper& said = callerKeeper != nullptr ? *callerKeeper : ownKeeper;
    std::ostream err(&said);

    // Held until the run returns: the reading, both saves and the run record's line.
    platform::FileLock lock;
    if (!TakeConditionFile(options.iniFileName, lock, err)) {
        err << std::flush;
        return kRunRefused;
    }
    const ConditionRead read = ReadBookkeeping(options, conditionFile);
    const RunFiles files = NameFiles(options, read);
    const MeasurementRow* row = stand_crate::MeasurementNumber(options.measurement);
    if (!CheckRun(options, row, read, files, err)) {
        err << std::flush;
        conditionFile.Close();
        return kRunRefused;
    }
    // From here on a stop request ends the run at the scan's next check point.
    crate.SetStop(false);

    auto results = std::make_unique<RunResults>();
    RunOutputs outputs(*row, *results, files, err);
    if (!outputs.Create(read.numbers.runNumber)) {
        err << std::flush;
        conditionFile.Close();
        return kRunRefused;
    }
    // The run is counted before it measures: a run that is killed has used its number.
    if (!SaveBookkeeping(options, read.numbers, false, conditionFile, err)) {
        err << "pelorin: the run is not counted and measures nothing" << std::endl;
        outputs.Discard();
        conditionFile.Close();
        return kRunRefused;
    }
    WarnWhenNothingIsKept(*row, files, err);
    PrintSummary(options, read, out);
    bool printed = OutputReached(out, err);

    // Whatever follows the scan's points (the files as they grow, the progress line, the
    // record) is added to this list before the scan starts.
    ObserverList observers;
    ScanTally tally(err);
    observers.Add(&outputs);
    observers.Add(&tally);
    std::optional<ProgressLine> progressLine;
    if (progress != nullptr) {
        progressLine.emplace(*progress, row->name);
        observers.Add(&*progressLine);
        outputs.SetProgressLine(&*progressLine);
        tally.progressLine = &*progressLine;
    }
    Measure(crate, options, *row, *results, observers);
    RecordScan(options, *row, read, crate, tally, record);
    // Off the screen before anything else is written there.
    if (progressLine) {
        progressLine->Clear();
    }
    const bool stopped = crate.StopRequest().load();

    std::vector<RecordedFile> written;
    bool saved = outputs.Finish(written);
    record.files = written;
    if (stopped) {
        err << "pelorin: the run was stopped after " << tally.pointsDone;
        if (tally.points > 0) {
            err << " of " << tally.points;
        }
        err << (tally.points == 1 ? " point" : " points") << std::endl;
    }
    PrintFilesSaved(files, out);
    printed = OutputReached(out, err) && printed;
    results.reset();

    saved = SaveBookkeeping(options, read.numbers, !stopped, conditionFile, err) && saved;
    int status = kRunCompleted;
    if (!saved || !printed) {
        status = kRunNotSaved;
    } else if (stopped) {
        status = kRunStopped;
    } else if (tally.silent) {
        status = kRunStandSilent;
    }
    status = KeepRecord(record, status, options.iniFileName, said, err);
    conditionFile.Close();
    return status;
}
