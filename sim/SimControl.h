// Control of the simulated stand for tests: settings, faults, the record of every call.
//
// The program never includes this header; it reaches the simulator only through the entry
// points of camac/StandLibraries.h. Test programs link the simulator library directly and
// share the one instance that the program loads. A process started by a test takes its
// settings from the environment variable PELORIN_SIM, in the same "key=value;key=value"
// form that pelorin_sim_configure takes.
#pragma once

#if defined(_WIN32)
#if defined(PELORIN_SIM_BUILD)
#define PELORIN_SIM_API __declspec(dllexport)
#else
#define PELORIN_SIM_API __declspec(dllimport)
#endif
#else
#define PELORIN_SIM_API __attribute__((visibility("default")))
#endif

extern "C" {

// Which entry point a recorded call went to.
enum SimEntry {
    kSimCdroute = 1,
    kSimCdchn,
    kSimCcctype,
    kSimCdreg,
    kSimCccbyp,
    kSimCccoff,
    kSimCcci,
    kSimCccc,
    kSimCccz,
    kSimCssa,
    kSimCsubc,
    kSimQrespn,
    kSimXrespn,
    kSimOpenDriver,
    kSimCloseDriver,
    kSimIsDriverOpened,
    kSimActiveHw,
    kSimWritePort
};

// One recorded call. Fields an entry point does not have stay 0.
struct SimCall {
    int entry;  // SimEntry
    int f;      // cssa, csubc: function code
    int b, c, n, a;  // cdreg: the register declared; cssa, csubc, ccc*: the register of ext
    int data;   // cssa: data word sent (writes, commands) or returned (reads);
                // csubc: words transferred; WritePort: the byte; cdchn: its result
    int arg;    // csubc: requested count cb[0]; WritePort: the port; cdroute, cdchn: route;
                // ccctype, cccbyp, cccoff, ccci: the second argument
    int q;      // cssa, csubc: Q of the action
    char text[80];  // cdroute: the node name
};

// Back to power-up: default settings, no faults, empty record, recording off.
PELORIN_SIM_API void pelorin_sim_reset(void);
// Applies "key=value;key=value" settings (see sim/README or SimSettings.cpp for keys).
// Returns 0 and changes nothing when a key or value is not understood.
PELORIN_SIM_API int pelorin_sim_configure(const char* settings);
// Recording of calls: on (1) or off (0); clear; size; one entry (0 when out of range).
PELORIN_SIM_API void pelorin_sim_record(int on);
PELORIN_SIM_API void pelorin_sim_record_clear(void);
PELORIN_SIM_API int pelorin_sim_record_size(void);
PELORIN_SIM_API int pelorin_sim_record_entry(int index, struct SimCall* out);
// Called after every generator pulse (F25 at the generator) with the number of pulses so
// far, so that a test can act between pulses (for instance set the crate's stop flag).
typedef void (*SimPulseHook)(long pulses, void* context);
PELORIN_SIM_API void pelorin_sim_set_pulse_hook(SimPulseHook hook, void* context);

}  // extern "C"
