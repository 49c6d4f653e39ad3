/*
 * Keeps DAC and control words per station for the pulse model to read later, and turns F25 A0 into
 * a pulse.
 */
#include "sim/SimGenerator.h"

namespace pelorin_sim {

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
        // Another station still answers Q but fires nothing.
        if (n == s.settings.generatorStation) {
            GeneratorPulse(s);
        }
        return true;
    }
    return false;
}

}  // namespace pelorin_sim
