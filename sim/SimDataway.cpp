/*
 * Routes each action to the module at its address and keeps the Q and X that later queries read.
 * Action finds the module by station, hands it the function and subaddress, and stores the outcome
 * in the shared State. RepeatAction loops over Action, so it leaves the Q and X of its last step.
 * A crate reset bypasses this path and changes the TDC's state directly.
 */
#include "sim/SimDataway.h"

#include "sim/SimGenerator.h"
#include "sim/SimTdc.h"

namespace pelorin_sim {

namespace {

// The module that answers at an address.
enum class Module { kNone, kTdc, kLe32 };

Module At(const State& s, const Address& at) {
    // An out-of-range station is refused before it can index the empty table.
    if (at.b != 1 || at.c != 1 || at.n < 1 || at.n >= kStations || s.settings.empty[at.n]) {
        return Module::kNone;
    }
    if (at.n == s.settings.tdcStation) {
        return Module::kTdc;
    }
    if (at.n == s.settings.generatorStation || at.n == s.settings.thresholdStation) {
        return Module::kLe32;
    }
    return Module::kNone;
}

}  // namespace

bool Action(State& s, int f, const Address& at, uint16_t& data) {
    const Module module = At(s, at);
    bool q = false;
    if (module == Module::kNone) {
        if (IsRead(f)) {
            data = 0;
        }
    } else {
        uint16_t word = IsRead(f) ? 0 : data;
        q = module == Module::kTdc ? TdcAction(s, f, at.a, word)
                                   : Le32Action(s, at.n, f, at.a, word);
        if (IsRead(f)) {
            data = word;
        }
    }
    s.lastQ = q;
    // X tells that a module is present, even when it refuses the function with no Q.
    s.lastX = module != Module::kNone;
    return q;
}

int RepeatAction(State& s, int f, const Address& at, uint16_t* buffer, int count) {
    int done = 0;
    while (done < count) {
        uint16_t word = buffer[done];
        if (!Action(s, f, at, word)) {
            break;
        }
        if (IsRead(f)) {
            buffer[done] = word;
        }
        ++done;
    }
    return done;
}

bool IsFifoRead(const State& s, int f, const Address& at) {
    return f == 0 && at.a == 0 && At(s, at) == Module::kTdc;
}

void CrateReset(State& s, int ext, bool initialise) {
    const Address at = Decode(ext);
    if (at.b != 1 || at.c != 1) {
        return;
    }
    ClearFifo(s.tdc);
    if (initialise) {
        s.tdc.enabled = false;
        s.tdc.loadStep = 0;
    }
}

}  // namespace pelorin_sim
