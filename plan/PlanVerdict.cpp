/*
 * Turns the runs of a plan's steps into one verdict per chip, and those verdicts into the chip
 * pair's page. JudgePlan passes each step and slot to JudgeStep, which either adds a reason why
 * the chip can't be judged or analyses the slot's file, judges it by the plan's criteria and keeps
 * the result. The analysed files gather in the PlanVerdict, which WritePlanPage needs filled,
 * since it draws its inputs, facts and verdict text from there.
 */
#include "plan/PlanVerdict.h"

#include <filesystem>

#include "platform/FileIdentity.h"
#include "report/analysis/Criteria.h"
#include "report/analysis/SlotSummary.h"
#include "report/cli/ReportRun.h"
#include "report/page/ReportPage.h"
#include "report/render/Plot.h"

namespace plan {
namespace {

namespace fs = std::filesystem;

// The record's entry of the file at path; null when the run did not list it.
const RunFileLine* RecordedFile(const StepRun& run, const std::string& path) {
    // Files are matched by identity through SameFile and not by comparing the text of the paths,
    // as the record and the plan may spell the same path differently. The pointer returned points
    // into run.files and is valid only as long as the run is.
    for (const RunFileLine& file : run.files) {
        if (platform::SameFile(file.path, path)) {
            return &file;
        }
    }
    return nullptr;
}

// Compares the size only. A file that is gone gives an error and so counts as changed.
bool StillAsRecorded(const RunFileLine& file) {
    std::error_code error;
    const auto size = fs::file_size(fs::path(file.path), error);
    return !error && static_cast<int64_t>(size) == file.bytes;
}

// The reasons of a failed verdict as the verdict line gives them: a flag's count that the
// criteria do not allow becomes its channels ("ch 5 dead"), everything else stays as the
// report says it.
std::vector<std::string> Reasons(const report::AnalysedFile& analysed) {
    // The caller must make sure that analysed.verdict holds a value, as it is read here without a
    // test.
    std::vector<std::string> reasons;
    for (const std::string& failure : analysed.verdict->failures) {
        const report::SlotCount* flag = nullptr;
        for (const report::SlotCount& count : analysed.counts) {
            // The space after the name keeps a count from matching a failure whose name merely
            // begins with the same letters.
            if (count.flag && failure.rfind(count.name + " ", 0) == 0) {
                flag = &count;
            }
        }
        if (flag == nullptr) {
            reasons.push_back(failure);
            continue;
        }
        // "dead_channels" becomes "dead", and "stuck_low_channels" would become "stuck low". A
        // name without the suffix is kept whole, because rfind then gives npos.
        std::string word = flag->name.substr(0, flag->name.rfind("_channels"));
        for (char& c : word) {
            c = c == '_' ? ' ' : c;
        }
        // One failure becomes one reason per flagged channel, numbered from 0: channels 5 and 9
        // give "ch 5 dead" and "ch 9 dead".
        for (std::size_t c = 0; c < 16; ++c) {
            if (flag->channels[c]) {
                reasons.push_back("ch " + std::to_string(c) + " " + word);
            }
        }
    }
    return reasons;
}

// A figure as the report's summary gives it, to its decimals: the same on every system.
double Shown(double value, int decimals) {
    // Going through the text drops the digits beyond the decimals shown, so that the stored figure
    // equals the printed one.
    return std::stod(report::Fixed(value, decimals));
}

// Puts the channel figures first and the counts after them. A figure without a spread is still
// listed, by its name and with the default values, so no name drops out of the list.
std::vector<ChipMeasurement::Figure> SummaryFigures(const report::AnalysedFile& analysed) {
    std::vector<ChipMeasurement::Figure> figures;
    for (const report::ChannelFigure& f : analysed.figures) {
        ChipMeasurement::Figure figure;
        figure.name = f.name;
        if (const std::optional<report::FigureSpread> s = report::SpreadOf(f)) {
            // The decimals of the summary's table: the mean and spread with at least two.
            const int d = f.decimals;
            // A figure with 0 decimals has its mean and spread kept to 2 and its lowest and
            // highest to 0; with 3 decimals all four are kept to 3.
            const int m = d > 2 ? d : 2;
            figure.mean = Shown(s->mean, m);
            figure.spread = Shown(s->spread, m);
            figure.lowest = Shown(s->lowest, d);
            figure.highest = Shown(s->highest, d);
            figure.channels = s->channels;
        }
        figures.push_back(figure);
    }
    for (const report::SlotCount& c : analysed.counts) {
        ChipMeasurement::Figure figure;
        figure.name = c.name;
        figure.count = true;
        figure.mean = c.value;
        figures.push_back(figure);
    }
    return figures;
}

// Judges slot k's file of one step for its chip.
void JudgeStep(const Plan& plan, const JudgedStep& judged, int k, ChipVerdict& chip,
               PlanVerdict& verdict) {
    const PlanStep& step = *judged.step;
    const std::string which = "step " + std::to_string(judged.number) + " (" + step.name + ")";
    if (!judged.run) {
        chip.reasons.push_back(which + " has no run");
        return;
    }
    const StepRun& run = *judged.run;
    // Status 4 is told apart from the other failures because its wording must begin exactly as
    // MergeStandFaults expects; change the two together.
    if (run.status == 4) {
        chip.reasons.push_back("stand fault in step " + std::to_string(judged.number));
        return;
    }
    if (run.status != 0) {
        chip.reasons.push_back(which + " ended with status " + std::to_string(run.status));
        return;
    }
    // Returns without a reason, so such a step neither helps nor harms the chip's verdict.
    if (step.measurement->slotFiles == stand_crate::Results::kNone) {
        return;  // the measurement writes no file to judge
    }
    // paths holds the two slot files at 0 and 1 and the additional files of the same slots at 2
    // and 3, hence k here and 2 + k below.
    const std::string& path = judged.paths[k];
    const RunFileLine* recorded = path.empty() ? nullptr : RecordedFile(run, path);
    if (recorded == nullptr || !recorded->written) {
        chip.reasons.push_back(which + " wrote no slot " + std::to_string(k + 1) + " file");
        return;
    }
    report::FileFacts facts;
    facts.measurement = report::MeasurementNamed(step.measurement->name);
    facts.pulses = step.settings.parameters.pulses;
    const bool withRms = step.measurement->additionalFiles != stand_crate::Results::kNone;
    const RunFileLine* rms =
        withRms && !judged.paths[2 + k].empty() ? RecordedFile(run, judged.paths[2 + k]) : nullptr;
    // A missing additional file is no reason against the chip here: the slot's file is then
    // analysed without rmsPath.
    if (rms != nullptr && rms->written) {
        facts.rmsPath = rms->path;
    }
    // Both files are checked before the analysis, so that a file changed since the run is not
    // judged as this run's result. rms may be null here.
    for (const RunFileLine* file : {recorded, rms}) {
        if (file != nullptr && file->written && !StillAsRecorded(*file)) {
            chip.reasons.push_back(which + "'s file " + file->path +
                                   " is no longer as its run wrote it");
            verdict.filesUnusable = true;
            return;
        }
    }
    report::AnalysedFile analysed;
    std::string reason;
    if (!report::AnalyseFile(recorded->path, facts, {}, analysed, reason)) {
        chip.reasons.push_back(which + ": " + reason);
        verdict.filesUnusable = true;
        return;
    }
    report::Judge(analysed, plan.criteria);
    ChipMeasurement m;
    m.step = step.name;
    m.measurement = step.measurement->name;
    m.run = run.run;
    m.file = recorded->path;
    // A file that the criteria don't judge still gets its measurement entry and its place among
    // the verdict's files; it just doesn't count towards passed or failed.
    m.judged = analysed.verdict && analysed.verdict->judged;
    m.pass = m.judged && analysed.verdict->pass;
    if (m.judged && !m.pass) {
        m.reasons = Reasons(analysed);
    }
    m.figures = SummaryFigures(analysed);
    chip.measurements.push_back(m);
    // The move must stay last, since the reasons and figures above are read from analysed.
    verdict.files.push_back(std::move(analysed));
}

// "stand fault in step 1", "stand fault in step 3" as one reason: "stand fault in steps 1
// and 3".
void MergeStandFaults(std::vector<std::string>& reasons) {
    // Must be the same text that JudgeStep writes for status 4, as the step number is taken from
    // what follows it.
    const std::string prefix = "stand fault in step ";
    std::vector<std::string> steps;
    std::vector<std::string> others;
    for (const std::string& reason : reasons) {
        if (reason.rfind(prefix, 0) == 0) {
            steps.push_back(reason.substr(prefix.size()));
        } else {
            others.push_back(reason);
        }
    }
    if (steps.size() < 2) {
        return;
    }
    std::string list;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Steps 1, 2 and 3 give "1, 2 and 3": no separator before the first, " and " before the
        // last, a comma before those between.
        list += (i == 0 ? "" : (i + 1 == steps.size() ? " and " : ", ")) + steps[i];
    }
    // The merged reason moves to the front, and the other reasons follow in their old order.
    reasons = {"stand fault in steps " + list};
    reasons.insert(reasons.end(), others.begin(), others.end());
}

}  // namespace

