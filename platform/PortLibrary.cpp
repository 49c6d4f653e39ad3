#include "platform/PortLibrary.h"

#include <string>

#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

#ifndef PELORIN_PORT_LIBRARY
#error "PELORIN_PORT_LIBRARY names the parallel-port I/O library"
#endif

namespace platform {

namespace {

// The port library and its five functions, loaded when first needed. All five must be
// present; otherwise none is used.
struct PortFunctions {
    DynamicLibrary library;
    OpenDriverFn openDriver = nullptr;
    CloseDriverFn closeDriver = nullptr;
    IsDriverOpenedFn isDriverOpened = nullptr;
    ActiveHwFn activeHw = nullptr;
    WritePortFn writePort = nullptr;
    bool usable = false;
    std::string problem;

    PortFunctions() {
        if (!library.Load(PELORIN_PORT_LIBRARY)) {
            problem = library.Problem();
            return;
        }
        void* addresses[5] = {};
        for (int i = 0; i < 5; ++i) {
            addresses[i] = library.Resolve(kPortEntryNames[i]);
            if (addresses[i] == nullptr) {
                problem = library.Problem();
                library.Unload();
                return;
            }
        }
        openDriver = reinterpret_cast<OpenDriverFn>(addresses[0]);
        closeDriver = reinterpret_cast<CloseDriverFn>(addresses[1]);
        isDriverOpened = reinterpret_cast<IsDriverOpenedFn>(addresses[2]);
        activeHw = reinterpret_cast<ActiveHwFn>(addresses[3]);
        writePort = reinterpret_cast<WritePortFn>(addresses[4]);
        usable = true;
    }
};

PortFunctions& Port() {
    static PortFunctions port;
    return port;
}

}  // namespace

void OpenDriver() {
    PortFunctions& port = Port();
    if (port.usable) {
        port.openDriver();
    }
}

void CloseDriver() {
    PortFunctions& port = Port();
    if (port.usable) {
        port.closeDriver();
    }
}

int IsDriverOpened() {
    PortFunctions& port = Port();
    return port.usable ? port.isDriverOpened() : 0;
}

int ActiveHW() {
    PortFunctions& port = Port();
    return port.usable ? port.activeHw() : 0;
}

void WritePort(unsigned short port, unsigned char value) {
    PortFunctions& functions = Port();
    if (functions.usable) {
        functions.writePort(port, value);
    }
}

const char* PortLibraryProblem() {
    return Port().problem.c_str();
}

}  // namespace platform
