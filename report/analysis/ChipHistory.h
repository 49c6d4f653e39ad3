// A chip's history ("-chip N"): every run that the run records name with chip N in one of
// its slots, oldest first, with its date, run, slot, measurement and files, and the summary
// of each of the chip's files that still holds the rows that run wrote.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"

namespace report {

// The run records to read: each argument that names a run record (a file called
// pelorin-runs.jsonl) is one; for each other argument (a result file or a folder) the
// record beside it and in the folder above it; with no argument, the current folder's.
// Each record once.
std::vector<std::string> RecordsFor(const std::vector<std::string>& arguments);

// Prints the history of chip on out, from the records. False, with reason, when no record
// can be read (none found, or this build reads no run record); a line that is not a whole
// record is passed over.
bool PrintChipHistory(std::int64_t chip, const std::vector<std::string>& records,
                      const AnalysisSettings& settings, std::ostream& out, std::string& reason);

}  // namespace report
