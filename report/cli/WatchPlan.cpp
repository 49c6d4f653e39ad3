/*
 * Puts the progress of a test plan on the page by joining two records through the plan's id: the
 * plan lines give the steps, chips and slots, the run record gives the run that carried out each
 * step. One loop over the steps both fills the table and, with criteria, judges the files of
 * finished runs into a tally per chip. The facts read those tallies, so they come after the loop.
 * Without a plan id or a begin line the page is left as it was.
 */
#include "report/cli/WatchPlan.h"

#include <map>
#include <optional>

#include "crate/MeasurementTable.h"
#include "record/PlanRecord.h"
#include "record/RecordReader.h"
#include "report/page/RunPage.h"
#include "report/read/StandState.h"

namespace report {

#if defined(PELORIN_WITH_RECORD)

namespace {

// What one chip's files say so far.
struct ChipSoFar {
    // Counts files, passed or failed, while failures holds one entry per failure: a file with
    // three failures adds 1 here and three there.
    int judged = 0;
    std::vector<std::string> failures;
};

void Count(ChipSoFar& chip, const AnalysedFile& file, const std::string& step) {
    if (!file.verdict || !file.verdict->judged) {
        return;
    }
    ++chip.judged;
    for (const std::string& failure : file.verdict->failures) {
        chip.failures.push_back(step);
        chip.failures.back() += ": " + failure;
    }
}

// The slot files of a run that has ended, as its record line lists them (slot 1's, then slot
// 2's, each followed by its additional file where the line says the slot), judged.
void JudgeRun(const RunRecord& run, const Criteria& criteria, const AnalysisSettings& settings,
              ChipSoFar chips[2]) {
    // A measurement the table does not know gives null: its files are still judged, but without a
    // spread file.
    const stand_crate::MeasurementRow* row =
        stand_crate::FindMeasurement(run.measurementName.c_str());
    const bool spreads = row != nullptr && row->additionalFiles == stand_crate::Results::kSpreads;
    std::vector<const RecordedFile*> bySlot[2];
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const RecordedFile& file = run.files[i];
        // Without a recorded slot the position decides, alternating: files 0, 1, 2 go to slots 1,
        // 2, 1. A recorded slot other than 1 or 2 drops the file.
        const int slot = file.slot ? *file.slot : static_cast<int>(i % 2) + 1;
        if (slot >= 1 && slot <= 2) {
            bySlot[slot - 1].push_back(&file);
        }
    }
    for (int k = 0; k < 2; ++k) {
        // The first file of a slot is the one judged, so if it was not written the slot is passed
        // over; the other slot is still judged.
        if (bySlot[k].empty() || !bySlot[k][0]->written) {
            continue;
        }
        FileFacts facts;
        facts.measurement = MeasurementNamed(run.measurementName);
        if (run.pulses > 0) {
            facts.pulses = run.pulses;
        }
        if (spreads && bySlot[k].size() > 1 && bySlot[k][1]->written) {
            facts.rmsPath = FromRunFolder(bySlot[k][1]->path, run.workingDirectory);
        }
        AnalysedFile analysed;
        std::string reason;
        // A file that cannot be analysed leaves the tally unchanged. Judge goes before Count,
        // which reads the verdict.
        if (AnalyseFile(FromRunFolder(bySlot[k][0]->path, run.workingDirectory), facts, settings,
                        analysed, reason)) {
            Judge(analysed, criteria);
            Count(chips[k], analysed, run.planStep);
        }
    }
}

}  // namespace

void AddPlan(PageContent& page, const std::string& conditionFile, const RunStateRead& state,
             const Criteria* criteria, const AnalysisSettings& settings) {
    const std::string& id = state.record.planId;
    if (id.empty()) {
        return;
    }
    std::optional<PlanLine> begin;
    std::optional<PlanLine> end;
    for (const PlanLine& line : ReadPlanLines(PlanRecordPath(conditionFile))) {
        if (line.planId != id) {
            continue;
        }
        if (line.event == "begin") {
            // A plan started again under the same id has a later begin line, which replaces the
            // steps and clears the old end: begin, end, begin reads as a plan still under way.
            begin = line;
            end.reset();
        } else if (line.event == "end") {
            end = line;
        }
    }
    if (!begin) {
        return;
    }
    // The last run of each step of this plan.
    std::map<std::string, RunRecord> runs;
    std::string reason;
    ReadRunRecord(
        RunRecordPath(conditionFile),
        [&](const RunRecord& run) {
            if (run.planId == id) {
                runs[run.planStep] = run;
            }
        },
        reason);

    PageTable table;
    table.table.header = {"step", "measurement", "run", "state"};
    int done = 0;
    ChipSoFar chips[2];
    for (const RecordedStep& step : begin->steps) {
        std::vector<std::string> row = {step.name, step.measurement, "", ""};
        const auto ran = runs.find(step.name);
        // Tested first, so that a step being run again shows as running, not by its previous
        // recorded run, and is not counted as done.
        if (state.running && step.name == state.record.planStep) {
            row[2] = std::to_string(state.run);
            const std::string left = TimeLeft(state);
            row[3] = "running: " + HowFar(state) + (left.empty() ? "" : ", " + left);
        } else if (ran != runs.end()) {
            // Any recorded run counts as done, however it ended; the state column tells how.
            ++done;
            row[2] = std::to_string(ran->second.numbers.runNumber);
            row[3] = "done: " + HowItEnded(StateOfRecordedRun(ran->second), false);
            if (criteria != nullptr) {
                JudgeRun(ran->second, *criteria, settings, chips);
            }
        } else if (step.earlier && step.run) {
            // Counted as done, but its files are not judged here and so are missing from the
            // chips' tallies.
            ++done;
            row[2] = std::to_string(*step.run);
            row[3] = "done in an earlier start of the plan";
        } else {
            row[3] = "to come, about " + Duration(step.estimatedSeconds) + " on the stand";
        }
        table.table.rows.push_back(row);
    }
    table.caption = "Test plan \"" + begin->name + "\" (" + id + "): " + std::to_string(done) +
                    " of " + std::to_string(begin->steps.size()) + " steps done";
    page.overview.push_back(table);

    for (int k = 0; k < 2; ++k) {
        const std::string chip = "chip " + std::to_string(begin->chips[k]) + " (slot " +
                                 std::to_string(begin->slots[k]) + ")";
        // The verdicts recorded at the plan's end replace the tally; a slot without one gets no
        // line.
        if (end) {
            for (const ChipVerdict& verdict : end->verdicts) {
                if (verdict.slot == begin->slots[k]) {
                    page.facts.push_back({chip + ", the plan's verdict", VerdictLine(verdict)});
                }
            }
            continue;
        }
        std::string soFar;
        // Has to be asked before the failures: without criteria nothing was judged, and the empty
        // list would read as "no failure in the 0 files".
        if (criteria == nullptr) {
            soFar = "not judged: give the watcher the plan's criteria (-criteria FILE)";
        } else if (chips[k].failures.empty()) {
            soFar = "no failure in the " + std::to_string(chips[k].judged) +
                    (chips[k].judged == 1 ? " file" : " files") +
                    " of the steps done (no verdict before the plan has ended)";
        } else {
            soFar = "failing: ";
            for (std::size_t i = 0; i < chips[k].failures.size(); ++i) {
                soFar += (i == 0 ? "" : "; ") + chips[k].failures[i];
            }
        }
        page.facts.push_back({chip + ", steps done so far", soFar});
    }
}

#endif

}  // namespace report
