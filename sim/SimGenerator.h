// The simulated generator/DAC modules' answers to the dataway: the DACs of both chips, the
// control register and the fire command of the module at the generator station.
#pragma once

#include <cstdint>

#include "sim/SimStand.h"

namespace pelorin_sim {

// One action F A of the generator/DAC module at station n; returns Q.
bool Le32Action(State& s, int n, int f, int a, uint16_t& data);

}  // namespace pelorin_sim
