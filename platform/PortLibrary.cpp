#include "platform/PortLibrary.h"

#include <string>

#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

namespace platform {

namespace {

// The port library and its five functions, loaded at the first call. All five must be
// present; otherwise none is used and the driver counts as not open.
struct PortFunctions {
    std::string name = BuiltInPortLibrary();
    bool tried = false;
    DynamicLibrary library;
    OpenDriverFn openDriver = nullptr;
    CloseDriverFn closeDriver = nullptr;
    IsDriverOpenedFn isDriverOpened = nullptr;
    ActiveHwFn activeHw = nullptr;
    WritePortFn writePort = nullptr;
    bool usable = false;
    std::string problem;

    void Load() {
        tried = true;
        if (!library.Load(name)) {
            problem = library.Problem();
            return;
        }
        void* addresses[5] = {};
        for (int i = 0; i < 5; ++i) {
            addresses[i] =
                library.Resolve(kPortEntries[i].name, DecoratedArgumentBytes(kPortEntries[i]));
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
        problem.clear();
    }

    void Release() {
        library.Unload();
        openDriver = nullptr;
        closeDriver = nullptr;
        isDriverOpened = nullptr;
        activeHw = nullptr;
        writePort = nullptr;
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

void UsePortLibrary(const char* name) {
    PortFunctions& port = PortState();
    port.Release();
    port.name =
        (name != nullptr && *name != '\0') ? std::string(name) : std::string(BuiltInPortLibrary());
}

}  // namespace platform
