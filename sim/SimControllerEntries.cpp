// The simulated stand's thirteen controller library entry points: the crate's dataway as
// the controller library gives it to the program.
#include "camac/StandLibraries.h"
#include "sim/SimCallRecord.h"
#include "sim/SimControl.h"
#include "sim/SimDataway.h"
#include "sim/SimStand.h"
#include "sim/SimTdc.h"

namespace pelorin_sim {
namespace {

// What qrespn and xrespn give: Q or X of the last action, 1 or 0, recorded in the call's q.
int LastResponse(State& s, SimEntry entry, bool response) {
    // Only the log depends on recording; asking leaves lastQ and lastX as they were.
    if (s.recording) {
        SimCall call = NewCall(entry);
        call.q = response ? 1 : 0;
        s.record.push_back(call);
    }
    return response ? 1 : 0;
}

}  // namespace
}  // namespace pelorin_sim

using pelorin_sim::Stand;
using pelorin_sim::State;

extern "C" {

// The arguments are only logged; each string is copied with its destination field's size as the
// limit.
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
    // The settings alone decide the outcome, 1 normally and 2 when a failing channel is simulated;
    // the arguments are not examined.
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

// Packs the address into one int that cssa and csubc later unpack with Decode. Example: b 1, c 1,
// n 5, a 0 gives 0x100000 + 0x10000 + 0x500 = 0x110500. Without ext there is nowhere to put it, so
// the result is 0, yet the call is still recorded.
PELORIN_SIM_API int PELORIN_LIBCALL cdreg(int* ext, int b, int c, int n, int a) {
    State& s = Stand();
    if (ext != nullptr) {
        *ext = pelorin_sim::Encode(b, c, n, a);
    }
    if (s.recording) {
        pelorin_sim::RecordRegister(s, b, c, n, a);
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
    // With true the reset also sets the TDC's enabled flag to false and its loadStep to 0.
    pelorin_sim::CrateReset(s, ext, true);
    pelorin_sim::Keep(s, pelorin_sim::CrateCall(kSimCccz, ext, 0));
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL cssa(int f, int ext, unsigned short* data, int* q) {
    State& s = Stand();
    // A null data pointer stands for a word of 0, so control functions can be issued without a
    // buffer.
    uint16_t word = data != nullptr ? *data : 0;
    const bool answer = pelorin_sim::Action(s, f, pelorin_sim::Decode(ext), word);
    // Only F0 to F7 write back; for other functions the caller's word stays as it was.
    if (data != nullptr && pelorin_sim::IsRead(f)) {
        *data = word;
    }
    if (q != nullptr) {
        *q = answer ? 1 : 0;
    }
    if (s.recording) {
        pelorin_sim::RecordAction(s, kSimCssa, ext, f, word, answer, 0, 0);
    }
    // The result says nothing about Q: 1 comes back even when no module answered, so callers look
    // at q or qrespn.
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL csubc(int f, int ext, unsigned short* buffer, int* cb) {
    State& s = Stand();
    // cb[0] is the count asked for and cb[1] receives the count done; cb[3] is read only while
    // recording, so cb needs four elements then.
    const int requested = cb != nullptr ? cb[0] : 0;
    const pelorin_sim::Address at = pelorin_sim::Decode(ext);
    int done = 0;
    // With no buffer or a count below 1 no action runs, so done stays 0 and lastQ and lastX still
    // belong to an earlier action.
    if (buffer != nullptr && requested > 0) {
        done = pelorin_sim::IsFifoRead(s, f, at)
                   ? pelorin_sim::ReadFifoBlock(s, buffer, requested)
                   : pelorin_sim::RepeatAction(s, f, at, buffer, requested);
    }
    if (cb != nullptr) {
        cb[1] = done;
    }
    if (s.recording) {
        pelorin_sim::RecordAction(s, kSimCsubc, ext, f, done, s.lastQ, requested,
                                  cb != nullptr ? cb[3] : 0);
    }
    return 1;
}

PELORIN_SIM_API int PELORIN_LIBCALL qrespn(void) {
    State& s = Stand();
    return pelorin_sim::LastResponse(s, kSimQrespn, s.lastQ);
}

PELORIN_SIM_API int PELORIN_LIBCALL xrespn(void) {
    State& s = Stand();
    return pelorin_sim::LastResponse(s, kSimXrespn, s.lastX);
}

}  // extern "C"
