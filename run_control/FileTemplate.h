// File names built from a template holding the words "run", "slot", "cond" and "chip".
#pragma once

#include <string>

#include "run_control/Bookkeeping.h"

// Builds the slot-1 and slot-2 names of a pair from the template and the run's numbers and
// puts them into the two targets, replacing what they held. Each word is replaced at its
// first occurrence only, by the run number, the slot's number, the condition number and
// the slot's chip number; everything else is copied unchanged.
void ExpandTemplate(const char* pattern, const Bookkeeping& bookkeeping, std::string& slot1Target,
                    std::string& slot2Target);