PlanVerdict JudgePlan(const Plan& plan, const std::vector<JudgedStep>& steps,
                      const int32_t chips[2], const int32_t slots[2]) {
    PlanVerdict verdict;
    std::vector<ChipVerdict> judged(2);
    // File by file in the order of the steps, slot 1 then slot 2: the page's order.
    for (const JudgedStep& step : steps) {
        for (int k = 0; k < 2; ++k) {
            JudgeStep(plan, step, k, judged[static_cast<std::size_t>(k)], verdict);
        }
    }
    for (int k = 0; k < 2; ++k) {
        ChipVerdict& chip = judged[static_cast<std::size_t>(k)];
        chip.chip = chips[k];
        chip.slot = slots[k];
        // Kept apart from chip.reasons, which at this point holds only what kept a file from being
        // judged; the test below relies on that difference.
        std::vector<std::string> failed;
        for (const ChipMeasurement& m : chip.measurements) {
            if (!m.judged) {
                continue;
            }
            ++chip.judged;
            if (m.pass) {
                ++chip.passed;
            }
            for (const std::string& reason : m.reasons) {
                failed.push_back(m.measurement + " " + reason);
            }
        }
        MergeStandFaults(chip.reasons);
        // Any such reason outweighs the results: a chip with two files failed and one step without
        // a run is not judged rather than failed, and its failed criteria are left out of the
        // reasons. A chip with no judged file can't pass either.
        if (!chip.reasons.empty() || chip.judged == 0) {
            chip.outcome = PlanOutcome::kNotJudged;
            if (chip.reasons.empty()) {
                chip.reasons.push_back("the criteria judge none of its files");
            }
        } else if (chip.passed < chip.judged) {
            // Reached only when every step left the chip without a reason, so 3 judged and 2
            // passed is a true fail, explained by the failed criteria alone.
            chip.outcome = PlanOutcome::kFail;
            chip.reasons = failed;
        } else {
            chip.outcome = PlanOutcome::kPass;
        }
        verdict.chips.push_back(chip);
    }
    return verdict;
}

