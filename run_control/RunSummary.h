// The run's lines on the console: the summary of the condition file, the numbers and the
// settings before the scan, and the names of the files saved after it.
#pragma once

#include <ostream>

#include "run_control/Bookkeeping.h"
#include "run_control/RunFiles.h"
#include "run_control/RunOptions.h"

// The condition file as opened or created, the run's numbers and the scan's settings;
// flushed, so that they are on the console, or in the log, before a scan of hours starts.
void PrintSummary(const RunOptions& options, bool conditionFileOpened, const Bookkeeping& numbers,
                  std::ostream& out);

// The names of the four result files, as the run wrote or would have written them.
void PrintFilesSaved(const RunFiles& files, std::ostream& out);
