// The simulated stand's entry points: the thirteen controller functions, the five port
// functions and the control functions for tests.
//
// Crate 1 of branch 1 holds the modules: the TDC, the generator/DAC module and the
// threshold module (the generator itself unless wired elsewhere). Every other station, and
// every other crate or branch, answers with no Q, no X and data 0.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camac/StandLibraries.h"
#include "sim/SimControl.h"
#include "sim/SimStand.h"

namespace pelorin_sim {
namespace {

bool IsRead(int f) {
    return f >= 0 && f <= 7;
}

// ext: branch in bits 20..27, crate in 16..19, station in 8..15, subaddress in 0..7.
int Encode(int b, int c, int n, int a) {
    return ((b & 0xFF) << 20) | ((c & 0xF) << 16) | ((n & 0xFF) << 8) | (a & 0xFF);
}
struct Address {
    int b, c, n, a;
};
Address Decode(int ext) {
    return {(ext >> 20) & 0xFF, (ext >> 16) & 0xF, (ext >> 8) & 0xFF, ext & 0xFF};
}

SimCall NewCall(SimEntry entry) {
    SimCall call;
    std::memset(&call, 0, sizeof call);
    call.entry = entry;
    return call;
}

void Keep(State& s, const SimCall& call) {
    if (s.recording) {
        s.record.push_back(call);
    }
}

void CopyText(char* out, size_t size, const char* text) {
    if (text != nullptr) {
        std::strncpy(out, text, size - 1);
        out[size - 1] = '\0';
    }
}

enum class Module { kNone, kTdc, kLe32 };

Module At(const State& s, const Address& at) {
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

void ClearFifo(Tdc& tdc) {
    tdc.fifoEnd = 0;
    tdc.fifoRead = 0;
}

// One action of the TDC; returns Q.
bool TdcAction(State& s, int f, int a, uint16_t& data) {
    Tdc& tdc = s.tdc;
    if (f == 0 && a == 0) {
        if (tdc.FifoSize() == 0) {
            data = 0;
            return false;
        }
        data = tdc.fifo[tdc.fifoRead++];
        if (tdc.fifoRead == tdc.fifoEnd) {
            ClearFifo(tdc);
        }
        return true;
    }
    if (f == 1 && a >= 0 && a <= 4) {
        data = tdc.reg[a];
        return true;
    }
    if (f == 17 && a >= 0 && a <= 4) {
        if (a == 0) {
            // The mode bits belong to the mode load; a register write keeps them.
            tdc.reg[0] = static_cast<uint16_t>((data & 0x3FFF) | (tdc.reg[0] & 0xC000));
        } else {
            tdc.reg[a] = data;
        }
        return true;
    }
    if (a != 0 && !(f == 26 && a == 1)) {
        return false;
    }
    switch (f) {
        case 9:
            ClearFifo(tdc);
            return true;
        case 26:
            tdc.enabled = true;
            return true;
        case 30:
            tdc.loadStep = 1;
            return true;
        case 20:
        case 21:
        case 22:
        case 23:
            if (tdc.loadStep == 1) {
                tdc.loadStep = 2;
                tdc.loadMode = f - 20;
            }
            return true;
        case 25:
            if (tdc.loadStep == 2) {
                tdc.loadStep = 3;
                tdc.loadTests = 0;
            }
            return true;
        case 13:
            if (s.settings.modeLoadAfter == 0) {
                return false;
            }
            if (tdc.loadStep == 3) {
                if (++tdc.loadTests < s.settings.modeLoadAfter) {
                    return false;
                }
                tdc.reg[0] = static_cast<uint16_t>((tdc.reg[0] & 0x3FFF) | (tdc.loadMode << 14));
                tdc.loadStep = 0;
            }
            return tdc.loadStep == 0;
        default:
            return false;
    }
}

// One action of a generator/DAC module; returns Q.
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
            GeneratorPulse(s);
        }
        return true;
    }
    return false;
}

// One dataway action; sets Q and X of the last action and returns Q.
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
    s.lastX = module != Module::kNone;
    return q;
}

// A block transfer repeats the action while Q, at most count times; the words it did not
// transfer stay as they were. Returns the tally.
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

// The TDC's FIFO read (F0 A0), the one block transfer the program makes at every pulse.
bool IsFifoRead(const State& s, int f, const Address& at) {
    return f == 0 && at.a == 0 && At(s, at) == Module::kTdc;
}

