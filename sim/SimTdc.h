// The simulated TDC's answers to the dataway: its control registers, the mode load, the
// FIFO's single and block reads. The event a pulse leaves in the FIFO is the physics'.
#pragma once

#include <cstdint>

#include "sim/SimStand.h"

namespace pelorin_sim {

// One action F A of the TDC; returns Q.
bool TdcAction(State& s, int f, int a, uint16_t& data);
// The FIFO's read (F0 A0) repeated while Q, at most count times, the words taken at once:
// the same words, tally, Q and X as the repeated action.
int ReadFifoBlock(State& s, uint16_t* buffer, int count);
// Empties the FIFO.
void ClearFifo(Tdc& tdc);

}  // namespace pelorin_sim
