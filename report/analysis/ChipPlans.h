// The test plans a chip went through ("-chip N"): every plan of the records of plans beside
// the run records read, with chip N in one of its slots, and the plan's verdict on it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace report {

// Prints the plans of chip, oldest first, from the records of plans beside the run records
// given: each plan's name, file, id, when it ended (or that it has not, for a plan stopped
// or killed before its end), its runs and its verdict on the chip. Nothing when no record of
// plans names the chip.
void PrintChipPlans(std::int64_t chip, const std::vector<std::string>& runRecords,
                    std::ostream& out);

}  // namespace report