// RepeatAction for the FIFO read, the words taken at once: the same words, tally, Q and X.
int ReadFifoBlock(State& s, uint16_t* buffer, int count) {
    Tdc& tdc = s.tdc;
    const size_t available = tdc.FifoSize();
    const int done = available < static_cast<size_t>(count) ? static_cast<int>(available) : count;
    std::copy(tdc.fifo.begin() + static_cast<std::ptrdiff_t>(tdc.fifoRead),
              tdc.fifo.begin() + static_cast<std::ptrdiff_t>(tdc.fifoRead) + done, buffer);
    tdc.fifoRead += static_cast<size_t>(done);
    if (tdc.fifoRead == tdc.fifoEnd) {
        ClearFifo(tdc);
    }
    // The action after the last word found the FIFO empty, unless the count ended first.
    s.lastQ = done == count;
    s.lastX = true;
    return done;
}

// Crate clear C and dataway initialise Z stop the TDC's acquisition and empty its FIFO.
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

SimCall CrateCall(SimEntry entry, int ext, int arg) {
    SimCall call = NewCall(entry);
    const Address at = Decode(ext);
    call.b = at.b;
    call.c = at.c;
    call.n = at.n;
    call.a = at.a;
    call.arg = arg;
    return call;
}

// The one stand, built at the first call into the library.
State* g_stand = nullptr;

State& NewStand() {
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

}  // namespace

State& Stand() {
    return g_stand != nullptr ? *g_stand : NewStand();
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
    Changed all;
    all.seed = true;
    all.powerupMode = true;
    all.events = true;
    ApplyChanged(s, all);
}

void ApplyChanged(State& s, const Changed& changed) {
    if (changed.seed) {
        SeedModel(s);
    }
    if (changed.powerupMode) {
        s.tdc.reg[0] =
            static_cast<uint16_t>((s.tdc.reg[0] & 0x3FFF) | (s.settings.powerupMode << 14));
    }
    if (changed.events) {
        s.tdc.scriptNext = 0;
    }
}

}  // namespace pelorin_sim

using pelorin_sim::Stand;
using pelorin_sim::State;

// ---- controller library -----------------------------------------------------------------

