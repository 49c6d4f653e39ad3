/*
 * Creates the process's single stand and puts it into its power-up state. Environment settings are
 * laid over the defaults afterwards, and a text that fails to parse leaves those defaults in
 * force. Both paths end in ApplyChanged, which carries settings into module state.
 */
#include "sim/SimStand.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/SimCallRecord.h"

namespace pelorin_sim {

// The one stand, built at the first call into the library.
State* g_stand = nullptr;

PELORIN_SIM_COLD State& NewStand() {
    g_stand = new State;
    PowerUp(*g_stand);
    const char* env = std::getenv("PELORIN_SIM");
    if (env != nullptr && *env != '\0') {
        Changed changed;
        std::string problem;
        if (ParseSettings(env, g_stand->settings, changed, problem)) {
            ApplyChanged(*g_stand, changed);
        } else {
            std::fprintf(stderr, "pelorin_sim: PELORIN_SIM ignored: %s\n", problem.c_str());
        }
    }
    return *g_stand;
}

void PowerUp(State& s) {
    s.settings = Settings();
    s.tdc = Tdc();
    for (Le32& m : s.le32) {
        m = Le32();
    }
    s.delay = DelayUnit();
    s.lastQ = false;
    s.lastX = false;
    s.pulses = 0;
    s.recording = false;
    s.record.clear();
    s.hook = nullptr;
    s.hookContext = nullptr;
    // Every flag is set because the modules were just cleared and must take up the default
    // settings.
    Changed all;
    all.seed = true;
    all.powerupMode = true;
    all.events = true;
    all.pulseRate = true;
    ApplyChanged(s, all);
}

void ApplyChanged(State& s, const Changed& changed) {
    if (changed.seed) {
        SeedModel(s);
    }
    if (changed.powerupMode) {
        // Only the top two bits change: mode 1 sets them to 0x4000 and the low 14 bits stay.
        s.tdc.reg[0] =
            static_cast<uint16_t>((s.tdc.reg[0] & 0x3FFF) | (s.settings.powerupMode << 14));
    }
    if (changed.events) {
        s.tdc.scriptNext = 0;
    }
    if (changed.pulseRate) {
        s.pacedPulses = 0;
    }
}

}  // namespace pelorin_sim
