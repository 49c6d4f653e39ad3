/*
 * Looks up each planned result file in the run record and returns false when an earlier write is
 * found for at least one of them.
 */
#include "run_control/EarlierResults.h"

#include "run_control/RunRecord.h"

bool EarlierResultsStay(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                        int32_t run, std::ostream& err) {
    bool stay = true;
    // Goes on after a hit, so that one start names every file in the way.
    for (const PlannedFile& file : files) {
        EarlierWrite earlier;
        if (!FindEarlierWrite(conditionFile, file.path, run, earlier)) {
            continue;
        }
        err << "pelorin: the " << file.role << " (" << file.option << ") " << file.path
            << " holds the results of run " << earlier.run << " of " << conditionFile;
        if (!earlier.end.empty()) {
            err << ", ended " << earlier.end;
        }
        // With run 5 and an earlier run 7, a Run_Number of 7 makes the next run 8, above the
        // recorded one.
        err << " (by " << earlier.record << "); run " << run
            << " would replace them: set Run_Number in " << conditionFile << " to at least "
            << earlier.run << ", or write into another directory (-dir)\n";
        stay = false;
    }
    return stay;
}
