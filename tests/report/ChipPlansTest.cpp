// A chip's history lists the test plans it went through with the plan's verdict on it, from
// the record of plans beside the run record; a plan that never ended is said to be so.
#include <gtest/gtest.h>

#include <sstream>

#include "record/PlanRecord.h"
#include "report/analysis/ChipPlans.h"
#include "support/TestFiles.h"

// The record of plans is kept only by a build with the run record.
#if defined(PELORIN_WITH_RECORD)
namespace {

using test_files::Contains;

// Writes a record of plans into a temporary folder and checks the text that PrintChipPlans makes
// of it for one chip. Line builds a begin or end entry with two chips and one step, PlanLineText
// turns it into a line, and begin and end belong together by their plan id. Only an end entry gets
// a run number and a status for its step, which is why the plan that only began is printed with
// "runs none".
PlanLine Line(const char* event, const char* id, const char* time, int32_t chip1) {
    PlanLine line;
    line.event = event;
    line.planId = id;
    line.name = "standard test";
    line.planFile = "plan.ini";
    line.time = time;
    line.chips[0] = chip1;
    line.chips[1] = 102;
    RecordedStep step;
    step.name = "count";
    step.measurement = "CountVsDac";
    if (std::string(event) == "end") {
        step.run = 7;
        step.status = 0;
    }
    line.steps.push_back(step);
    return line;
}

TEST(ChipPlans, EachPlanOfTheChipIsListedWithItsVerdictOnIt) {
    test_files::TempDir folder("chip-plans");
    PlanLine ended = Line("end", "p1", "2027-01-02T10:00:00.000Z", 101);
    ChipVerdict first;
    first.chip = 101;
    first.slot = 1;
    first.outcome = PlanOutcome::kFail;
    first.reasons = {"CountVsDac ch 5 dead"};
    ChipVerdict second;
    second.chip = 102;
    second.slot = 2;
    second.outcome = PlanOutcome::kPass;
    second.judged = second.passed = 1;
    ended.verdicts = {first, second};
    const std::string lines =
        PlanLineText(Line("begin", "p1", "2027-01-02T09:59:00.000Z", 101)) + PlanLineText(ended) +
        PlanLineText(Line("begin", "p2", "2027-01-02T11:00:00.000Z", 101)) +
        "{\"not a whole line\n" + PlanLineText(Line("begin", "p3", "2027-01-02T12:00:00.000Z", 7));
    // Only this file is written. The run record named in the calls below does not exist here; its
    // path serves to find the plans in the same folder.
    test_files::WriteBytes(folder.Path() / "pelorin-plans.jsonl", lines);

    std::ostringstream out;
    report::PrintChipPlans(101, {(folder.Path() / "pelorin-runs.jsonl").string()}, out);
    const std::string text = out.str();
    // Four whole lines make two plans: both lines of p1 count once, p2 has only begun, and p3 is
    // of chip 7.
    EXPECT_TRUE(Contains(text, "chip 101: 2 plans\n"));
    EXPECT_TRUE(Contains(text,
                         "plan \"standard test\" (plan.ini), id p1, ended "
                         "2027-01-02T10:00:00.000Z, runs 7\n"
                         "  chip 101 (slot 1): FAIL: CountVsDac ch 5 dead\n"));
    // Chip 102 went through the same plan, but its verdict is left out of the history of chip 101.
    EXPECT_FALSE(Contains(text, "chip 102 (slot 2)"));
    EXPECT_TRUE(Contains(text,
                         "id p2, began 2027-01-02T11:00:00.000Z, runs none\n"
                         "  not ended: stopped or killed before its last step "
                         "(pelorin-plan plan.ini -resume continues it)\n"));
    EXPECT_FALSE(Contains(text, "id p3"));

    std::ostringstream other;
    report::PrintChipPlans(5, {(folder.Path() / "pelorin-runs.jsonl").string()}, other);
    // A chip without plans prints nothing, not even a heading with 0 plans.
    EXPECT_EQ(other.str(), "");
}

}  // namespace
#endif
