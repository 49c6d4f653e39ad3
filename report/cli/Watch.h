// Following the stand: the runs of a condition file, found from the state file each run keeps
// beside it (record/RunStateFile.h), shown while they run from the whole rows of their
// partial files, and a final page of each when it has ended. The watcher only reads: it
// never writes beside the run's files and takes no lock that a run could wait for, so the
// run goes on as if nobody watched. Its pages are written where the operator names them.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "report/cli/ReportRun.h"

namespace report {

// The text up to and including its last line end: a line the run is still writing is left
// out.
std::string WholeLines(const std::string& text);

// How often the page of a running run reloads itself in the browser.
constexpr int kPageReloadSeconds = 3;

struct WatchTiming {
    std::chrono::milliseconds look{2000};       // between two looks at the stand
    std::chrono::milliseconds patience{60000};  // a wait this long for a run is said
};

// The page kept of run number run beside page: "live.html" gives "live-5.html".
std::string KeptPageName(const std::string& page, int run);

// -watch PAGE: until Ctrl-C, every run of options.conditionFile: PAGE shows the running or
// the last run, and each run's final page is kept as KeptPageName(PAGE, run). With result
// files named (options.inputs), only the run that writes them, until it has ended: PAGE is
// then the page -html makes of its final files, with how the run ended. Returns the exit
// status. The operator's stop (Ctrl-C) ends the watch; timing and stopped are the tests'.
int WatchScan(const ReportOptions& options, std::ostream& err);
int WatchScan(const ReportOptions& options, std::ostream& err, const WatchTiming& timing,
              const std::function<bool()>& stopped);

}  // namespace report
