// The decision of a plan: every result file of its steps judged against the plan's criteria
// with the report's analysis, one verdict per chip (PASS, FAIL with what failed, or NOT JUDGED
// where a step's stand did not answer as it should), and the chip pair's page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "guard/WriteGuard.h"
#include "plan/PlanFile.h"
#include "plan/PlanRuns.h"
#include "record/PlanRecord.h"
#include "report/analysis/Analysis.h"

namespace plan {

// The run each step of the plan is judged by; none for a step that has no run.
struct JudgedStep {
    const PlanStep* step = nullptr;
    int number = 0;  // 1 for the plan's first step
    std::optional<StepRun> run;
    // The result files the run wrote as the program names them: slot 1, slot 2, additional
    // 1, additional 2 (empty where the run writes none).
    std::string paths[4];
};

struct PlanVerdict {
    std::vector<ChipVerdict> chips;           // slot 1's chip, then slot 2's
    std::vector<report::AnalysedFile> files;  // every file judged, for the page
    bool filesUnusable = false;               // a result file could not be read as its record says
};

// Judges the steps' files. chips and slots are the plan's.
PlanVerdict JudgePlan(const Plan& plan, const std::vector<JudgedStep>& steps,
                      const int32_t chips[2], const int32_t slots[2]);

// Writes the chip pair's page to path: the report's page of every file judged, with the
// plan's name and each chip's verdict at its top, once the write guard has let it. False,
// with reason, when it is refused or cannot be written.
bool WritePlanPage(const std::string& path, const Plan& plan, const PlanVerdict& verdict,
                   guard::WriteGuard& guard, std::string& reason);

}  // namespace plan
