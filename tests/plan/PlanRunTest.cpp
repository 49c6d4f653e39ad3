// A plan on the simulated stand as an operator runs it: the steps' runs with their numbers,
// files and record lines, the page and the verdict lines; a faulty channel failing its chip,
// a stand fault leaving the chips unjudged, a stop at the terminal and its resume.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plan/PlanStand.h"
#include "support/Browser.h"

#if !defined(_WIN32)
#include <signal.h>

#include "support/TerminalProcess.h"
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using plan_test::CountStep;
using plan_test::PlanText;
using plan_test::TimeStep;
using test_files::Contains;

std::vector<Json> JsonLines(const fs::path& path) {
    std::vector<Json> lines;
    for (const std::string& line : plan_test::Lines(path)) {
        lines.push_back(Json::parse(line));
    }
    return lines;
}

// The last lines of a text, each without its line end.
std::vector<std::string> LastLines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    if (lines.size() > count) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    }
    return lines;
}

const std::string kThreeSteps = CountStep("count") + TimeStep("time") + CountStep("again");

TEST(PlanRun, AThreeStepPlanRunsEachStepAsARunOfItsOwnAndJudgesBothChips) {
    e2e::Stand stand("plan-three");
    test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(kThreeSteps));
    const e2e::Started started =
        stand.Run("plan.ini -chips 101 102", nullptr, plan_test::PlanProgram());
    ASSERT_EQ(started.status, 0) << started.out << started.err;
    EXPECT_EQ(LastLines(started.out, 2),
              (std::vector<std::string>{"chip 101 (slot 1): PASS (3 of 3 measurements)",
                                        "chip 102 (slot 2): PASS (3 of 3 measurements)"}));
    // The plan said before the first pulse, and each step before it ran.
    EXPECT_TRUE(Contains(started.out, "3 steps on chips 101 (slot 1) and 102 (slot 2)"));
    EXPECT_TRUE(Contains(started.out, "step 2 of 3: time (TimeVsDac), about 0:00:01"));
    EXPECT_EQ(started.err, "");

    // Each step a run with its own number and files, the chips in every name.
    EXPECT_EQ(test_files::Names(stand.Work()),
              (std::vector<std::string>{"1_1_101.txt", "1_2_102.txt", "2_1_101.txt",
                                        "2_1_101_rms.txt", "2_2_102.txt", "2_2_102_rms.txt",
                                        "3_1_101.txt", "3_2_102.txt", "Condition.ini",
                                        "Condition.ini.state.json", "pelorin-plans.jsonl",
                                        "pelorin-runs.jsonl", "plan.ini", "plan_1_101-102.html"}));
    EXPECT_EQ(test_files::ReadResultRows(stand.Work() / "3_2_102.txt").size(), 16u);
    const std::string condition = test_files::ReadBytes(stand.Work() / "Condition.ini");
    EXPECT_TRUE(Contains(condition, "Chip_1_Number=101\r\n"));
    EXPECT_TRUE(Contains(condition, "Run_Number=3\r\n"));

    // Each run's record line keeps the plan's id and its step.
    const std::vector<Json> plans = JsonLines(stand.Work() / "pelorin-plans.jsonl");
    ASSERT_EQ(plans.size(), 2u);
    const std::string id = plans[0]["plan_id"];
    EXPECT_EQ(plans[0]["event"], "begin");
    EXPECT_EQ(plans[1]["event"], "end");
    EXPECT_EQ(plans[1]["plan_id"], id);
    const std::vector<Json> runs = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(runs.size(), 3u);
    const char* steps[] = {"count", "time", "again"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i]["run"], i + 1);
        EXPECT_EQ(runs[i]["plan"], id);
        EXPECT_EQ(runs[i]["plan_step"], steps[i]);
        EXPECT_EQ(runs[i]["chip_1"], 101);
        EXPECT_EQ(runs[i]["status"], 0);
        EXPECT_EQ(plans[1]["steps"][i]["run"], i + 1);
        EXPECT_EQ(plans[1]["steps"][i]["status"], 0);
    }
    // The end line: each chip's verdict with the slot summary's figures per measurement.
    const Json& chip = plans[1]["verdicts"][1];
    EXPECT_EQ(chip["chip"], 102);
    EXPECT_EQ(chip["verdict"], "PASS");
    ASSERT_EQ(chip["measurements"].size(), 3u);
    EXPECT_EQ(chip["measurements"][1]["measurement"], "TimeVsDac");
    EXPECT_EQ(chip["measurements"][0]["figures"]["dead_channels"], 0);
    EXPECT_GT(chip["measurements"][0]["figures"]["half_code"]["mean"].get<double>(), 3);
    EXPECT_EQ(plans[1]["status"], 0);
    EXPECT_EQ(plans[1]["page"], "plan_1_101-102.html");
    EXPECT_EQ(plans[1]["page_written"], true);

    // The page: the plan's verdicts at its top.
    const std::string page = test_files::ReadBytes(stand.Work() / "plan_1_101-102.html");
    EXPECT_TRUE(Contains(page, "PASS: both chips passed the plan&#39;s criteria"));
    EXPECT_TRUE(Contains(page, "chip 101 (slot 1)"));

    // The record of plans is a file the stand keeps: no run writes over it.
    const std::string kept = test_files::ReadBytes(stand.Work() / "pelorin-plans.jsonl");
    const e2e::Started run = stand.Run("-slot1 pelorin-plans.jsonl -slot2 x.txt");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "pelorin-plans.jsonl, is the record of plans"));
    EXPECT_EQ(test_files::ReadBytes(stand.Work() / "pelorin-plans.jsonl"), kept);
}

