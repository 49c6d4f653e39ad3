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
    int entry;        // SimEntry
    int f;            // cssa, csubc: function code
    int b, c, n, a;   // cdreg: the register declared; cssa, csubc, ccc*: the register of ext
    int data;         // cssa: data word sent (writes, commands) or returned (reads);
                      // csubc: words transferred; WritePort: the byte; cdchn: its result
    int arg;          // csubc: requested count cb[0]; WritePort: the port; cdroute, cdchn: route;
                      // ccctype, cccbyp, cccoff, ccci: the second argument
    int q;            // cssa, csubc: Q of the action
    char text[80];    // cdroute: the node name
    int arg2;         // cdroute: the int argument before the node name; cdchn: the open
                      // argument; ccctype: the third argument; csubc: cb[3] at the call
    char system[16];  // cdroute: the first text ("unix")
    char iface[16];   // cdroute: the second text ("pmw")
};
// qrespn, xrespn: q holds the answer returned. cdchn: data holds its result. cssa with a
// read function: data holds the word returned; otherwise the word found in *data.

// Settings, "key=value" items separated by ';' (spaces around keys and values allowed):
//   tdc=N            station of the TDC (default 21)
//   generator=N      station of the generator/DAC module whose F25 fires pulses (23)
//   threshold=N      station of the module whose second DAC sets the chips' thresholds (23)
//                    (the TDC cannot share a station with either)
//   empty=N[,N...]   stations that hold no module (none); "empty=" empties the list
//   channel_fails=1  cdchn returns an even status: the channel does not open (0)
//   mode_load=never  F13 never gives Q, so a mode load never completes; mode_load=N: the
//                    load completes on the N-th F13 after its execute (1)
//   powerup_mode=M   TDC acquisition mode 0..3 at power-up; setting it re-powers the mode (1)
//   port=off         ActiveHW and IsDriverOpened return 0 (on)
//   seed=N           seed of the chip parameters and of the random stream; setting it
//                    restarts the stream (20261220)
//   events=W,W/W/... scripted TDC events: events separated by '/', each a comma-separated
//                    list of hexadecimal data words without header; an empty item is an
//                    event without data. Each pulse while the TDC is enabled takes the next
//                    event instead of the chips' hits; after the last one, pulses give a
//                    header and no data. Setting it restarts the script (none: physics)
//   events_repeat=1  after the last scripted event the script starts again (0)
//   noise_hits=P     chance in parts per million of a noise hit per channel and pulse at
//                    or below the channel's baseline; it halves with every 2 threshold
//                    codes above it. Noise hits lie anywhere in the TDC's range (300000)
//   afterpulses=P    chance in parts per million of an after-pulse per pulse hit (500)
//   pulse_rate=N     the generator fires at most N pulses a second, counted from the first
//                    pulse after the setting, so that a scan lasts as long on any machine
//                    (0: as fast as the machine runs)
//   dead=N[,N...]    TDC channels (0..15 slot 1's chip, 16..31 slot 2's) that never fire:
//                    no hit, no noise ("dead=" clears the list)
//   stuck=N[,N...]   channels that fire at every pulse at their latency, whatever the
//                    amplitude and the threshold
//   hot=N[,N...]     channels that also give a noise hit at every other pulse, whatever the
//                    threshold
// The environment variable PELORIN_SIM is read once, at the first call into the library.

// Back to power-up: default settings, no faults, empty record, recording off.
PELORIN_SIM_API void pelorin_sim_reset(void);
// Applies "key=value;key=value" settings (keys above).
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
// Generator pulses fired since power-up.
PELORIN_SIM_API long pelorin_sim_pulse_count(void);
// What the delay unit holds for its channel 1 or 2, as decoded from the port writes: the
// 4-bit code and the tap index (-1 when no tap bit is set). Returns 0 for another channel.
PELORIN_SIM_API int pelorin_sim_delay_setting(int channel, int* code, int* tap);

// What a channel (0..31) of the chips does at a threshold code, as the model has it: the
// generator code at which it fires on half of the pulses, and the RMS of its discriminator
// noise in generator codes (the width of its count S-curve). Returns 0 for another channel.
PELORIN_SIM_API int pelorin_sim_channel_response(int channel, int threshold, double* halfCode,
                                                 double* noiseCodes);
}  // extern "C"
