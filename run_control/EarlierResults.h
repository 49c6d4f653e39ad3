// Earlier results stay: a run never replaces a result file that, by a run record, a run of
// the same condition file with the same or a higher number wrote (a numbering that started
// again, a Run_Number set back by hand). Without a record nothing is known of earlier runs
// and the run goes on.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "guard/KeptFiles.h"
#include "run_control/FileRoles.h"

// Says on err each of files that holds such an earlier run's results, with that run, its
// end and how to go on; true when none does. run is this run's number; kept knows what the
// records of the condition file's and the files' folders say.
bool EarlierResultsStay(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                        int32_t run, guard::KeptFiles& kept, std::ostream& err);
