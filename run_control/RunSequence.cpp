#include "run_control/RunSequence.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "camac/Camac_73a.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "run_control/Bookkeeping.h"
#include "run_control/FileTemplate.h"

namespace {

const char* const kParameters = "Current_Measurements_Parameters";
const char* const kDirectories = "Dirrectory_and_File_Templates";

// Longest path a result file may have.
constexpr std::size_t kPathLimit = 254;

using stand_crate::CountStorage;
using stand_crate::HistogramStorage;
using stand_crate::TimeStorage;

// The measurements that step a code from codeMin to codeMax.
bool IsCodeScan(int measurement) {
    return measurement == 0 || measurement == 2 || measurement == 4;
}

// How many of the names slot1Name, slot2Name, add1Name, add2Name (in this order) name
// files that the measurement writes.
int FilesOf(int measurement) {
    switch (measurement) {
        case 0:
        case 3:
            return 2;
        case 2:
        case 4:
            return 4;
        default:
            return 0;
    }
}

// Checks that the built names fit their fields and that every path to be written fits.
bool NamesFit(const RunOptions& o, const std::string& directory, std::ostream& err) {
    bool fit = true;
    const struct {
        const std::string* name;
        const char* option;
    } built[] = {{&o.slot1Name, o.filesTemplate ? "-files" : "-slot1"},
                 {&o.slot2Name, o.filesTemplate ? "-files" : "-slot2"},
                 {&o.add1Name, o.filesAddTemplate ? "-files_add" : "-add1"},
                 {&o.add2Name, o.filesAddTemplate ? "-files_add" : "-add2"}};
    for (const auto& each : built) {
        if (each.name->size() > kNameLimit) {
            err << "pelorin: " << each.option << ": the file name \"" << *each.name << "\" has "
                << each.name->size() << " characters; at most " << kNameLimit << " fit\n";
            fit = false;
        }
    }
    const int count = FilesOf(o.measurement);
    for (int i = 0; i < count; ++i) {
        if (built[i].name->empty()) {
            continue;
        }
        const std::string path = directory + *built[i].name;
        if (path.size() > kPathLimit) {
            err << "pelorin: the path \"" << path << "\" has " << path.size()
                << " characters; at most " << kPathLimit << " fit\n";
            fit = false;
        }
    }
    return fit;
}

// Writes one container to directory + name. An empty name or a container without rows
// writes nothing and is no failure; a file that was to be written and was not is reported.
template <typename K, typename V>
bool WriteResult(const storage_block::Storage<K, V>& storage, const std::string& directory,
                 const std::string& name, std::ostream& err) {
    if (name.empty() || storage.rows.empty()) {
        return true;
    }
    const std::string path = directory + name;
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

}  // namespace

int RunMeasurement(RunOptions& options, CIniFile& conditionFile, stand_crate::CCrate& crate,
                   std::ostream& out, std::ostream& err) {
    const char* iniName = options.iniFileName.c_str();
    const bool opened = conditionFile.Open(iniName) == 1;
    // Only a missing file starts a new numbering. One that exists but cannot be read (no
    // right to read it, locked, a folder) holds the numbering of earlier runs: counting from
    // run 1 again would overwrite their result files.
    const bool unreadable = !opened && platform::FileExists(options.iniFileName);
    const std::string unreadableReason = conditionFile.LastError();
    if (!opened) {
        conditionFile.WriteBool(kParameters, "Calculation_Done", false);
    }

    Bookkeeping numbers;
    numbers.conditionNumber = conditionFile.ReadInteger(kParameters, "Condition_Number", 0);
    numbers.slot2Number = conditionFile.ReadInteger(kParameters, "Slot_2", 2);
    numbers.slot1Number = conditionFile.ReadInteger(kParameters, "Slot_1", 1);
    numbers.chip2Number = conditionFile.ReadInteger(kParameters, "Chip_2_Number", 0);
    numbers.chip1Number = conditionFile.ReadInteger(kParameters, "Chip_1_Number", 0);
    const int lastRun = conditionFile.ReadInteger(kParameters, "Run_Number", 0);
    const std::string keyDirectory =
        conditionFile.ReadString(kDirectories, "Raw_Del_Directory", "");

    // A directory given on the command line wins over the condition file's.
    std::string directory = options.directoryGiven ? options.directory : keyDirectory;
    if (!directory.empty()) {
        directory += platform::kPathSeparator;
    }
    options.directory = directory;

    // Everything that would make the run fail is checked before the first line is printed
    // and before the crate is touched: a refused run measures nothing and counts nothing.
    bool refused = false;
    if (unreadable) {
        err << "pelorin: cannot read the condition file " << iniName << ": "
            << (unreadableReason.empty() ? "it cannot be read" : unreadableReason) << "\n";
        refused = true;
    }
    if (lastRun == std::numeric_limits<int>::max()) {
        err << "pelorin: " << iniName << ": Run_Number " << lastRun
            << " cannot be counted further\n";
        refused = true;
    } else {
        numbers.runNumber = lastRun + 1;
    }
    if (options.measurement < 0 || options.measurement > 7) {
        err << "pelorin: there is no measurement " << options.measurement << "\n";
        refused = true;
    }
    const RunParameters& p = options.parameters;
    if (IsCodeScan(options.measurement) && p.codeStep <= 0 && p.codeMin <= p.codeMax) {
        err << "pelorin: -codes: a step of " << p.codeStep << " never gets from " << p.codeMin
            << " to " << p.codeMax << "; the scan needs a step of at least 1\n";
        refused = true;
    }
    // The names depend only on the run's numbers and the templates, so they are built here
    // already, where a name that does not fit can still refuse the run.
    if (options.filesTemplate != nullptr) {
        ExpandTemplate(options.filesTemplate, numbers, options.slot1Name, options.slot2Name);
    }
    if (options.filesAddTemplate != nullptr) {
        ExpandTemplate(options.filesAddTemplate, numbers, options.add1Name, options.add2Name);
    }
    if (!NamesFit(options, directory, err)) {
        refused = true;
    }
    if (!camac_controller::CamacConnected()) {
        err << "pelorin: no measurement without the CAMAC controller: "
            << camac_controller::CamacConnectionProblem() << "\n";
        refused = true;
    }
    if (refused) {
        err << std::flush;
        conditionFile.Close();
        return kRunRefused;
    }

    out << "Configurational IniFile \"" << options.iniFileName
        << (opened ? "\" was OPENED\n\n" : "\" was CREATED!!!\n\n");
    out << "Cond = " << numbers.conditionNumber << ", Run = " << numbers.runNumber
        << ", Slot 1 = " << numbers.slot1Number << ", Slot 2 = " << numbers.slot2Number
        << ", Chip 1 = " << numbers.chip1Number << ", Chip 2 = " << numbers.chip2Number << "\n\n";
    out << "Min = " << p.codeMin << ", Max = " << p.codeMax << ", Step = " << p.codeStep
        << ", Pulses = " << p.pulses << "\n";
    out << "TDC = " << p.tdcStation << ", LE32 = " << p.generatorStation
        << ", Threshold = " << p.thresholdCode << ", Station = " << p.thresholdStation << "\n\n";
    // A scan can take hours: the summary is on the console, or in the log, before it starts.
    out << std::flush;

    crate.SetParameters(options.parameters);
    crate.SetMeasurement(options.measurement);

    auto count1 = std::make_unique<CountStorage>();
    auto mean1 = std::make_unique<TimeStorage>();
    auto rms1 = std::make_unique<TimeStorage>();
    auto histogram1 = std::make_unique<HistogramStorage>();
    auto count2 = std::make_unique<CountStorage>();
    auto mean2 = std::make_unique<TimeStorage>();
    auto rms2 = std::make_unique<TimeStorage>();
    auto histogram2 = std::make_unique<HistogramStorage>();

    CountStorage* counts[2] = {count1.get(), count2.get()};
    TimeStorage* means[2] = {mean1.get(), mean2.get()};
    TimeStorage* spreads[2] = {rms1.get(), rms2.get()};
    HistogramStorage* histograms[2] = {histogram1.get(), histogram2.get()};
    crate.SetCountStorages(counts);
    crate.SetTimeStorages(means);
    crate.SetRmsStorages(spreads);
    crate.SetHistogramStorages(histograms);
    crate.SetStop(false);
    crate.measurements[options.measurement]();

    bool saved = true;
    switch (crate.GetMeasurement()) {
        case 0:
            saved &= WriteResult(*count1, directory, options.slot1Name, err);
            saved &= WriteResult(*count2, directory, options.slot2Name, err);
            break;
        case 2:
        case 4:
            saved &= WriteResult(*mean1, directory, options.slot1Name, err);
            saved &= WriteResult(*mean2, directory, options.slot2Name, err);
            saved &= WriteResult(*rms1, directory, options.add1Name, err);
            saved &= WriteResult(*rms2, directory, options.add2Name, err);
            break;
        case 3:
            // The histograms are kept: one file per slot, one row per non-empty time bin.
            saved &= WriteResult(*histogram1, directory, options.slot1Name, err);
            saved &= WriteResult(*histogram2, directory, options.slot2Name, err);
            break;
        default:
            break;
    }

    out << "Files Saved : " << options.slot1Name << " , " << options.slot2Name << std::endl;
    out << "              " << options.add1Name << " , " << options.add2Name << std::endl;

    count1.reset();
    mean1.reset();
    rms1.reset();
    histogram1.reset();
    count2.reset();
    mean2.reset();
    rms2.reset();
    histogram2.reset();

    conditionFile.WriteInteger(kParameters, "Run_Number", numbers.runNumber);
    conditionFile.WriteBool(kParameters, "Measurement_Done", true);
    conditionFile.WriteBool(kParameters, "Test_Done", false);
    if (!conditionFile.Save(iniName)) {
        err << "pelorin: cannot save the condition file " << options.iniFileName << ": "
            << conditionFile.LastError() << std::endl;
        saved = false;
    }
    conditionFile.Close();
    return saved ? kRunCompleted : kRunNotSaved;
}