struct FaultyChannel {
    const char* sim;
    const char* failed;  // the verdict line of the chip that fails
    const char* passed;
};

TEST(PlanRun, AFaultyChannelFailsItsChipAndIsNamed) {
    const FaultyChannel cases[] = {
        {"dead=5", "chip 101 (slot 1): FAIL: CountVsDac ch 5 dead",
         "chip 102 (slot 2): PASS (1 of 1 measurement)"},
        {"stuck=18", "chip 102 (slot 2): FAIL: CountVsDac ch 2 stuck",
         "chip 101 (slot 1): PASS (1 of 1 measurement)"},
        {"hot=31", "chip 102 (slot 2): FAIL: CountVsDac ch 15 hot",
         "chip 101 (slot 1): PASS (1 of 1 measurement)"},
    };
    for (const FaultyChannel& fault : cases) {
        SCOPED_TRACE(fault.sim);
        e2e::Stand stand("plan-faulty");
        test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(CountStep()));
        const e2e::Started started =
            stand.Run("plan.ini -chips 101 102", fault.sim, plan_test::PlanProgram());
        EXPECT_EQ(started.status, 5) << started.out << started.err;
        EXPECT_TRUE(Contains(started.out, std::string(fault.failed) + "\n"));
        EXPECT_TRUE(Contains(started.out, std::string(fault.passed) + "\n"));
        const std::vector<Json> plans = JsonLines(stand.Work() / "pelorin-plans.jsonl");
        ASSERT_EQ(plans.size(), 2u);
        EXPECT_EQ(plans[1]["status"], 5);
    }
}

// A threshold module at an empty station in the second step: that run ends with status 4,
// the plan goes on to its last step, and neither chip passes.
TEST(PlanRun, AStandFaultInOneStepLetsThePlanGoOnAndNoChipPasses) {
    e2e::Stand stand("plan-fault");
    test_files::WriteBytes(
        stand.Work() / "plan.ini",
        PlanText(CountStep("count") + TimeStep("time", "le32_trh = 5\n") + CountStep("again")));
    const e2e::Started started =
        stand.Run("plan.ini -chips 101 102", "empty=5", plan_test::PlanProgram());
    EXPECT_EQ(started.status, 4) << started.out << started.err;
    EXPECT_TRUE(Contains(started.err,
                         "step 2 (time) (run 2): the stand did not answer as it "
                         "should (status 4); its chips will not be judged, the "
                         "plan goes on"));
    EXPECT_EQ(LastLines(started.out, 2),
              (std::vector<std::string>{"chip 101 (slot 1): NOT JUDGED (stand fault in step 2)",
                                        "chip 102 (slot 2): NOT JUDGED (stand fault in step 2)"}));
    const std::vector<Json> runs = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1]["status"], 4);
    EXPECT_EQ(runs[2]["status"], 0);

    // The stand mended (a threshold module at station 5 now): -resume runs the faulty step
    // again, and only it, and both chips are judged.
    const e2e::Started resumed =
        stand.Run("plan.ini -resume", "threshold=5", plan_test::PlanProgram());
    EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    const std::vector<Json> all = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3]["plan_step"], "time");
    EXPECT_EQ(all[3]["run"], 4);
    EXPECT_EQ(all[3]["status"], 0);
    EXPECT_EQ(LastLines(resumed.out, 2),
              (std::vector<std::string>{"chip 101 (slot 1): PASS (3 of 3 measurements)",
                                        "chip 102 (slot 2): PASS (3 of 3 measurements)"}));
}

