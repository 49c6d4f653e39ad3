/*
 * For each planned file, searches the kept files for the record that stands against this run, and
 * reports on err what it finds.
 */
#include "run_control/EarlierResults.h"

#include "platform/FileIdentity.h"

bool EarlierResultsStay(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                        int32_t run, guard::KeptFiles& kept, std::ostream& err) {
    bool stay = true;
    for (const PlannedFile& file : files) {
        // The highest-numbered run of this condition file that wrote the file, if any.
        const guard::KeptFile* earlier = nullptr;
        for (const guard::KeptFile* found : kept.Matching(file.path)) {
            // A record with this run's own number counts too: for run 5, records of runs 4, 5 and
            // 7 pass over 4 and end at 7.
            if (found->kind == guard::Kept::kRecordedResult && found->write.run >= run &&
                (earlier == nullptr || found->write.run > earlier->write.run) &&
                platform::SameFile(found->write.conditionFile, conditionFile)) {
                earlier = found;
            }
        }
        if (earlier == nullptr) {
            continue;
        }
        err << "pelorin: the " << file.role << " (" << file.option << ") " << file.path
            << " holds the results of run " << earlier->write.run << " of " << conditionFile;
        if (!earlier->write.end.empty()) {
            err << ", ended " << earlier->write.end;
        }
        // The number named is enough, since the condition file's reading adds one: Run_Number=7
        // makes the next run 8.
        err << " (by " << earlier->record << "); run " << run
            << " would replace them: set Run_Number in " << conditionFile << " to at least "
            << earlier->write.run << ", or write into another directory (-dir)\n";
        // No return here, so that one refusal names every file concerned.
        stay = false;
    }
    return stay;
}
