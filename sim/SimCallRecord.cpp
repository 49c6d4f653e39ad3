/*
 * Builds SimCall entries and appends them to the stand's record. Keep tests the recording flag
 * itself, while RecordRegister and RecordAction append unconditionally, so their callers must test
 * it first.
 */
#include "sim/SimCallRecord.h"

#include <cstring>

#include "sim/SimDataway.h"

namespace pelorin_sim {

SimCall NewCall(SimEntry entry) {
    SimCall call;
    // Zeroes the text arrays too, so a text that is not set later reads as empty.
    std::memset(&call, 0, sizeof call);
    call.entry = entry;
    return call;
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

void Keep(State& s, const SimCall& call) {
    if (s.recording) {
        s.record.push_back(call);
    }
}

PELORIN_SIM_COLD void RecordRegister(State& s, int b, int c, int n, int a) {
    SimCall call = NewCall(kSimCdreg);
    call.b = b;
    call.c = c;
    call.n = n;
    call.a = a;
    s.record.push_back(call);
}

PELORIN_SIM_COLD void RecordAction(State& s, SimEntry entry, int ext, int f, int data, bool q,
                                   int arg, int arg2) {
    SimCall call = CrateCall(entry, ext, arg);
    call.f = f;
    call.data = data;
    call.q = q ? 1 : 0;
    call.arg2 = arg2;
    s.record.push_back(call);
}

void CopyText(char* out, size_t size, const char* text) {
    if (text != nullptr) {
        // strncpy adds no terminator when the text fills size - 1 bytes, hence the explicit last
        // byte: a 16-byte field keeps 15 characters. size must be at least 1.
        std::strncpy(out, text, size - 1);
        out[size - 1] = '\0';
    }
}

}  // namespace pelorin_sim