// The chip pair's page in a real browser: the plan's verdict on each chip stands above the
// first file's section.
TEST(PlanRun, ThePagesVerdictsStandAtItsTopInABrowser) {
    const std::optional<fs::path> chromium = browser::Find();
    if (!chromium) {
        if (browser::Required()) {
            FAIL() << "no headless Chromium on the PATH (Debian chromium-headless-shell)";
        }
        GTEST_SKIP() << "no headless Chromium on the PATH";
    }
    e2e::Stand stand("plan-browser");
    test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(CountStep()));
    const e2e::Started started =
        stand.Run("plan.ini -chips 101 102", "dead=20", plan_test::PlanProgram());
    ASSERT_EQ(started.status, 5) << started.err;
    const browser::Rendered rendered =
        browser::DumpDom(*chromium, stand.Work() / "plan_1_101-102.html", stand.Root());
    ASSERT_TRUE(rendered.ran) << test_files::ReadBytes(stand.Root() / "log");
    const std::string& dom = rendered.dom;
    const std::size_t firstSection = dom.find("<section");
    ASSERT_NE(firstSection, std::string::npos);
    const std::size_t pass = dom.find("PASS (1 of 1 measurement)");
    const std::size_t fail = dom.find("FAIL: CountVsDac ch 4 dead");
    EXPECT_LT(pass, firstSection);
    EXPECT_LT(fail, firstSection);
    EXPECT_LT(dom.find("chip 102 (slot 2)"), firstSection);
}

// A page named as a result file of the plan's first run: the guard keeps the file, the page
// is not written and said so, and the verdict lines and the record hold the decision.
TEST(PlanRun, APageThatCannotBeWrittenIsSaidAndChangesNoStatus) {
    e2e::Stand stand("plan-page");
    std::string text = PlanText(CountStep());
    text.replace(text.find("page = plan_run_chip.html"), 25, "page = run_1_101.txt");
    test_files::WriteBytes(stand.Work() / "plan.ini", text);
    const e2e::Started started =
        stand.Run("plan.ini -chips 101 102", nullptr, plan_test::PlanProgram());
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_TRUE(Contains(started.err, "the chip pair's page (page = run_1_101.txt), 1_1_101.txt"));
    EXPECT_TRUE(
        Contains(started.err, "the verdict lines and the record of plans hold the decision"));
    EXPECT_TRUE(Contains(started.out, "chip 102 (slot 2): PASS (1 of 1 measurement)\n"));
    EXPECT_EQ(test_files::ReadResultRows(stand.Work() / "1_1_101.txt").size(), 16u);
    const std::vector<Json> plans = JsonLines(stand.Work() / "pelorin-plans.jsonl");
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[1]["page_written"], false);
}

TEST(PlanRun, ADryPlanSaysItsStepsAndTimeAndTouchesNothing) {
    e2e::Stand stand("plan-dry");
    test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(kThreeSteps));
    const e2e::Started started =
        stand.Run("plan.ini -chips 101 102 -dry", nullptr, plan_test::PlanProgram());
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_TRUE(Contains(started.out, "  step 2 time   TimeVsDac"));
    EXPECT_TRUE(Contains(started.out, "16 points x 30 pulses"));
    EXPECT_TRUE(Contains(started.out, "the stand's time: about 0:00:01"));
    EXPECT_FALSE(Contains(started.out, "Pelorin 1.0.0"));
    EXPECT_EQ(test_files::Names(stand.Work()), std::vector<std::string>{"plan.ini"});
}

