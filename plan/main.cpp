// pelorin-plan: a chip pair taken through a test plan, each step a run of the stand program
// beside it, and a verdict per chip.
#include <atomic>
#include <iostream>
#include <string>
#include <vector>

#include "plan/PlanOptions.h"
#include "plan/PlanRun.h"
#include "platform/ClosedPipe.h"
#include "platform/DynamicLibrary.h"
#include "platform/StopSignal.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone fails the write; it must not end the plan between steps.
    platform::FailWritesToClosedPipes();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    plan::PlanOptions options;
    std::string reason;
    if (!plan::ParsePlanOptions(arguments, options, reason)) {
        std::cerr << "pelorin-plan: " << reason << std::endl;
        return plan::kPlanRefused;
    }
    if (options.help) {
        std::cout << plan::PlanHelp() << std::flush;
        return plan::kPlanPassed;
    }
    // The operator's stop: passed on to the running step, and no further step starts.
    static std::atomic<bool> stop{false};
    platform::InstallStopRequest(stop);
    const std::string stepProgram = platform::ExecutableDirectory() + PELORIN_STEP_PROGRAM;
    return plan::RunPlan(options, stepProgram, std::cout, std::cerr, stop);
}
