// The simulated crate's dataway: the addressing of (b, c, n, a) in an external address,
// which module answers at an address, single actions, block transfers and the crate's C
// and Z.
//
// Crate 1 of branch 1 holds the modules: the TDC, the generator/DAC module and the
// threshold module (the generator itself unless wired elsewhere). Every other station, and
// every other crate or branch, answers with no Q, no X and data 0.
#pragma once

#include <cstdint>

#include "sim/SimStand.h"

namespace pelorin_sim {

// F0 to F7 read a word from the module.
inline bool IsRead(int f) {
    return f >= 0 && f <= 7;
}

struct Address {
    int b, c, n, a;
};
// ext: branch in bits 20..27, crate in 16..19, station in 8..15, subaddress in 0..7.
inline int Encode(int b, int c, int n, int a) {
    return ((b & 0xFF) << 20) | ((c & 0xF) << 16) | ((n & 0xFF) << 8) | (a & 0xFF);
}
inline Address Decode(int ext) {
    return {(ext >> 20) & 0xFF, (ext >> 16) & 0xF, (ext >> 8) & 0xFF, ext & 0xFF};
}

// One dataway action; sets Q and X of the last action and returns Q.
bool Action(State& s, int f, const Address& at, uint16_t& data);
// A block transfer repeats the action while Q, at most count times; the words it did not
// transfer stay as they were. Returns the tally.
int RepeatAction(State& s, int f, const Address& at, uint16_t* buffer, int count);
// The TDC's FIFO read (F0 A0), the one block transfer the program makes at every pulse.
bool IsFifoRead(const State& s, int f, const Address& at);
// Crate clear C and dataway initialise Z stop the TDC's acquisition and empty its FIFO.
void CrateReset(State& s, int ext, bool initialise);

}  // namespace pelorin_sim
