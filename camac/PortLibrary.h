// The parallel-port I/O library, loaded at run time. Without a library the driver counts
// as not open and no port write happens.
#pragma once

namespace port_library {

void OpenDriver();
void CloseDriver();
int IsDriverOpened();
int ActiveHW();
void WritePort(unsigned short port, unsigned char value);

// Why the port library is not in use (name and system reason); empty when it is.
const char* PortLibraryProblem();
// The port library's name as it is loaded (a bare file name or a path).
const char* PortLibraryName();
// Releases the port library in use; the next call loads the one named here (a bare file
// name or a path; null or empty: the built-in one). Lets tests choose another library.
void UsePortLibrary(const char* name);

}  // namespace port_library
