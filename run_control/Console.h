// The fixed console texts of the program: banner, hint and help.
#pragma once

#include <ostream>

// One line naming the program and its version, then an empty line.
void PrintBanner(std::ostream& out);
// The hint of a start without arguments; flushed, so it is on the console before a wait.
void PrintHint(std::ostream& out);
// The sixteen lines of the help text.
void PrintHelp(std::ostream& out);
