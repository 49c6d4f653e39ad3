// The simulated stand's record of the calls it receives: one SimCall per call while
// recording is on, for tests to compare with the actions they expect.
#pragma once

#include <cstddef>

#include "sim/SimControl.h"
#include "sim/SimStand.h"

namespace pelorin_sim {

// A call of the entry point, every other field zero.
SimCall NewCall(SimEntry entry);
// A call of a crate entry point at ext, with ext's address filled in.
SimCall CrateCall(SimEntry entry, int ext, int arg);
// Keeps the call when recording is on.
void Keep(State& s, const SimCall& call);
// The record of cdreg (b, c, n, a) and of a single or block action at ext; called only
// while recording is on, and cold (PELORIN_SIM_COLD): the entry points' path stays short
// while recording is off.
void RecordRegister(State& s, int b, int c, int n, int a);
void RecordAction(State& s, SimEntry entry, int ext, int f, int data, bool q, int arg, int arg2);
// Copies text into a field of a call, cut to the field's size; null leaves it as it is.
void CopyText(char* out, size_t size, const char* text);

}  // namespace pelorin_sim