extern "C" {

PELORIN_SIM_API int PELORIN_LIBCALL cdroute(const char* system, const char* iface, int value,
                                            const char* node, int route) {
    State& s = Stand();
    SimCall call = pelorin_sim::NewCall(kSimCdroute);
    call.arg = route;
    call.arg2 = value;
    pelorin_sim::CopyText(call.text, sizeof call.text, node);
    pelorin_sim::CopyText(call.system, sizeof call.system, system);
    pelorin_sim::CopyText(call.iface, sizeof call.iface, iface);
    pelorin_sim::Keep(s, call);
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cdchn(int branch, int open, int route) {
    State& s = Stand();
    const int result = s.settings.channelFails ? 2 : 1;
    SimCall call = pelorin_sim::NewCall(kSimCdchn);
    call.b = branch;
    call.arg = route;
    call.arg2 = open;
    call.data = result;
    pelorin_sim::Keep(s, call);
    return result;
}

PELORIN_SIM_API int PELORIN_LIBCALL ccctype(int branch, int second, int third) {
    State& s = Stand();
    SimCall call = pelorin_sim::NewCall(kSimCcctype);
    call.b = branch;
    call.arg = second;
    call.arg2 = third;
    pelorin_sim::Keep(s, call);
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cdreg(int* ext, int b, int c, int n, int a) {
    State& s = Stand();
    if (ext != nullptr) {
        *ext = pelorin_sim::Encode(b, c, n, a);
    }
    if (s.recording) {
        SimCall call = pelorin_sim::NewCall(kSimCdreg);
        call.b = b;
        call.c = c;
        call.n = n;
        call.a = a;
        s.record.push_back(call);
    }
    return ext != nullptr ? 1 : 0;
}

PELORIN_SIM_API int PELORIN_LIBCALL cccbyp(int ext, int value) {
    State& s = Stand();
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCccbyp, ext, value));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cccoff(int ext, int value) {
    State& s = Stand();
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCccoff, ext, value));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL ccci(int ext, int value) {
    State& s = Stand();
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCcci, ext, value));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cccc(int ext) {
    State& s = Stand();
    pelorin_sim::CrateReset(s, ext, false);
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCccc, ext, 0));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cccz(int ext) {
    State& s = Stand();
    pelorin_sim::CrateReset(s, ext, true);
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCccz, ext, 0));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cssa(int f, int ext, unsigned short* data, int* q) {
    State& s = Stand();
    uint16_t word = data != nullptr ? *data : 0;
    const bool answer = pelorin_sim::Action(s, f, pelorin_sim::Decode(ext), word);
    if (data != nullptr && pelorin_sim::IsRead(f)) {
        *data = word;
    }
    if (q != nullptr) {
        *q = answer ? 1 : 0;
    }
    if (s.recording) {
        SimCall call = pelorin_sim::CrateCall(kSimCssa, ext, 0);
        call.f = f;
        call.data = word;
        call.q = answer ? 1 : 0;
        s.record.push_back(call);
    }
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL csubc(int f, int ext, unsigned short* buffer, int* cb) {
    State& s = Stand();
    const int requested = cb != nullptr ? cb[0] : 0;
    const pelorin_sim::Address at = pelorin_sim::Decode(ext);
    int done = 0;
    if (buffer != nullptr && requested > 0) {
        done = pelorin_sim::IsFifoRead(s, f, at)
                   ? pelorin_sim::ReadFifoBlock(s, buffer, requested)
                   : pelorin_sim::RepeatAction(s, f, at, buffer, requested);
    }
    if (cb != nullptr) {
        cb[1] = done;
    }
    if (s.recording) {
        SimCall call = pelorin_sim::CrateCall(kSimCsubc, ext, requested);
        call.f = f;
        call.data = done;
        call.q = s.lastQ ? 1 : 0;
        call.arg2 = cb != nullptr ? cb[3] : 0;
        s.record.push_back(call);
    }
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL qrespn(void) {
    State& s = Stand();
    if (s.recording) {
        SimCall call = pelorin_sim::NewCall(kSimQrespn);
        call.q = s.lastQ ? 1 : 0;
        s.record.push_back(call);
    }
    return s.lastQ ? 1 : 0;
}

PELORIN_SIM_API int PELORIN_LIBCALL xrespn(void) {
    State& s = Stand();
    if (s.recording) {
        SimCall call = pelorin_sim::NewCall(kSimXrespn);
        call.q = s.lastX ? 1 : 0;
        s.record.push_back(call);
    }
    return s.lastX ? 1 : 0;
}

// ---- port library -----------------------------------------------------------------------

PELORIN_SIM_API void PELORIN_LIBCALL OpenDriver(void) {
    State& s = Stand();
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
    pelorin_sim::PortWrite(s, port, value);
    if (s.recording) {
        SimCall call = pelorin_sim::NewCall(kSimWritePort);
        call.arg = port;
        call.data = value;
        s.record.push_back(call);
    }
}

// ---- control of the simulator -----------------------------------------------------------

PELORIN_SIM_API void pelorin_sim_reset(void) {
    pelorin_sim::PowerUp(Stand());
}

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

PELORIN_SIM_API void pelorin_sim_record(int on) {
    Stand().recording = on != 0;
}

PELORIN_SIM_API void pelorin_sim_record_clear(void) {
    Stand().record.clear();
}

PELORIN_SIM_API int pelorin_sim_record_size(void) {
    return static_cast<int>(Stand().record.size());
}

PELORIN_SIM_API int pelorin_sim_record_entry(int index, struct SimCall* out) {
    const State& s = Stand();
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= s.record.size()) {
        return 0;
    }
    *out = s.record[static_cast<size_t>(index)];
    return 1;
}

PELORIN_SIM_API void pelorin_sim_set_pulse_hook(SimPulseHook hook, void* context) {
    State& s = Stand();
    s.hook = hook;
    s.hookContext = context;
}

PELORIN_SIM_API long pelorin_sim_pulse_count(void) {
    return Stand().pulses;
}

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

PELORIN_SIM_API int pelorin_sim_channel_response(int channel, int threshold, double* halfCode,
                                                 double* noiseCodes) {
    if (channel < 0 || channel >= pelorin_sim::kChannels) {
        return 0;
    }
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
