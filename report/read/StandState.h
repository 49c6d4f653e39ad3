// What the stand is doing, as a watcher finds it at one look: the state file beside the
// condition file (record/RunStateFile.h) read, and whether the run that wrote it still
// holds it. Only read: nothing is written and no lock is taken that the run could wait for.
#pragma once

#include <string>

#include "record/RunStateFile.h"

namespace report {

enum class RunSeen {
    kNone,        // no state file: no run of this condition file has kept one
    kRunning,     // a run is running: the state file is held and says "running"
    kEnded,       // the last run has ended and said how (state "ended")
    kGone,        // the last run is gone without saying how it ended (killed, crashed)
    kUnreadable,  // the state file cannot be read or is no state (reason says why)
};

struct StandLook {
    RunSeen seen = RunSeen::kNone;
    std::string statePath;
#if defined(PELORIN_WITH_RECORD)
    // The state as read (kRunning, kEnded, kGone), its paths as this process finds them:
    // taken from the folder the run was started in where they are relative, and shown
    // relative to the current folder where they lie below it.
    RunStateRead state;
#endif
    std::string reason;
};

// Looks at the state of the runs of conditionFile. Whether the run holds its file is asked
// first, then the file is read (twice, until two readings agree, so that a count being
// written at that moment is not read half old, half new): a file that was not held before
// it was read is a run's last word.
StandLook LookAtStand(const std::string& conditionFile);

// A path of the run's as this process finds it (see StandLook::state).
std::string FromRunFolder(const std::string& path, const std::string& runFolder);

}  // namespace report
