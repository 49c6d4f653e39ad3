// The key-press wait of a start without arguments.
#pragma once

namespace platform {

// On Windows the command interpreter's "PAUSE"; elsewhere the same prompt and one byte
// read from standard input, which returns at once at the end of input.
void WaitForKey();

}  // namespace platform
