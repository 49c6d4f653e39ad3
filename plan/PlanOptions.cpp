/*
 * Turns the argument list into a PlanOptions and holds the usage text. The parser walks the
 * arguments once from left to right, and an option that takes values moves the walk past them as
 * it reads them. It stops at the first argument it cannot accept and leaves a text in reason,
 * without the program's name, for the caller to print. No file is opened here, so a plan file that
 * does not exist shows up later, when the plan is read.
 */
#include "plan/PlanOptions.h"

namespace plan {
namespace {

// A chip number as the condition file keeps it and a file name takes it: a whole number of
// at most nine digits.
bool ChipNumber(const std::string& text, int32_t& number) {
    // Nine digits keep the number at or below 999999999, under the int32_t limit of 2147483647, so
    // std::stol cannot overflow and the cast loses nothing. The digits-only test also refuses
    // signs, spaces and points: "-5" and "1e3" fail, while "007" passes as 7.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = static_cast<int32_t>(std::stol(text));
    return true;
}

}  // namespace

bool ParsePlanOptions(const std::vector<std::string>& arguments, PlanOptions& options,
                      std::string& reason) {
    options = PlanOptions();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument whatever it looks like and moves i past it, so "-ini -dry" makes
        // "-dry" the file name.
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                reason = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == "-help" || argument == "--help" || argument == "-h" || argument == "?" ||
            argument == "/?" || argument == "help") {
            // Help ends the parse at once with true, before the test for a plan file, so the
            // caller has to look at help before it uses planFile.
            options.help = true;
            return true;
        }
        std::string text;
        if (argument == "-chips") {
            for (int k = 0; k < 2; ++k) {
                if (!value(text)) {
                    reason = "-chips needs two chip numbers, slot 1's and slot 2's";
                    return false;
                }
                int32_t number = 0;
                if (!ChipNumber(text, number)) {
                    reason = "-chips: \"" + text +
                             "\" is not a chip number (a whole number of at "
                             "most 9 digits, as the condition file's Chip_" +
                             std::to_string(k + 1) + "_Number keeps it)";
                    return false;
                }
                // Both entries are filled or the parse fails, which is why PlanRun.cpp can test
                // chips[0] alone.
                options.chips[k] = number;
            }
        } else if (argument == "-ini") {
            if (!value(options.iniFileName)) {
                return false;
            }
        } else if (argument == "-dir") {
            if (!value(text)) {
                return false;
            }
            options.directory = text;
        } else if (argument == "-resume") {
            options.resume = true;
        } else if (argument == "-dry") {
            options.dry = true;
        } else if (!argument.empty() && argument[0] == '-') {
            // Anything else that begins with a dash counts as an unknown option, so a plan file
            // with such a name needs a path before it, as in "./-plan.ini".
            reason = "unknown option " + argument + " (-help lists the options)";
            return false;
        } else if (!options.planFile.empty()) {
            reason = "two plan files, " + options.planFile + " and " + argument +
                     "; a plan runs one at a time";
            return false;
        } else {
            options.planFile = argument;
        }
    }
    if (options.planFile.empty()) {
        reason = "no plan file given (-help lists the options)";
        return false;
    }
    return true;
}

std::string PlanHelp() {
    // The statuses and their precedence repeat the kPlan constants and the order of tests in
    // Outcomes::Status(); a change there has to be made here too.
    return "pelorin-plan: a chip pair taken through a test plan: its runs, one after the\n"
           "other, and a verdict per chip\n"
           "\n"
           "pelorin-plan PLAN [-chips N1 N2] [-ini FILE] [-dir DIR] [-resume] [-dry]\n"
           "\n"
           "  PLAN           the plan file: [plan] with its name, file templates, page and\n"
           "                 criteria, then one [step NAME] per run with its measurement and\n"
           "                 settings under the program's option names\n"
           "  -chips N1 N2   save the chip numbers of slot 1 and slot 2 into the condition\n"
           "                 file before the first step (without it: the numbers it holds)\n"
           "  -ini FILE      the condition file (Condition.ini)\n"
           "  -dir DIR       where the result files and the page go (every step's -dir)\n"
           "  -resume        continue the last plan of these chips with this condition\n"
           "                 file: only the steps without a completed run whose files are\n"
           "                 still as their run wrote them\n"
           "  -dry           say the plan and its time on the stand, and touch nothing\n"
           "  -help, ?       this text\n"
           "\n"
           "Each step is a run of the stand program beside this one, with its own run\n"
           "number, files and record line. Ctrl-C stops the running step as it stops a run\n"
           "and starts no further step.\n"
           "\n"
           "Exit status: 0 every chip passed, 5 a chip failed, 4 a stand fault (its chips not\n"
           "judged), 130 stopped, 2 refused (the plan file, -chips or a step), 1 no\n"
           "controller, 3 a result file or a record not written; when several apply, 3 wins\n"
           "over 130, 130 over 2, 2 over 1, 1 over 4, 4 over 5.\n";
}

}  // namespace plan
