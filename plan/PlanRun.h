// A plan taken from its file to its verdict: the chips saved into the condition file, the
// plan said with its time on the stand, each step run as the stand program of this build
// with the step's options, and when the last step has run, every file judged, the chip
// pair's page written and one verdict line per chip.
#pragma once

#include <atomic>
#include <ostream>
#include <string>

#include "plan/PlanOptions.h"

namespace plan {

// Runs the plan as the options ask. stop is the operator's stop (Ctrl-C, SIGTERM; on Windows
// also Ctrl-Break and closing the console), which the running step is told of and after
// which no further step starts. stepProgram is the stand program each step runs. What the
// plan says goes to out, its failures to err. Returns the exit status.
int RunPlan(const PlanOptions& options, const std::string& stepProgram, std::ostream& out,
            std::ostream& err, const std::atomic<bool>& stop);

}  // namespace plan
