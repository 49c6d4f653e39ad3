// A running run's state file: beside the condition file, it says from before the first pulse
// what the run is (its number, measurement, settings, chips, start, its result files and the
// partial files they grow in) and how far it is, and after the run how it ended. The run
// holds the file for as long as it runs (platform/HeldFile.h), so a reader that finds it not
// held knows that the run is gone, whatever ended it. The file's layout, and its reading:
// record/RunStateFile.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "crate/ScanObserver.h"
#include "platform/HeldFile.h"
#include "record/RunStateFile.h"
#include "run_control/ProgressLine.h"
#include "run_control/RunRecord.h"

// The state file of the condition file conditionFile: beside the file that its symbolic
// links lead to, as its lock file is, so that every name of one condition file has one.
std::string RunStatePath(const std::string& conditionFile);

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
    void Warn(const std::string& what, const std::string& reason, const std::string& consequence);

    std::ostream& err;
    Clock clock;
    platform::HeldFile file;
    std::string path;
    std::vector<GrowingFile> growing;
    std::uint64_t progressAt = 0;  // where the count's part starts in the file
    bool failed = false;           // said once; no further count is written
    int32_t points = -1;           // -1: not known yet
    int32_t pointsDone = 0;
    int32_t pulsesDone = 0;
    bool scanStarted = false;
    std::chrono::steady_clock::time_point scanStart{};
    std::chrono::steady_clock::time_point lastWrite{};
};
