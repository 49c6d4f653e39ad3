// The command line of pelorin-plan:
//   pelorin-plan PLAN [-chips N1 N2] [-ini FILE] [-dir DIR] [-resume] [-dry]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plan {

// Exit statuses of a plan. When several apply, the first of 3, 130, 2, 1, 4, 5 wins.
inline constexpr int kPlanPassed = 0;        // every chip passed
inline constexpr int kPlanNoController = 1;  // a step found no CAMAC controller
inline constexpr int kPlanRefused = 2;       // the plan file, -chips or a step was refused
inline constexpr int kPlanNotWritten = 3;    // a result file or a record was not written
inline constexpr int kPlanStandFault = 4;    // a step's stand did not answer: chips not judged
inline constexpr int kPlanChipFailed = 5;    // a chip failed the plan's criteria
inline constexpr int kPlanStopped = 130;     // the operator stopped the plan

struct PlanOptions {
    bool help = false;
    std::string planFile;
    std::optional<int32_t> chips[2];
    std::string iniFileName = "Condition.ini";
    std::optional<std::string> directory;  // -dir, handed to every step
    bool resume = false;
    bool dry = false;
};

// Reads the arguments (without the program's name). False, with reason, for an unknown
// option, a value that is missing or no whole number where a chip number goes, no plan file
// or two of them.
bool ParsePlanOptions(const std::vector<std::string>& arguments, PlanOptions& options,
                      std::string& reason);

// The usage text.
std::string PlanHelp();

}  // namespace plan
