// Following a scan while it runs: the run's partial files read every few seconds, whole
// lines only, and the page rewritten from them until the run's final files are there. The
// watcher only reads: it never writes beside the run's files and never takes the condition
// file's lock, so the run goes on as if nobody watched.
#pragma once

#include <optional>
#include <string>

namespace report {

// The partial file that a run writing finalPath keeps its rows in while it measures:
// "<finalPath>.<run>.partial" or "<finalPath>.<run>-<n>.partial", the newest of them when
// killed runs left others. Nothing when there is none.
std::optional<std::string> FindPartialFile(const std::string& finalPath);

// The text up to and including its last line end: a line the run is still writing is left
// out.
std::string WholeLines(const std::string& text);

}  // namespace report
