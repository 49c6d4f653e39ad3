#include "camac/PortLibrary.h"

#include <string>

#include "camac/StandEntryPoints.h"
#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

namespace port_library {

namespace {

// The port library and its five functions, loaded at the first call. All five must be
// present; otherwise none is used and the driver counts as not open.
struct PortFunctions {
    std::string name = BuiltInPortLibrary();
    bool tried = false;
    platform::DynamicLibrary library;
    PortEntryPoints entry;
    bool usable = false;
    std::string problem;

    void Load() {
        tried = true;
        if (!library.Load(name)) {
            problem = library.LastError();
            return;
        }
        if (!ResolveEntryPoints(library, kPortEntries, entry, problem)) {
            library.Unload();
            return;
        }
        usable = true;
        problem.clear();
    }

    void Release() {
        library.Unload();
        entry = PortEntryPoints();
        usable = false;
        tried = false;
        problem.clear();
    }
};

// Built at first use, since the delay controller is constructed by a start-up initialiser
// of another source file, and never destroyed: the port library stays loaded until the
// process ends.
PortFunctions& PortState() {
    static PortFunctions* port = new PortFunctions;
    return *port;
}

PortFunctions& Port() {
    PortFunctions& port = PortState();
    if (!port.tried) {
        port.Load();
    }
    return port;
}

}  // namespace

void OpenDriver() {
    PortFunctions& port = Port();
    if (port.usable) {
        port.entry.openDriver();
    }
}

void CloseDriver() {
    PortFunctions& port = Port();
    if (port.usable) {
        port.entry.closeDriver();
    }
}

int IsDriverOpened() {
    PortFunctions& port = Port();
    return port.usable ? port.entry.isDriverOpened() : 0;
}

int ActiveHW() {
    PortFunctions& port = Port();
    return port.usable ? port.entry.activeHw() : 0;
}

void WritePort(unsigned short port, unsigned char value) {
    PortFunctions& functions = Port();
    if (functions.usable) {
        functions.entry.writePort(port, value);
    }
}

const char* PortLibraryProblem() {
    return Port().problem.c_str();
}

const char* PortLibraryName() {
    return PortState().name.c_str();
}

void UsePortLibrary(const char* name) {
    PortFunctions& port = PortState();
    port.Release();
    port.name =
        (name != nullptr && *name != '\0') ? std::string(name) : std::string(BuiltInPortLibrary());
}

}  // namespace port_library
