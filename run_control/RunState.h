// A running run's state file: beside the condition file, it says from before the first pulse
// what the run is (its number, measurement, settings, chips, start, its result files and the
// partial files they grow in) and how far it is, and after the run how it ended. The run
// holds the file for as long as it runs (platform/HeldFile.h), so a reader that finds it not
// held knows that the run is gone, whatever ended it. The file is JSON, the run record's line
// of the run with the state's own keys (docs/run-record.md); like the record, it needs a build
// with the JSON library.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "crate/ScanObserver.h"
#include "platform/HeldFile.h"
#include "run_control/ProgressLine.h"
#include "run_control/RunRecord.h"

// The state file of the condition file conditionFile: beside the file that its symbolic
// links lead to, as its lock file is, so that every name of one condition file has one.
std::string RunStatePath(const std::string& conditionFile);

// Version of the state file's layout, its "state_format".
inline constexpr int kRunStateFormat = 1;

// A result file of the run, as the state file lists it.
struct GrowingFile {
    std::string path;     // the final name: the directory followed by the name
    std::string partial;  // the partial file its rows grow in (ended: where rows stayed)
    // Which of the run's four files: 0, 1 slot files, 2, 3 additional; -1 where a record
    // line, which does not say, was read.
    int file = 0;
    // Once the run has ended, as its record line says: whether the final file was written,
    // the rows it holds, the rows lost and why a file was not written.
    bool written = false;
    int64_t rows = 0;
    int64_t rowsLost = 0;
    std::string why;
};

// The state file as the run keeps it: made by Begin, its count of points kept up to date as
// the scan goes (at most every kUpdateInterval, one write in place each), rewritten by End.
// A file that cannot be made or written is said once on err as a warning and the run goes
// on: the state serves watchers, the run's results do not depend on it.
class RunState : public stand_crate::ScanObserver {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Shortest time between two writes of the count.
    static constexpr std::chrono::milliseconds kUpdateInterval{250};

    explicit RunState(std::ostream& err, Clock clock = std::chrono::steady_clock::now);

    // Before the first pulse, with the condition file held by the run: writes the state of
    // the run as record describes it so far (RecordSettings before the scan) with files, the
    // result files it is writing. Nothing in a build without the run record.
    void Begin(const std::string& conditionFile, const RunRecord& record,
               const std::vector<GrowingFile>& files);
    // When the run has ended, after its record line: the state becomes record, the line as
    // kept, with status, the run's exit status, and the file is let go.
    void End(const RunRecord& record, int status);

    void ScanStarted(int32_t points, int32_t pulsesPerPoint) override;
    void PointStored(int32_t pointsDone, int32_t code) override;
    void PulsesFired(int32_t pulsesDone) override;

    // The progress line on the error stream, removed before a message is written there.
    ProgressLine* progressLine = nullptr;

    const std::string& Path() const { return path; }

  private:
    // Writes the count in place when due or when forced.
    void Update(bool force);
    // The count's part of the file, always of the same length.
    std::string Progress() const;
    void Warn(const std::string& what, const std::string& reason);

    std::ostream& err;
    Clock clock;
    platform::HeldFile file;
    std::string path;
    std::vector<GrowingFile> growing;
    std::uint64_t progressAt = 0;  // where the count's part starts in the file
    bool failed = false;           // said once; nothing more is written
    int32_t points = -1;           // -1: not known yet
    int32_t pointsDone = 0;
    int32_t pulsesDone = 0;
    bool scanStarted = false;
    std::chrono::steady_clock::time_point scanStart{};
    std::chrono::steady_clock::time_point lastWrite{};
};

#if defined(PELORIN_WITH_RECORD)
// What a reader takes from a state file.
struct RunStateRead {
    bool running = false;  // "state" is "running"; false: "ended"
    int32_t run = 0;
    std::string start;  // the run's start, UTC, as the record writes it
    std::string conditionFile;
    std::string workingDirectory;
    std::string measurement;
    int32_t pulses = 0;   // per point
    int32_t points = -1;  // -1: not known yet (the scan has not started)
    int32_t pointsDone = 0;
    int32_t pulsesDone = 0;   // at the point being measured
    double scanSeconds = -1;  // since the scan's first pulse, at the last update; -1: none
    std::vector<GrowingFile> files;
    // Ended: the run's exit status and its reason, and whether the operator stopped it.
    int status = 0;
    std::string reason;
    bool stopped = false;
    std::vector<std::string> messages;  // ended: what the run said on standard error
    // The state read as the run's record line (what the reader of the record takes of it):
    // the settings, the numbers with the chips, and, once ended, the line as kept.
    RunRecord record;
    std::string text;  // the whole file
};

// Reads a state file's text. False with reason when it is no whole state (it is being
// rewritten, or is no state file).
bool ParseRunState(const std::string& text, RunStateRead& state, std::string& reason);

// Reads the line of run number run of the condition file conditionFile from the run record
// beside it as the state of that run once ended (the last such line, when there are more).
// False with reason when the record holds none.
bool FindRunInRecord(const std::string& conditionFile, int32_t run, RunStateRead& state,
                     std::string& reason);
#endif
