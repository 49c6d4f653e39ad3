#include "camac/Camac_73a.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camac/StandEntryPoints.h"
#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

namespace camac_controller {

namespace {

// The one connection of the process. It lives in a function-local object because module
// objects are built by start-up initialisers of other source files, before the objects of
// this file would otherwise be initialised.
struct Connection {
    platform::DynamicLibrary library;
    bool connected = false;
    ControllerEntryPoints entry;
    std::string libraryName = BuiltInControllerLibrary();
    std::string nodeSetting = BuiltInControllerNode();
    std::string problem;

    int32_t userCount = 0;
    int32_t branch = 1;
    int32_t crate = 1;
    int32_t openStation = 1;
    int32_t openSubaddress = 8;
    int32_t route = 0;
    char nodeName[80] = {};

    int32_t registerHandle = 0;
    int32_t lastFunction = 0;
    uint16_t dataWord = 0;
    int32_t controlBlock[4] = {0, 0, 0, 0};
    bool lastQ = false;  // Q of the last single action
};

// Built at first use and never destroyed: the controller library stays loaded until the
// process ends, so nothing unloads it while the stand's globals still use it at exit.
Connection& Link() {
    static Connection* connection = new Connection;
    return *connection;
}

void ForgetConnection(Connection& link) {
    link.library.Unload();
    link.connected = false;
    link.entry = ControllerEntryPoints();
}

// Declares register (branch, crate, n, a) and makes one action F there.
void SingleAction(Connection& link, int a, int f, int n) {
    link.entry.cdreg(&link.registerHandle, link.branch, link.crate, n, a);
    link.lastFunction = f;
    link.entry.cssa(f, link.registerHandle, &link.dataWord, &link.controlBlock[0]);
    link.lastQ = link.controlBlock[0] != 0;
}

}  // namespace

void CamacSetLibraryName(const std::string& name) {
    Link().libraryName = name.empty() ? std::string(BuiltInControllerLibrary()) : name;
}

bool CamacSetNodeName(const std::string& name) {
    Connection& link = Link();
    if (name.size() >= sizeof(link.nodeName)) {
        return false;
    }
    link.nodeSetting = name.empty() ? std::string(BuiltInControllerNode()) : name;
    return true;
}

void CamacOpen() {
    Connection& link = Link();
    if (link.connected) {
        ++link.userCount;
        return;
    }
    if (!link.library.Load(link.libraryName)) {
        link.problem = link.library.LastError() + "; " + StandLibrariesAdvice();
        return;
    }
    if (!ResolveEntryPoints(link.library, kControllerEntries, link.entry, link.problem)) {
        // A library without every entry point gives no connection at all.
        ForgetConnection(link);
        return;
    }
    link.problem.clear();
    link.connected = true;
    ++link.userCount;

    // The setting holds at most 79 characters: it is copied whole.
    std::strncpy(link.nodeName, link.nodeSetting.c_str(), sizeof(link.nodeName) - 1);
    link.nodeName[sizeof(link.nodeName) - 1] = '\0';

    const ControllerEntryPoints& e = link.entry;
    e.cdroute("unix", "pmw", 0, link.nodeName, link.route);
    const int status = e.cdchn(link.branch, 1, link.route);
    if ((status & 1) == 0) {
        std::fprintf(stderr,
                     "pelorin: the channel to CAMAC branch %d did not open (cdchn status %d)\n",
                     static_cast<int>(link.branch), status);
        std::fflush(stderr);
        std::exit(1);
    }
    e.ccctype(link.branch, 0, 1);
    e.cdreg(&link.registerHandle, link.branch, link.crate, link.openStation, link.openSubaddress);
    e.cccbyp(link.registerHandle, 0);
    e.cccoff(link.registerHandle, 0);
    e.ccci(link.registerHandle, 0);
    e.cccc(link.registerHandle);
    e.cccz(link.registerHandle);
    e.ccci(link.registerHandle, 0);
}

void CamacClose() {
    Connection& link = Link();
    if (link.userCount <= 0) {
        // Only the users that an open counted can leave.
        return;
    }
    --link.userCount;
    if (link.userCount == 0) {
        ForgetConnection(link);
    }
}

void CamacWrite(int data, int a, int f, int n) {
    Connection& link = Link();
    link.dataWord = static_cast<uint16_t>(data & 0xFFFF);
    if (!link.connected) {
        link.lastFunction = f;
        return;
    }
    SingleAction(link, a, f, n);
}

uint16_t CamacRead(int a, int f, int n) {
    Connection& link = Link();
    link.dataWord = 0;
    if (!link.connected) {
        link.lastFunction = f;
        return 0;
    }
    SingleAction(link, a, f, n);
    return link.dataWord;
}

uint16_t CamacReread() {
    Connection& link = Link();
    link.dataWord = 0;
    if (!link.connected) {
        link.lastQ = false;
        return 0;
    }
    link.entry.cssa(link.lastFunction, link.registerHandle, &link.dataWord, &link.controlBlock[0]);
    link.lastQ = link.controlBlock[0] != 0;
    return link.dataWord;
}

void CamacCommand(int a, int f, int n) {
    Connection& link = Link();
    if (!link.connected) {
        link.lastFunction = f;
        return;
    }
    // The data word stays as the previous action left it.
    SingleAction(link, a, f, n);
}

bool CamacQ() {
    Connection& link = Link();
    return link.connected && link.entry.qrespn() != 0;
}

bool CamacLastQ() {
    const Connection& link = Link();
    return link.connected && link.lastQ;
}

void CamacSetBranch(int b) {
    Link().branch = b;
}

void CamacInitialize() {
    Connection& link = Link();
    if (link.connected) {
        link.entry.cccz(link.registerHandle);
    }
}

bool CamacConnected() {
    return Link().connected;
}

const std::string& CamacConnectionProblem() {
    return Link().problem;
}

int CamacUserCount() {
    return Link().userCount;
}

CCamac::CCamac() {
    CamacOpen();
}

CCamac::~CCamac() {
    CamacClose();
}

void CCamac::CamacBlockRead(int f, uint16_t buffer[], int count) {
    Connection& link = Link();
    link.controlBlock[0] = count;
    link.controlBlock[3] = 0;
    if (link.connected) {
        link.entry.csubc(f, link.registerHandle, buffer, link.controlBlock);
    }
}

}  // namespace camac_controller
