// Whole runs on the simulated stand with a condition file of any bytes (none at all for an
// empty input): a run that is refused leaves the file byte for byte as it was; a run that
// is measured leaves its own keys reading as it wrote them (the run number one up,
// Measurement_Done=1, Test_Done=0) and every other line, byte order mark included, as it
// was, with nothing else beside the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "crate/CCrate.h"
#include "guard/StandFileNames.h"
#include "guard/WriteGuard.h"
#include "ini/CIniFile.h"
#include "platform/Wait.h"
#include "run_control/RunOptions.h"
#include "run_control/RunRecord.h"
#include "run_control/RunSequence.h"
#include "sim/SimControl.h"

namespace {

namespace fs = std::filesystem;

const char* const kSection = "Current_Measurements_Parameters";
const char* const kMark = "\xEF\xBB\xBF";
const char* const kRunKeys[] = {"Run_Number", "Measurement_Done", "Test_Done", "Calculation_Done"};

fs::path workDir;

void RemoveWorkDir() {
    std::error_code ignored;
    fs::remove_all(workDir, ignored);
}

void Require(bool condition, const char* what, const std::string& text = std::string()) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s [%s]\n", what, text.c_str());
        std::abort();
    }
}

void NoWait(int /*milliseconds*/) {}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Upper(std::string text) {
    for (char& each : text) {
        if (each >= 'a' && each <= 'z') {
            each = static_cast<char>(each - 'a' + 'A');
        }
    }
    return text;
}

// The lines of a file without their line ends (CR LF, a lone LF or a lone CR), after the
// mark.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = bytes.compare(0, 3, kMark) == 0 ? 3 : 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        std::size_t next = bytes.size();
        if (end == std::string::npos) {
            end = bytes.size();
        } else {
            const bool crLf =
                bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            next = end + (crLf ? 2 : 1);
        }
        lines.push_back(bytes.substr(start, end - start));
        start = next;
    }
    return lines;
}

// Whether the line is a key line of one of the run's own keys, whatever its spacing.
bool RunKeyLine(const std::string& line) {
    const std::string body = line.substr(0, line.find(';'));
    const std::size_t equals = body.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    std::string name = body.substr(0, equals);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.pop_back();
    }
    const std::size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? "" : name.substr(first);
    for (const char* key : kRunKeys) {
        if (Upper(name) == Upper(key)) {
            return true;
        }
    }
    return false;
}

// Whether the line is one the run adds: its section's header or one of its key lines.
bool AddedLine(const std::string& line, int runNumber) {
    return line == std::string("[") + kSection + "]" ||
           line == "Run_Number=" + std::to_string(runNumber) || line == "Measurement_Done=1" ||
           line == "Test_Done=0" || line == "Calculation_Done=0";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    workDir = fs::temp_directory_path() / ("pelorin-fuzz-run-" + std::to_string(::getpid()));
    fs::create_directories(workDir);
    std::atexit(RemoveWorkDir);
    platform::SetWaitFunction(NoWait);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static stand_crate::CCrate crate;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path path = workDir / "Condition.ini";
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(workDir / kRunRecordName, ignored);
    fs::remove(guard::RunStatePathFor(path.string()), ignored);
    if (size > 0) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int lastRun = 0;
    {
        CIniFile before;
        before.Open(path.string().c_str());
        lastRun = before.ReadInteger(kSection, "Run_Number", 0);
    }

    pelorin_sim_reset();
    RunOptions options;
    options.iniFileName = path.string();
    // The result folder is the work folder whatever the file names there.
    options.directory = workDir.string();
    options.directoryGiven = true;
    options.parameters.codeMin = 0;
    options.parameters.codeMax = 0;
    options.parameters.pulses = 1;
    CIniFile store;
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunMeasurement(options, store, crate, out, err);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workDir)) {
        names.push_back(entry.path().filename().string());
    }
    const std::string after = ReadBytes(path);
    if (status == kRunRefused) {
        // A file of lines that are neither a section header nor a key (a result file's rows)
        // is no condition file, and the guard keeps it from being written as one.
        const guard::ConditionLines lines = guard::JudgeConditionLines(path.string());
        const bool noConditionFile = lines.read && lines.other && !lines.headerOrKey;
        Require(lastRun == std::numeric_limits<int>::max() || noConditionFile,
                "only a run number at its end, or a file that is no condition file, refuses",
                err.str());
        Require(after == bytes, "a refused run leaves the file as it was");
        Require(names.size() == (size > 0 ? 1U : 0U), "a refused run leaves nothing beside it");
        return 0;
    }
    Require(status == kRunCompleted, "the run completes", err.str());
    // A run that got past the refusals leaves its line in the run record beside the file,
    // and its state file, which says how the run ended.
    std::vector<std::string> expected = {
        "Condition.ini", fs::path(guard::RunStatePathFor(path.string())).filename().string()};
    if (RunRecordKept()) {
        expected.push_back(kRunRecordName);
    }
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    Require(names == expected, "nothing beside the file but the run record and the state file");

    CIniFile saved;
    Require(saved.Open(path.string().c_str()) == 1, "the saved file reads");
    Require(saved.ReadInteger(kSection, "Run_Number", 0) == lastRun + 1, "the run is counted");
    Require(std::string(saved.ReadString(kSection, "Measurement_Done", "")) == "1",
            "Measurement_Done=1");
    Require(std::string(saved.ReadString(kSection, "Test_Done", "")) == "0", "Test_Done=0");
    Require((bytes.compare(0, 3, kMark) == 0) == (after.compare(0, 3, kMark) == 0),
            "the byte order mark stays");

    // Every line of the file is still there in its order; only the run's own key lines may
    // differ, and only the run's own lines may be added.
    const std::vector<std::string> was = Lines(size > 0 ? bytes : std::string());
    const std::vector<std::string> is = Lines(after);
    std::size_t w = 0;
    std::size_t i = 0;
    while (i < is.size()) {
        // The same line, or a line of one of the run's keys with its value rewritten.
        if (w < was.size() && (is[i] == was[w] || (RunKeyLine(was[w]) && RunKeyLine(is[i])))) {
            ++w;
            ++i;
        } else {
            Require(AddedLine(is[i], lastRun + 1), "no line but the run's own is added", is[i]);
            ++i;
        }
    }
    Require(w == was.size(), "no line is lost", w < was.size() ? was[w] : std::string());
    return 0;
}
