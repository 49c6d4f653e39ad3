// pelorin-plan's plan file on any bytes: it is either refused with a message that names the
// plan file, or read as a plan with a name, a result file template holding "run" and "slot",
// criteria, and steps that each name an existing measurement and whose options the program
// takes as written; without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "plan/PlanFile.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_plan_file: %s\n", what);
        std::abort();
    }
}

void RemovePlanFile();

// The plan file of this process, in the system's temporary folder, removed at the end. The
// name is never destroyed, so that it is still there when the file is removed at exit.
const std::string& PlanPath() {
    static const std::string* const path = [] {
        std::atexit(RemovePlanFile);
        std::random_device random;
        return new std::string((std::filesystem::temp_directory_path() /
                                ("pelorin-fuzz-plan-" + std::to_string(random()) + ".ini"))
                                   .string());
    }();
    return *path;
}

void RemovePlanFile() {
    std::error_code error;
    std::filesystem::remove(PlanPath(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(PlanPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plan::Plan plan;
    std::string reason;
    if (!plan::ReadPlan(PlanPath(), plan, reason)) {
        Require(reason.rfind("pelorin", 0) != 0, "a refusal with the program's prefix");
        Require(reason.find(PlanPath()) != std::string::npos ||
                    reason.find("cannot read") != std::string::npos,
                "a refusal that does not name the plan file");
        return 0;
    }
    Require(!plan.name.empty(), "a plan without a name");
    Require(plan.filesTemplate.find("run") != std::string::npos &&
                plan.filesTemplate.find("slot") != std::string::npos,
            "a result template without run or slot");
    Require(plan.pageTemplate.find("run") != std::string::npos, "a page template without run");
    Require(!plan.steps.empty(), "a plan without steps");
    Require(!plan.criteria.limits.empty(), "a plan without criteria");
    for (const plan::PlanStep& step : plan.steps) {
        Require(step.measurement != nullptr, "a step without a measurement");
        Require(!step.name.empty(), "a step without a name");
        Require(step.settings.warnings.empty(), "a step the program reads otherwise");
    }
    // Any template and numbers give a name.
    (void)plan::PageName(plan.pageTemplate, 2147483647, -2147483647 - 1, 0, 999999999);
    return 0;
}
