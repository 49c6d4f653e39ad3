#include "sim/SimGenerator.h"

#include <chrono>
#include <thread>

namespace pelorin_sim {
namespace {

// Holds a pulse back until its time at the set pulse rate, counted from the first pulse fired
// at that rate: a scan of N pulses then lasts at least (N - 1) / rate seconds on any machine.
void KeepPace(State& s) {
    const auto now = std::chrono::steady_clock::now();
    if (s.pacedPulses == 0) {
        s.paceStart = now;
    }
    const auto due =
        s.paceStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(s.pacedPulses) /
                                                        static_cast<double>(s.settings.pulseRate)));
    ++s.pacedPulses;
    // Some systems' sleeps end a little early: slept again until the time has come.
    while (std::chrono::steady_clock::now() < due) {
        std::this_thread::sleep_until(due);
    }
}

}  // namespace

bool Le32Action(State& s, int n, int f, int a, uint16_t& data) {
    Le32& m = s.le32[n];
    if (f == 16 && (a == 0 || a == 1)) {
        m.dac1[a] = data;
        return true;
    }
    if (f == 17 && (a == 0 || a == 1)) {
        m.dac2[a] = data;
        return true;
    }
    if (f == 16 && a == 4) {
        m.control = data;
        return true;
    }
    if (f == 25 && a == 0) {
        if (n == s.settings.generatorStation) {
            if (s.settings.pulseRate > 0) {
                KeepPace(s);
            }
            GeneratorPulse(s);
        }
        return true;
    }
    return false;
}

}  // namespace pelorin_sim
