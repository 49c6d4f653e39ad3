/*
 * Turns the scan's callbacks into messages on the error stream and into state that RunMeasurement
 * reads afterwards. A silent stand gives kRunStandSilent only when nothing failed to save and the
 * run was not stopped.
 */
#include "run_control/ScanTally.h"

void ScanTally::NotAnswering(const char* module, int32_t station, const char* what) {
    silent = true;
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    err << "pelorin: the " << module << " at station " << station << ": " << what
        << "; the scan goes on" << std::endl;
}

void ScanTally::Waiting(const char* module, int32_t station, const char* what,
                        int32_t mostMilliseconds) {
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    // Rounds up, so that the wait announced is not shorter than the real limit: 1500 ms gives 2499
    // / 1000 = 2 s.
    const int32_t seconds = (mostMilliseconds + 999) / 1000;
    err << "pelorin: the " << module << " at station " << station << ": waiting up to " << seconds
        << " s for " << what << " (Ctrl-C stops the run)" << std::endl;
}

void ScanTally::Unavailable(const char* module, const char* what) {
    silent = true;
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    err << "pelorin: the " << module << " cannot be loaded: " << what
        << "; the scan goes on, but what it measures is not set by the unit" << std::endl;
}

// Does not clear the progress line itself; RunMeasurement has done so before the call.
void ScanTally::SayStopped() const {
    err << "pelorin: the run was stopped after " << pointsDone;
    if (points > 0) {
        err << " of " << points;
    }
    // The noun follows the total, not the count done: "1 of 10 points".
    err << (points == 1 ? " point" : " points") << std::endl;
}