bool WritePlanPage(const std::string& path, const Plan& plan, const PlanVerdict& verdict,
                   guard::WriteGuard& guard, std::string& reason) {
    std::vector<report::ReportInput> inputs;
    for (const report::AnalysedFile& file : verdict.files) {
        inputs.push_back({file.file.path, {}});
    }
    std::vector<report::PageFact> facts = {{"plan", plan.name + " (" + plan.path + ")"}};
    bool passed = true;
    std::string failed;
    std::string chips;
    for (const ChipVerdict& chip : verdict.chips) {
        const std::string line = VerdictLine(chip);
        const std::size_t colon = line.find(": ");
        // Splits the verdict line at its first ": " into the fact's name and value, so this
        // depends on the form VerdictLine gives it.
        facts.push_back({line.substr(0, colon), line.substr(colon + 2)});
        // Skips five characters, the length of "chip ", and takes the rest up to the colon: "chip
        // 12" gives "12" for the title.
        chips += (chips.empty() ? "" : ", ") + line.substr(5, colon - 5);
        if (chip.outcome != PlanOutcome::kPass) {
            passed = false;
            failed += (failed.empty() ? "" : ", ") + std::string("chip ") +
                      std::to_string(chip.chip) + " " + OutcomeWord(chip.outcome);
        }
    }
    for (const report::PageFact& fact : report::RecordedFacts(inputs)) {
        // The chips already have their own facts from the verdict lines above.
        if (fact.name != "chips") {
            facts.push_back(fact);
        }
    }
    // The decision's grid on the page's first sheet, with the plan's measurements: one a chip
    // has no file of is not measured.
    std::vector<report::Measurement> planned;
    for (const PlanStep& step : plan.steps) {
        if (step.measurement != nullptr) {
            if (const auto m = report::MeasurementNamed(step.measurement->name)) {
                planned.push_back(*m);
            }
        }
    }
    report::PageContent page = report::PageOf(verdict.files, facts, report::FindGnuplot(),
                                              report::RecordedOrigins(inputs), planned);
    page.title = "Test plan \"" + plan.name + "\": chips " + chips;
    page.passed = passed;
    page.verdict = passed ? "PASS: both chips passed the plan's criteria"
                          : "NOT PASSED: " + failed + " (the verdict of each chip below)";
    return report::WritePage(path, page, guard,
                             "the chip pair's page (page = " + plan.pageTemplate + ")", reason);
}

}  // namespace plan
