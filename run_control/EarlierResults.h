// Earlier results stay: a run never replaces a result file that, by the run record beside
// the condition file, a run of the same condition file with the same or a higher number
// wrote (a numbering that started again, a Run_Number set back by hand). Without a record
// nothing is known of earlier runs and the run goes on.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "run_control/FileRoles.h"

// Says on err each of files that holds such an earlier run's results, with that run, its
// end and how to go on; true when none does. run is this run's number.
bool EarlierResultsStay(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                        int32_t run, std::ostream& err);
