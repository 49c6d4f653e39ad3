// The simulated stand's five port library functions: the parallel port, with the delay
// unit behind it.
#include "camac/StandLibraries.h"
#include "sim/SimCallRecord.h"
#include "sim/SimControl.h"
#include "sim/SimStand.h"

using pelorin_sim::Stand;
using pelorin_sim::State;

extern "C" {

PELORIN_SIM_API void PELORIN_LIBCALL OpenDriver(void) {
    State& s = Stand();
    // With portOff set the driver stays closed; nothing is returned, so callers learn this from
    // IsDriverOpened.
    s.delay.driverOpen = !s.settings.portOff;
    pelorin_sim::Keep(s, pelorin_sim::NewCall(kSimOpenDriver));
}

PELORIN_SIM_API void PELORIN_LIBCALL CloseDriver(void) {
    State& s = Stand();
    s.delay.driverOpen = false;
    pelorin_sim::Keep(s, pelorin_sim::NewCall(kSimCloseDriver));
}

PELORIN_SIM_API int PELORIN_LIBCALL IsDriverOpened(void) {
    State& s = Stand();
    // portOff is checked again here, so switching the port off after a successful open turns the
    // answer from 1 to 0 while driverOpen stays true.
    const int result = s.delay.driverOpen && !s.settings.portOff ? 1 : 0;
    SimCall call = pelorin_sim::NewCall(kSimIsDriverOpened);
    call.data = result;
    pelorin_sim::Keep(s, call);
    return result;
}

PELORIN_SIM_API int PELORIN_LIBCALL ActiveHW(void) {
    State& s = Stand();
    const int result = s.settings.portOff ? 0 : 1;
    SimCall call = pelorin_sim::NewCall(kSimActiveHw);
    call.data = result;
    pelorin_sim::Keep(s, call);
    return result;
}

PELORIN_SIM_API void PELORIN_LIBCALL WritePort(unsigned short port, unsigned char value) {
    State& s = Stand();
    // The order of writes matters: the delay unit takes bit 6 as data only when bit 0 rises from
    // the previous data byte, so 0x40 followed by 0x41 shifts in a 1.
    pelorin_sim::PortWrite(s, port, value);
    if (s.recording) {
        SimCall call = pelorin_sim::NewCall(kSimWritePort);
        call.arg = port;
        call.data = value;
        s.record.push_back(call);
    }
}

}  // extern "C"
