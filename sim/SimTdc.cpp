/*
 * Turns dataway actions into reads and changes of the TDC state, with the returned bool as Q. A
 * mode load advances through loadStep: F30, one of F20 to F23, F25, then F13 tests, the last of
 * which writes the mode into register 0. Single and block reads consume the same FIFO through
 * fifoRead and put both positions back to 0 once it is empty.
 */
#include "sim/SimTdc.h"

#include <algorithm>
#include <cstddef>

namespace pelorin_sim {

void ClearFifo(Tdc& tdc) {
    tdc.fifoEnd = 0;
    tdc.fifoRead = 0;
}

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
    // From here on only subaddress 0 is answered, except that F26 also accepts A1.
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
            // A mode chosen without a preceding F30 changes nothing, yet Q is still true; F25
            // treats a wrong order the same way.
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
            // With 0 the test fails even when no load is under way.
            if (s.settings.modeLoadAfter == 0) {
                return false;
            }
            if (tdc.loadStep == 3) {
                // With modeLoadAfter at 3, the first two tests after F25 return false and the
                // third stores the mode.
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

}  // namespace pelorin_sim
