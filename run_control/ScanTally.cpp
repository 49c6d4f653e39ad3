#include "run_control/ScanTally.h"

void ScanTally::NotAnswering(const char* module, int32_t station, const char* what) {
    silent = true;
    if (progressLine != nullptr) {
        progressLine->Clear();
    }
    err << "pelorin: the " << module << " at station " << station << ": " << what
        << "; the scan goes on" << std::endl;
}

void ScanTally::SayStopped() const {
    err << "pelorin: the run was stopped after " << pointsDone;
    if (points > 0) {
        err << " of " << points;
    }
    err << (points == 1 ? " point" : " points") << std::endl;
}
