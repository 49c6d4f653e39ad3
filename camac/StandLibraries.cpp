#include "camac/StandLibraries.h"

#ifndef PELORIN_CAMAC_LIBRARY
#error "PELORIN_CAMAC_LIBRARY names the CAMAC controller library"
#endif
#ifndef PELORIN_PORT_LIBRARY
#error "PELORIN_PORT_LIBRARY names the parallel-port I/O library"
#endif
#ifndef PELORIN_CAMAC_NODE
#error "PELORIN_CAMAC_NODE is the node name passed to cdroute"
#endif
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
