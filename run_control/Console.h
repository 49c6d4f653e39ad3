// The fixed console texts of the program: banner, hint and help.
#pragma once

#include <ostream>

// One line naming the program and its version, then an empty line.
void PrintBanner(std::ostream& out);
// The hint of a start without arguments; flushed, so it is on the console before a wait.
void PrintHint(std::ostream& out);
// The sixteen lines of the help text.
void PrintHelp(std::ostream& out);

// Whether everything written to out so far has reached it (a full disk, a closed pipe or
// console stop it). The first time it has not, says so on err, with the system's reason.
bool OutputReached(std::ostream& out, std::ostream& err);
