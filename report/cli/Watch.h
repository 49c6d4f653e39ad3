// Following a scan while it runs: the run's partial files read every few seconds, whole
// lines only, and the page rewritten from them until the run's final files are there. The
// watcher only reads: it never writes beside the run's files and never takes the condition
// file's lock, so the run goes on as if nobody watched.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "report/cli/ReportRun.h"

namespace report {

// The partial file that a run writing finalPath keeps its rows in while it measures:
// "<finalPath>.<run>.partial" or "<finalPath>.<run>-<n>.partial", the newest of them when
// killed runs left others. Nothing when there is none.
std::optional<std::string> FindPartialFile(const std::string& finalPath);

// The text up to and including its last line end: a line the run is still writing is left
// out.
std::string WholeLines(const std::string& text);

// How often the watcher reads the partial files, and how often its page reloads itself.
constexpr int kWatchSeconds = 2;
constexpr int kPageReloadSeconds = 3;

// Follows the run that writes the inputs (their final names, as the run names them): every
// kWatchSeconds the partial files' whole lines are analysed and options.watchPage rewritten,
// a page that reloads itself; when every final file is there and no partial file of it is
// left, the final page is written (the page -html makes of the final files) and the watch
// ends. What it watches is said on err. Returns the exit status.
int WatchScan(const ReportOptions& options, std::ostream& err);

}  // namespace report
