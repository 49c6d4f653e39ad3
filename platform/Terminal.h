// What standard error is connected to, for the progress line that only a person at a
// terminal should see.
#pragma once

namespace platform {

// True when standard error is a terminal (on Windows: a console). False for a file, a pipe
// or a missing standard error, where a log or a script reads what the program writes.
bool StandardErrorIsTerminal();

// The width in characters of the terminal that standard error is connected to; 0 when it
// is not a terminal or its width is not known.
int StandardErrorColumns();

}  // namespace platform