#if !defined(_WIN32)

using namespace std::chrono_literals;
using test_files::TerminalProcess;

// Three steps on a stand paced to 2000 pulses a second: the second one measures for three
// seconds, long enough to be stopped in the middle.
std::string PacedPlan() {
    std::string steps = CountStep("count") +
                        "[step time]\nmeasurement = TimeVsDac\ncodes = 0 15 1\npulses = 400\n" +
                        CountStep("again");
    return PlanText(steps);
}

TerminalProcess::Setup PlanAtTerminal(const fs::path& work, std::vector<std::string> args) {
    TerminalProcess::Setup setup;
    setup.program = plan_test::PlanProgram();
    setup.work = work;
    setup.args = std::move(args);
    setup.sim = "pulse_rate=2000";
    return setup;
}

// Ctrl-C at the terminal while the second step measures: that run stops as a run stops and
// writes its rows, no further step starts, and -resume then runs the second and third steps
// only, with new run numbers.
TEST(PlanStop, CtrlCAtTheTerminalStopsTheRunningStepAndResumeRunsTheRest) {
    e2e::Stand stand("plan-ctrl-c");
    test_files::WriteBytes(stand.Work() / "plan.ini", PacedPlan());
    {
        TerminalProcess plan(PlanAtTerminal(stand.Work(), {"plan.ini", "-chips", "101", "102"}));
        ASSERT_TRUE(plan.WaitFor("step 2 of 3", 60s)) << plan.Output();
        ASSERT_TRUE(plan.WaitFor("TimeVsDac point ", 60s)) << plan.Output();
        plan.Type("\x03");
        EXPECT_EQ(plan.Finish(60s), 130) << plan.Output();
        EXPECT_TRUE(Contains(plan.Output(), "step 2 (time) was stopped; no further step starts"));
        EXPECT_TRUE(Contains(plan.Output(), "steps done: 1 (count, run 1)"));
    }
    const std::vector<Json> runs = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(runs.size(), 2u);
    // Step 1's files whole, as its record line says.
    EXPECT_EQ(runs[0]["status"], 0);
    for (const Json& file : runs[0]["files"]) {
        EXPECT_EQ(test_files::ReadResultRows(stand.Work() / file["path"].get<std::string>()).size(),
                  16u);
    }
    // Step 2 stopped with its rows written under the final names.
    EXPECT_EQ(runs[1]["status"], 130);
    const int pointsDone = runs[1]["points_done"];
    EXPECT_LT(pointsDone, 16);
    EXPECT_EQ(test_files::ReadResultRows(stand.Work() / "2_1_101.txt").size(),
              static_cast<std::size_t>(pointsDone));

    // -resume: the second and third steps only, new numbers, and the verdict over all three.
    const e2e::Started resumed = stand.Run("plan.ini -resume", nullptr, plan_test::PlanProgram());
    EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_TRUE(Contains(resumed.out, "done in run 1"));
    EXPECT_FALSE(Contains(resumed.out, "step 1 of 3"));
    const std::vector<Json> all = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2]["plan_step"], "time");
    EXPECT_EQ(all[2]["run"], 3);
    EXPECT_EQ(all[3]["plan_step"], "again");
    EXPECT_EQ(all[3]["run"], 4);
    EXPECT_EQ(all[2]["plan"], runs[0]["plan"]);
    EXPECT_EQ(LastLines(resumed.out, 2),
              (std::vector<std::string>{"chip 101 (slot 1): PASS (3 of 3 measurements)",
                                        "chip 102 (slot 2): PASS (3 of 3 measurements)"}));
    // The page is named after the plan's first run.
    EXPECT_TRUE(fs::exists(stand.Work() / "plan_1_101-102.html"));
}

