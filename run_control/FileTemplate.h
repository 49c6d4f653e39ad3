// File names built from a template holding the words "run", "slot", "cond" and "chip".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "run_control/Bookkeeping.h"

// Builds the slot-1 and slot-2 names of a pair from the template and the run's numbers and
// puts them into the two targets, replacing what they held. Each word is replaced at its
// first occurrence only, by the run number, the slot's number, the condition number and
// the slot's chip number; everything else is copied unchanged.
void ExpandTemplate(const char* pattern, const Bookkeeping& bookkeeping, std::string& slot1Target,
                    std::string& slot2Target);

// Checks the numbers that the template puts into the names of its pair: a slot number is
// one digit, 0 to 9; a run, condition or chip number has at most 9 characters, a minus sign
// included. Each number that does not fit is named on err with the option that gave the
// template and the condition-file key the number came from; true when all fit. A number
// whose word the template does not hold goes into no name and is not checked.
bool TemplateNumbersFit(const char* option, const char* pattern, const Bookkeeping& bookkeeping,
                        std::ostream& err);

// A number of the condition file that a template puts into a name.
struct TemplateNumber {
    const char* key;   // the condition-file key it comes from
    const char* what;  // the number's name in a message ("chip number")
    int32_t value;     // as read
    int slot;          // the name it goes into: 0 slot 1's, 1 slot 2's, -1 both
    bool hasDefault;   // a missing key gives a number of the stand's own (the slots' 1 and 2)
};

// The condition-file numbers the template puts into its names, in the order of kWords (the
// run number, which the run counts, aside).
std::vector<TemplateNumber> TemplateNumbers(const char* pattern, const Bookkeeping& bookkeeping);
