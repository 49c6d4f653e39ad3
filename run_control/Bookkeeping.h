// The six numbers of one run, read from the condition file.
#pragma once

#include <cstdint>
#include <string>

struct Bookkeeping {
    int32_t conditionNumber = 0;
    int32_t slot1Number = 1;
    int32_t slot2Number = 2;
    int32_t chip1Number = 0;
    int32_t chip2Number = 0;
    int32_t runNumber = 0;  // the number of the current run, already counted
    // A number beyond the int32 range holds the nearest end of the range above; its text
    // here is the sign and digits as the condition file writes them, so that a refusal
    // names what the file holds. Empty for a number within the range.
    std::string conditionText;
    std::string slot1Text;
    std::string slot2Text;
    std::string chip1Text;
    std::string chip2Text;
};
