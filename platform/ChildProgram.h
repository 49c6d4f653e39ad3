// Starting another program and waiting for its end: the program and its arguments go to the
// system as a list, never through a shell, so that no character of a file name or a value
// is ever taken as a command. The child gets this program's standard input, output and
// error and its environment.
//
// Usage, a step that runs a program of the build and passes the operator's stop on:
//
//     std::atomic<bool> stop{false};
//     platform::InstallStopRequest(stop);
//     const std::optional<std::string> found = platform::FindOnPath("pelorin");
//     platform::ProgramEnd end;
//     std::string reason;
//     if (!found || !platform::RunProgram({*found, "-measurement", "CountVsDac"}, end,
//                                         reason, &stop)) {
//         // not started, or not waited for: reason says why
//     } else if (end.signalled) {
//         // ended by signal end.signal (POSIX only)
//     } else {
//         // ended with exit status end.status; end.stopPassed says whether it was told to stop
//     }
//
// Without a stop flag the child is one of this program's own group: a Ctrl-C at the
// terminal reaches both, as it would reach a program started from the shell.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How a child program ended.
struct ProgramEnd {
    bool signalled = false;   // ended by a signal (POSIX); status is then 0
    int signal = 0;           // the signal that ended it
    int status = 0;           // its exit status
    bool stopPassed = false;  // a stop was passed on to it
};

// The full path of the program called name in the first folder of the PATH that holds it
// as an executable plain file; on Windows the name is looked for with ".exe" after it.
// Empty folders of the PATH are skipped. Nothing when no folder holds it or there is no PATH.
std::optional<std::string> FindOnPath(const std::string& name);

// Starts arguments[0] (a path; the PATH is not searched) with arguments[1...] as its
// arguments and waits until it has ended. False, with reason, when it could not be started
// (reason: "cannot start PROGRAM: WHY") or not waited for ("cannot wait for PROGRAM: WHY");
// true with end filled in once it has ended, whatever its status.
//
// With stop (the flag InstallStopRequest was given), the child runs in a process group of its
// own, so that a Ctrl-C at the terminal reaches only this program, and once stop is true
// (already at the start, or while the child runs) the stop is passed on to the child, once:
// SIGINT on POSIX, the console's Ctrl-Break event on Windows (which reaches the child only
// through a console the two share: without one, end.stopPassed stays false). A program of
// the build takes either as the operator's first stop: it ends its scan at the next point
// and writes its files, and RunProgram returns when it has ended.
bool RunProgram(const std::vector<std::string>& arguments, ProgramEnd& end, std::string& reason,
                const std::atomic<bool>* stop = nullptr);

}  // namespace platform
