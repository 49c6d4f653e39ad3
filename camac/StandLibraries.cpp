/*
 * Turns the build's macro settings into functions that supply the default library and node names,
 * and words the advice CamacOpen appends to a failed load's reason.
 */
#include "camac/StandLibraries.h"

#include "platform/DynamicLibrary.h"

#ifndef PELORIN_CAMAC_LIBRARY
#error "PELORIN_CAMAC_LIBRARY names the CAMAC controller library"
#endif
#ifndef PELORIN_PORT_LIBRARY
#error "PELORIN_PORT_LIBRARY names the parallel-port I/O library"
#endif
#ifndef PELORIN_CAMAC_NODE
#error "PELORIN_CAMAC_NODE is the node name passed to cdroute"
#endif
// sizeof counts the closing null, so 79 characters give 80, the size of Connection's nodeName;
// CamacSetNodeName checks only names set at run time.
static_assert(sizeof(PELORIN_CAMAC_NODE) <= 80,
              "PELORIN_CAMAC_NODE: the node name passed to cdroute holds at most 79 characters");

const char* BuiltInControllerLibrary() {
    return PELORIN_CAMAC_LIBRARY;
}

const char* BuiltInPortLibrary() {
    return PELORIN_PORT_LIBRARY;
}

const char* BuiltInControllerNode() {
    return PELORIN_CAMAC_NODE;
}

// Names the built-in libraries even after CamacSetLibraryName or UsePortLibrary chose another.
std::string StandLibrariesAdvice() {
    const std::string beside = platform::ExecutableDirectory();
    return std::string("a stand library is looked for beside the program (") +
           (beside.empty() ? std::string("its folder") : beside) +
           "), then on the system's search path; put the controller library " +
           BuiltInControllerLibrary() + " and the port library " + BuiltInPortLibrary() +
           " in one of those places";
}