// kill PID, as a scheduler stops a job: the plan passes the stop on to its running step,
// which ends as a stopped run (its record line written), and starts no further step.
TEST(PlanStop, ASigtermToThePlanAloneStopsItsRunningStepWithItsRowsWritten) {
    e2e::Stand stand("plan-sigterm");
    test_files::WriteBytes(stand.Work() / "plan.ini", PacedPlan());
    TerminalProcess plan(PlanAtTerminal(stand.Work(), {"plan.ini", "-chips", "101", "102"}));
    ASSERT_TRUE(plan.WaitFor("TimeVsDac point ", 60s)) << plan.Output();
    plan.Signal(SIGTERM);
    EXPECT_EQ(plan.Finish(60s), 130) << plan.Output();
    const std::vector<Json> runs = JsonLines(stand.Work() / "pelorin-runs.jsonl");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]["status"], 130);
    EXPECT_EQ(runs[1]["stopped"], true);
    const std::vector<Json> plans = JsonLines(stand.Work() / "pelorin-plans.jsonl");
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[1]["status"], 130);
    EXPECT_TRUE(plans[1]["steps"][2]["run"].is_null());
}

// A plan killed outright (no handler runs) leaves no end line; its step ends as a run of its
// own. -resume finds the plan's runs by the plan's id in their record lines and runs only
// the step that has none.
TEST(PlanStop, APlanKilledBeforeItsEndLineIsResumedFromItsRuns) {
    e2e::Stand stand("plan-killed");
    test_files::WriteBytes(stand.Work() / "plan.ini", PacedPlan());
    {
        TerminalProcess plan(PlanAtTerminal(stand.Work(), {"plan.ini", "-chips", "101", "102"}));
        ASSERT_TRUE(plan.WaitFor("TimeVsDac point ", 60s)) << plan.Output();
        plan.Signal(SIGKILL);
        EXPECT_EQ(plan.Finish(60s), -SIGKILL);
    }
    // The step goes on to its end and writes its record line.
    const fs::path record = stand.Work() / "pelorin-runs.jsonl";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (plan_test::Lines(record).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(plan_test::Lines(record).size(), 2u);
    EXPECT_EQ(plan_test::Lines(stand.Work() / "pelorin-plans.jsonl").size(), 1u);

    // The step's run ends by itself, or (its terminal gone with the plan) as a run whose
    // standard output could not be written: done, or to be run again.
    const Json second = JsonLines(record)[1];
    EXPECT_EQ(second["plan_step"], "time");
    const bool done = second["status"] == 0;

    const e2e::Started resumed = stand.Run("plan.ini -resume", nullptr, plan_test::PlanProgram());
    EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_TRUE(Contains(resumed.out, "done in run 1"));
    EXPECT_EQ(Contains(resumed.out, "done in run 2"), done) << second.dump();
    const std::vector<Json> runs = JsonLines(record);
    ASSERT_EQ(runs.size(), done ? 3u : 4u);
    if (!done) {
        EXPECT_EQ(runs[2]["plan_step"], "time");
        EXPECT_EQ(runs[2]["run"], 3);
    }
    EXPECT_EQ(runs.back()["plan_step"], "again");
    EXPECT_EQ(runs.back()["plan"], second["plan"]);
}

// The chip numbers edited in the condition file while the first step measures: the second
// step measures other chips, and the plan stops there.
TEST(PlanStop, ChipsChangedBetweenStepsStopThePlan) {
    e2e::Stand stand("plan-chips-changed");
    test_files::WriteBytes(stand.Work() / "plan.ini",
                           PlanText("[step count]\nmeasurement = CountVsDac\ncodes = 0 15 1\n"
                                    "pulses = 200\n" +
                                    CountStep("again")));
    TerminalProcess plan(PlanAtTerminal(stand.Work(), {"plan.ini", "-chips", "101", "102"}));
    ASSERT_TRUE(plan.WaitFor("CountVsDac point ", 60s)) << plan.Output();
    const fs::path condition = stand.Work() / "Condition.ini";
    std::string text = test_files::ReadBytes(condition);
    const std::size_t at = text.find("Chip_1_Number=101");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "Chip_1_Number=7");
    test_files::WriteBytes(condition, text);
    EXPECT_EQ(plan.Finish(60s), 2) << plan.Output();
    EXPECT_TRUE(Contains(plan.Output(),
                         "step 2 (again) (run 2) measured chips 7 and 102, not "
                         "the plan's 101 and 102"));
}

#endif

}  // namespace
