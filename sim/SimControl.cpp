// The simulator's control functions for tests: power-up, settings, the call record, the
// pulse hook and what the stand holds.
#include <cstddef>
#include <string>

#include "sim/SimControl.h"
#include "sim/SimStand.h"

using pelorin_sim::Stand;
using pelorin_sim::State;

extern "C" {

PELORIN_SIM_API void pelorin_sim_reset(void) {
    pelorin_sim::PowerUp(Stand());
}

// Parsing comes first, and a failure returns before ApplyChanged touches the running stand. On
// success, changed tells ApplyChanged which settings to carry over.
PELORIN_SIM_API int pelorin_sim_configure(const char* settings) {
    State& s = Stand();
    pelorin_sim::Changed changed;
    std::string problem;
    if (!pelorin_sim::ParseSettings(settings, s.settings, changed, problem)) {
        return 0;
    }
    pelorin_sim::ApplyChanged(s, changed);
    return 1;
}

// Sets only the flag: calls already kept stay in the record when recording is turned off.
PELORIN_SIM_API void pelorin_sim_record(int on) {
    Stand().recording = on != 0;
}

PELORIN_SIM_API void pelorin_sim_record_clear(void) {
    Stand().record.clear();
}

PELORIN_SIM_API int pelorin_sim_record_size(void) {
    return static_cast<int>(Stand().record.size());
}

// Entries count from 0 in the order they were appended. The caller gets a copy, which a later
// clear does not affect.
PELORIN_SIM_API int pelorin_sim_record_entry(int index, struct SimCall* out) {
    const State& s = Stand();
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= s.record.size()) {
        return 0;
    }
    *out = s.record[static_cast<size_t>(index)];
    return 1;
}

// Replaces the hook set before. The context pointer is stored as given, so what it points to must
// outlive its use by the hook.
PELORIN_SIM_API void pelorin_sim_set_pulse_hook(SimPulseHook hook, void* context) {
    State& s = Stand();
    s.hook = hook;
    s.hookContext = context;
}

PELORIN_SIM_API long pelorin_sim_pulse_count(void) {
    return Stand().pulses;
}

// Channels count from 1 here but the arrays from 0, so channel 2 reads index 1. Either pointer may
// be null when that value is not wanted.
PELORIN_SIM_API int pelorin_sim_delay_setting(int channel, int* code, int* tap) {
    const State& s = Stand();
    if (channel != 1 && channel != 2) {
        return 0;
    }
    if (code != nullptr) {
        *code = s.delay.code[channel - 1];
    }
    if (tap != nullptr) {
        *tap = s.delay.tap[channel - 1];
    }
    return 1;
}

// Unlike the delay unit's channels, these count from 0. A channel out of range leaves both outputs
// untouched.
PELORIN_SIM_API int pelorin_sim_channel_response(int channel, int threshold, double* halfCode,
                                                 double* noiseCodes) {
    if (channel < 0 || channel >= pelorin_sim::kChannels) {
        return 0;
    }
    // Locals take both results, so that a caller may pass null for either one.
    double half = 0;
    double noise = 0;
    pelorin_sim::ChannelResponse(Stand(), channel, threshold, half, noise);
    if (halfCode != nullptr) {
        *halfCode = half;
    }
    if (noiseCodes != nullptr) {
        *noiseCodes = noise;
    }
    return 1;
}

}  // extern "C"
