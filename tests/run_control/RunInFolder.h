// One run of the run sequence in this process, in a test's folder: the options of a short
// run there, and what the run returned and said.
#pragma once

#include <sstream>
#include <string>

#include "crate/CCrate.h"
#include "ini/CIniFile.h"
#include "run_control/RunSequence.h"
#include "support/TestFiles.h"

namespace run_test {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// One run with a fresh condition-file store.
inline Outcome RunOnce(const RunOptions& options, stand_crate::CCrate& crate) {
    CIniFile store;
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunMeasurement(options, store, crate, out, err);
    return {status, out.str(), err.str()};
}

// Options for a short run in the folder: condition file and results there, 10 pulses.
inline RunOptions ShortRun(const test_files::TempDir& dir) {
    RunOptions o;
    o.iniFileName = (dir / "Condition.ini").string();
    o.directory = dir.Path().string();
    o.directoryGiven = true;
    o.parameters.pulses = 10;
    return o;
}

}  // namespace run_test
