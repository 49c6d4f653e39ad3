/*
 * Gathers the plan lines that name a chip from the plan record in each run record's folder, keeps
 * one line per plan, sorts them by time and writes them as text. Gathering comes before printing
 * because a plan's later line replaces its earlier one and can change its place in the order. A
 * build without PELORIN_WITH_RECORD gets a version that prints nothing.
 */
#include "report/analysis/ChipPlans.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "record/PlanRecord.h"

namespace report {

#if defined(PELORIN_WITH_RECORD)

void PrintChipPlans(std::int64_t chip, const std::vector<std::string>& runRecords,
                    std::ostream& out) {
    namespace fs = std::filesystem;
    // Per plan its last line: the end line once it has one.
    std::vector<PlanLine> plans;
    // Two run records in one folder lead to the same plan record; reading it again would list its
    // plans twice.
    std::vector<std::string> read;
    for (const std::string& runRecord : runRecords) {
        const std::string path = (fs::path(runRecord).parent_path() / kPlanRecordName).string();
        if (std::find(read.begin(), read.end(), path) != read.end()) {
            continue;
        }
        read.push_back(path);
        // Starts empty for each record, so an equal id in two records stays two plans. It holds
        // indexes into plans, which stay valid when push_back moves the elements.
        std::map<std::string, std::size_t> at;
        for (const PlanLine& line : ReadPlanLines(path)) {
            if (line.chips[0] != chip && line.chips[1] != chip) {
                continue;
            }
            const auto found = at.find(line.planId);
            if (found == at.end()) {
                at[line.planId] = plans.size();
                plans.push_back(line);
            } else {
                // A plan resumed begins again and ends later: its last line holds all its steps.
                plans[found->second] = line;
            }
        }
    }
    if (plans.empty()) {
        return;
    }
    // Plans with equal times keep the order in which they were read.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const PlanLine& a, const PlanLine& b) { return a.time < b.time; });
    out << "\nchip " << chip << ": " << plans.size() << (plans.size() == 1 ? " plan" : " plans")
        << "\n";
    for (const PlanLine& plan : plans) {
        out << "\nplan \"" << plan.name << "\" (" << plan.planFile << "), id " << plan.planId
            << ", " << (plan.event == "end" ? "ended " : "began ") << plan.time;
        std::string runs;
        for (const RecordedStep& step : plan.steps) {
            if (step.run) {
                runs += (runs.empty() ? "" : ", ") + std::to_string(*step.run);
            }
        }
        out << ", runs " << (runs.empty() ? "none" : runs) << "\n";
        if (plan.event != "end") {
            out << "  not ended: stopped or killed before its last step (pelorin-plan "
                << plan.planFile << " -resume continues it)\n";
            continue;
        }
        bool judged = false;
        for (const ChipVerdict& verdict : plan.verdicts) {
            if (verdict.chip == chip) {
                out << "  " << VerdictLine(verdict) << "\n";
                judged = true;
            }
        }
        // An ended plan may hold no verdict on this chip; its status and reason then stand in for
        // one.
        if (!judged) {
            out << "  no verdict: the plan ended with status " << plan.status << " (" << plan.reason
                << ")\n";
        }
    }
}

#else

void PrintChipPlans(std::int64_t, const std::vector<std::string>&, std::ostream&) {}

#endif

}  // namespace report
