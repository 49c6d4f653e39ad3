#include "run_control/RunSequence.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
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
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "run_control/Bookkeeping.h"
#include "run_control/FileTemplate.h"
#include "run_control/MessageKeeper.h"
#include "run_control/ObserverList.h"
#include "run_control/ProgressLine.h"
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
    std::string names[kFileCount];
    const char* options[kFileCount] = {};  // the option that gave each name
};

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

ConditionRead ReadBookkeeping(const RunOptions& options, CIniFile& conditionFile) {
    ConditionRead read;
    read.opened = conditionFile.Open(options.iniFileName.c_str()) == 1;
    // Only a missing file starts a new numbering. One that exists but cannot be read (no
    // right to read it, locked, a folder) holds the numbering of earlier runs: counting from
    // run 1 again would overwrite their result files.
    read.unreadable = !read.opened && platform::FileExists(options.iniFileName);
    read.unreadableReason = conditionFile.LastError();
    if (!read.opened) {
        conditionFile.WriteBool(kParameters, "Calculation_Done", false);
    }
    Bookkeeping& numbers = read.numbers;
    numbers.conditionNumber = conditionFile.ReadInteger(kParameters, "Condition_Number", 0);
    numbers.slot2Number = conditionFile.ReadInteger(kParameters, "Slot_2", 2);
    numbers.slot1Number = conditionFile.ReadInteger(kParameters, "Slot_1", 1);
    numbers.chip2Number = conditionFile.ReadInteger(kParameters, "Chip_2_Number", 0);
    numbers.chip1Number = conditionFile.ReadInteger(kParameters, "Chip_1_Number", 0);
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
    }
    if (!camac_controller::CamacConnected()) {
        err << "pelorin: no measurement without the CAMAC controller: "
            << camac_controller::CamacConnectionProblem() << "\n";
        accepted = false;
    }
    return accepted;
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

// Configures the crate, hands it the containers and the observer and runs the scan.
void Measure(stand_crate::CCrate& crate, const RunOptions& options, const MeasurementRow& row,
             RunResults& results, stand_crate::ScanObserver& observer) {
    crate.SetParameters(options.parameters);
    crate.SetMeasurement(row.number);
    results.HandTo(crate);
    crate.SetObserver(&observer);
    crate.SetStop(false);
    crate.measurements[row.number]();
    crate.SetObserver(nullptr);
}

// Writes one container to directory + name. An empty name or a container without rows
// writes nothing and is no failure; a file that was to be written and was not is reported.
template <typename K, typename V>
bool WriteResult(const storage_block::Storage<K, V>& storage, const std::string& path,
                 std::ostream& err) {
    if (storage.rows.empty()) {
        return true;
    }
    errno = 0;
    if (storage.Write(path.c_str())) {
        return true;
    }
    const int reason = errno;
    err << "pelorin: cannot write " << path << ": "
        << (reason != 0 ? std::strerror(reason) : "the file was not written completely")
        << std::endl;
    return false;
}

// Writes the containers of the measurement to their files; false when one that was to be
// written was not. Every file that was to be written goes into written, with its rows and
// the bytes it holds now.
bool WriteResults(const MeasurementRow& row, const RunResults& results, const RunFiles& files,
                  std::vector<RecordedFile>& written, std::ostream& err) {
    bool saved = true;
    for (int i = 0; i < kFileCount; ++i) {
        if (files.names[i].empty()) {
            continue;
        }
        const std::string path = files.directory + files.names[i];
        results.With(ResultsOfFile(row, i), i % 2, [&](const auto& storage) {
            const bool wrote = WriteResult(storage, path, err);
            saved = wrote && saved;
            if (!storage.rows.empty()) {
                RecordedFile file;
                file.path = path;
                file.rows = static_cast<int64_t>(storage.rows.size());
                file.written = wrote;
                std::error_code error;
                const auto bytes = std::filesystem::file_size(path, error);
                file.bytes = wrote && !error ? static_cast<int64_t>(bytes) : 0;
                written.push_back(file);
            }
        });
    }
    return saved;
}

void PrintFilesSaved(const RunFiles& files, std::ostream& out) {
    out << "Files Saved : " << files.names[0] << " , " << files.names[1] << std::endl;
    out << "              " << files.names[2] << " , " << files.names[3] << std::endl;
}

// Writes the run's number and flags back and saves the condition file; false when it
// could not be saved.
bool SaveBookkeeping(const RunOptions& options, const Bookkeeping& numbers, CIniFile& conditionFile,
                     std::ostream& err) {
    conditionFile.WriteInteger(kParameters, "Run_Number", numbers.runNumber);
    conditionFile.WriteBool(kParameters, "Measurement_Done", true);
    conditionFile.WriteBool(kParameters, "Test_Done", false);
    if (!conditionFile.Save(options.iniFileName.c_str())) {
        err << "pelorin: cannot save the condition file " << options.iniFileName << ": "
            << conditionFile.LastError() << std::endl;
        return false;
    }
    return true;
}

// Counts the scan's points for the run record.
class PointCount : public stand_crate::ScanObserver {
  public:
    void ScanStarted(int32_t all, int32_t /*pulsesPerPoint*/) override { points = all; }
    void PointStored(int32_t done, int32_t /*code*/) override { pointsDone = done; }
    void PulsesFired(int32_t /*pulsesDone*/) override {}

    int32_t points = 0;
    int32_t pointsDone = 0;
};

std::string StatusReason(int status) {
    switch (status) {
        case kRunCompleted:
            return "completed";
        case kRunNotSaved:
            return "a result file or the condition file could not be written";
        default:
            return "exit status " + std::to_string(status);
    }
}

// What the run record knows once the scan has ended: the settings as the crate took them,
// the numbers, the points.
void RecordScan(const RunOptions& options, const MeasurementRow& row, const ConditionRead& read,
                stand_crate::CCrate& crate, const PointCount& count, RunRecord& record) {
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
    (void)record;
    (void)iniFileName;
    (void)said;
    err << "pelorin: warning: this build keeps no run record (built without nlohmann-json3-dev)"
        << std::endl;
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

    const ConditionRead read = ReadBookkeeping(options, conditionFile);
    const RunFiles files = NameFiles(options, read);
    const MeasurementRow* row = stand_crate::MeasurementNumber(options.measurement);
    if (!CheckRun(options, row, read, files, err)) {
        err << std::flush;
        conditionFile.Close();
        return kRunRefused;
    }
    PrintSummary(options, read, out);

    auto results = std::make_unique<RunResults>();
    // Whatever follows the scan's points (the progress line, the files as they grow) is
    // added to this list before the scan starts.
    ObserverList observers;
    PointCount count;
    observers.Add(&count);
    std::optional<ProgressLine> progressLine;
    if (progress != nullptr) {
        progressLine.emplace(*progress, row->name);
        observers.Add(&*progressLine);
    }
    Measure(crate, options, *row, *results, observers);
    RecordScan(options, *row, read, crate, count, record);
    // Off the screen before anything else is written there.
    if (progressLine) {
        progressLine->Clear();
    }

    bool saved = WriteResults(*row, *results, files, record.files, err);
    PrintFilesSaved(files, out);
    results.reset();

    saved = SaveBookkeeping(options, read.numbers, conditionFile, err) && saved;
    const int status =
        KeepRecord(record, saved ? kRunCompleted : kRunNotSaved, options.iniFileName, said, err);
    conditionFile.Close();
    return status;
}
