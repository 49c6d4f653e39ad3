// What the run sequence keeps of the scan as it goes: the points it set out to measure, the
// points stored, and whether the stand answered as it should (said on the error stream as
// soon as it is found).
#pragma once

#include <cstdint>
#include <ostream>

#include "crate/ScanObserver.h"
#include "run_control/ProgressLine.h"

class ScanTally : public stand_crate::ScanObserver {
  public:
    explicit ScanTally(std::ostream& err) : err(err) {}

    void ScanStarted(int32_t scanPoints, int32_t) override { points = scanPoints; }
    void PointStored(int32_t done, int32_t) override { pointsDone = done; }
    void PulsesFired(int32_t) override {}
    void NotAnswering(const char* module, int32_t station, const char* what) override;
    // Said at once; the run's status is not changed by a wait.
    void Waiting(const char* module, int32_t station, const char* what,
                 int32_t mostMilliseconds) override;
    void Unavailable(const char* module, const char* what) override;

    // Says on the error stream how far a stopped run got: "after 3 of 10 points".
    void SayStopped() const;

    int32_t points = 0;  // 0: not known (a scan that does not end by itself)
    int32_t pointsDone = 0;
    bool silent = false;
    // The progress line on the error stream, removed before a message is written there.
    ProgressLine* progressLine = nullptr;

  private:
    std::ostream& err;
};
