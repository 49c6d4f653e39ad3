// What the watcher's page shows of a test plan (pelorin-plan) whose step a run is: the plan's
// steps, done (with their runs and how each ended), running (how far) and to come (their time
// on the stand), from the record of plans and the run record beside the condition file; and,
// with criteria, each chip's verdict so far over the steps' files.
#pragma once

#include <string>
#include <vector>

#include "record/RunStateFile.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/Criteria.h"
#include "report/page/HtmlPage.h"

namespace report {

#if defined(PELORIN_WITH_RECORD)
// Adds the plan of the run in state (nothing when the run is no plan's step, or the record
// of plans does not know its plan) to page: a table of its steps, and as facts each chip's
// verdict so far over the steps that have ended, their files judged against criteria where
// given (the running step's verdict so far is the page's own), or the plan's verdicts once
// it has ended.
void AddPlan(PageContent& page, const std::string& conditionFile, const RunStateRead& state,
             const Criteria* criteria, const AnalysisSettings& settings);
#endif

}  // namespace report
