// The operator's stop: Ctrl-C (or a termination request) asks the running scan to stop at
// its next check point; a second one ends the program at once.
#pragma once

#include <atomic>

namespace platform {

// Exit status of a run that the operator stopped, and of a process ended by a second stop.
inline constexpr int kStoppedStatus = 130;

// From now on the first SIGINT, SIGTERM or SIGHUP (on Windows: the console's Ctrl-C, Ctrl-Break and
// close events) sets stop to true and lets the program go on; the next one ends the process
// at once with status kStoppedStatus and writes nothing more, only a line end when standard
// error is a terminal, so that the shell's prompt starts a line of its own. stop must live
// until the process ends. A signal that the program was started with ignored (a background
// job of a script, SIGHUP under nohup) stays ignored. Installing again hands over another flag; the
// count of requests goes on.
//
// The handlers only touch lock-free atomics, write that line end and end the process: they
// are safe whatever the program is doing when the request comes.
void InstallStopRequest(std::atomic<bool>& stop);

// Whether a stop has been requested since the handlers were installed. A flag that is
// cleared after that (the crate's, before its scan) is set again from this, so that a
// stop asked for in the first moments is never lost: clear the flag first, then ask.
bool StopWasRequested();

// Whether the first stop was one that the console gives every program attached to it, a
// child in a process group of its own included: on Windows the Ctrl-Break key and closing the
// console. False for Ctrl-C, which such a child does not receive, for a Ctrl-Break that a
// program sends to one group, and on every other system, where a child in a group of its own
// gets a stop signal only when it is passed on. A stop passed on to a child that had it
// already would be its second, which ends it at once.
bool StopReachedTheWholeConsole();

}  // namespace platform
