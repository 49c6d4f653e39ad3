// The six numbers of one run, read from the condition file.
#pragma once

#include <cstdint>

struct Bookkeeping {
    int32_t conditionNumber = 0;
    int32_t slot1Number = 1;
    int32_t slot2Number = 2;
    int32_t chip1Number = 0;
    int32_t chip2Number = 0;
    int32_t runNumber = 0;  // the number of the current run, already counted
};
