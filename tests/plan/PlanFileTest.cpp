// The plan file: what a plan is read as, and every plan file that is not one refused with its
// line and what to write, before the condition file or the stand is touched.
#include <gtest/gtest.h>

#include <string>

#include "plan/PlanFile.h"
#include "plan/PlanStand.h"

namespace {

using plan_test::CountStep;
using plan_test::PlanText;
using plan_test::TimeStep;
using test_files::Contains;

// Checks plans at two levels. The first tests call the plan code directly: they read the example
// plan into steps, options and criteria, and fill page name templates. The later ones start the
// plan program in a work folder of its own and judge a refusal from outside, by exit status 2, the
// message on the error stream and the files left in the folder. Wrong plan texts are built from
// shared pieces, so the line numbers expected in messages depend on how many lines each piece has.
TEST(PlanFile, TheExamplePlanIsTheStandardTestOfAChipPairWithItsCriteria) {
    plan::Plan plan;
    std::string reason;
    ASSERT_TRUE(plan::ReadPlan(PELORIN_PLAN_EXAMPLE, plan, reason)) << reason;
    EXPECT_EQ(plan.name, "standard test of a chip pair");
    std::vector<std::string> measurements;
    for (const plan::PlanStep& step : plan.steps) {
        measurements.emplace_back(step.measurement->name);
    }
    EXPECT_EQ(measurements,
              (std::vector<std::string>{"CountVsDac", "TimeVsDac", "TimeVsDelay", "CountVsTime",
                                        "OutOfWindowVsThresholdUp", "OutOfWindowVsThresholdDown"}));
    // The keys become the program's options, in the file's order, and read as it reads them.
    EXPECT_EQ(plan.steps[0].options,
              (std::vector<std::string>{"-measurement", "CountVsDac", "-codes", "0", "15", "1",
                                        "-pulses", "200"}));
    // Index 4 is OutOfWindowVsThresholdUp in the order checked above; here the settings parsed
    // from the options are checked, not the option texts.
    EXPECT_EQ(plan.steps[4].settings.parameters.thresholdMax, 60);
    EXPECT_EQ(plan.steps[4].settings.parameters.timeMax, 250);
    // Every measurement of the plan has limits.
    EXPECT_EQ(plan.criteria.limits.size(), 6u);
}

TEST(PlanFile, ThePageTemplateTakesTheFirstRunTheConditionAndBothChips) {
    // The two chips fill "chip" joined by a hyphen; the condition 3 is passed but does not appear,
    // since the template has no "cond".
    EXPECT_EQ(plan::PageName("plan_run_chip.html", 12, 3, 101, 102), "plan_12_101-102.html");
    EXPECT_EQ(plan::PageName("cond-chip-run", 7, 3, 1, 2), "3-1-2-7");
    // Only the first "run" is replaced; the second stays as text.
    EXPECT_EQ(plan::PageName("runrun.html", 5, 0, 1, 2), "5run.html");
}

// One wrong plan file and the message it must bring. The text is the whole file, and what only
// labels the case when a check fails.
struct BadPlan {
    const char* what;
    std::string text;
    const char* where;  // what the message names: the line ("plan.ini line 9"), or the file
    const char* says;   // what the message must hold
};

// Each plan file is refused with status 2, its line and what to write, and the folder stays
// as it was: the condition file byte for byte, no record, no result file.
TEST(PlanFile, EachPlanFileThatIsNoPlanIsRefusedWithItsLineAndNothingIsTouched) {
    const std::string plan = "[plan]\nname = t\nfiles = run_slot.txt\npage = p_run.html\n";
    // Limits for the measurement of the usual step, added so that missing criteria are not what
    // the plan is refused for.
    const std::string criteria = "[CountVsDac]\ndead_channels_max = 0\n";
    // The value 1O0 holds the letter O and would read as 1, so the plan is refused rather than run
    // with one pulse. Step names are compared without case ("a" and "A" clash), measurement names
    // with it (CountVsDAC is unknown).
    const BadPlan cases[] = {
        {"an unknown section", PlanText(CountStep()) + "[plann]\n", "plan.ini line 24",
         "[plann] is no section of a plan"},
        {"an unknown key of the plan", "[plan]\nname = t\npages = x\n", "plan.ini line 3",
         "pages is no key of the plan"},
        {"an unknown key of a step",
         plan + "[step a]\nmeasurement = CountVsDac\npulse = 10\n" + criteria, "plan.ini line 7",
         "(did you mean pulses?)"},
        {"a measurement that does not exist",
         plan + "[step a]\nmeasurement = CountVsDAC\n" + criteria, "plan.ini line 6",
         "there is no such measurement; write one of CountVsDac"},
        {"a value read otherwise than written",
         plan + "[step a]\nmeasurement = CountVsDac\npulses = 1O0\n" + criteria, "plan.ini line 7",
         "the program would not take it as written (-pulses: the value \"1O0\" is read as 1"},
        {"a negative code",
         plan + "[step a]\nmeasurement = CountVsDac\ncodes = -5 10 1\n" + criteria,
         "plan.ini line 7", "stands where a value goes"},
        {"a value beyond a crate setting",
         plan + "[step a]\nmeasurement = CountVsDac\nthreshold = 40000\n" + criteria,
         "plan.ini line 7", "is above 32767"},
        {"a scan that measures nothing",
         plan + "[step a]\nmeasurement = CountVsDac\ncodes = 5 0 1\n" + criteria, "plan.ini line 7",
         "measures no point"},
        {"two values where one goes",
         plan + "[step a]\nmeasurement = CountVsDac\npulses = 100 200\n" + criteria,
         "plan.ini line 7", "no option takes this argument"},
        {"two steps of one name", plan + CountStep("a") + CountStep("A") + criteria,
         "plan.ini line 9", "stands twice"},
        {"a key twice",
         plan + "[step a]\nmeasurement = CountVsDac\nmeasurement = TimeVsDac\n" + criteria,
         "plan.ini line 7", "measurement stands twice in its section (line 6)"},
        {"a result template without run",
         "[plan]\nname = t\nfiles = slot_chip.txt\npage = p_run.html\n" + CountStep() + criteria,
         "plan.ini line 3", "must hold \"run\" and \"slot\""},
        {"a page template without run",
         "[plan]\nname = t\nfiles = run_slot.txt\npage = chips.html\n" + CountStep() + criteria,
         "plan.ini line 4", "the page template must hold \"run\""},
        {"a time scan without a template for its RMS files", plan + TimeStep() + criteria,
         "plan.ini line 5", "write files_add = run_slot_chip_rms.txt"},
        {"a step without a measurement", plan + "[step a]\npulses = 10\n" + criteria,
         "plan.ini line 5", "names no measurement"},
        {"a step name with a blank",
         plan + "[step my count]\nmeasurement = CountVsDac\n" + criteria, "plan.ini line 5",
         "a step's name is up to 40 letters"},
        {"a line that is none of a plan's",
         plan + "[step a]\nmeasurement = CountVsDac\npulses 100\n" + criteria, "plan.ini line 7",
         "is neither a section, a key = value line nor a comment"},
        {"criteria with a figure that does not exist",
         plan + CountStep() + "[CountVsDac]\nhalf_cod_min = 3\n", "plan.ini line 10",
         "half_cod_min is no limit"},
        {"no criteria", plan + CountStep(), "plan.ini line 1", "the plan has no criteria"},
        {"criteria that judge no step", plan + CountStep() + "[TimeVsDac]\nwalk_ns_max = 20\n",
         "plan.ini line 1", "limits for none of its steps' measurements"},
        {"no step", plan + criteria, "plan.ini", "the plan has no step; add one as [step count]"},
        {"no plan section", CountStep() + criteria, "plan.ini",
         "there is no [plan] section; begin the plan file with [plan]"},
    };
    for (const BadPlan& bad : cases) {
        SCOPED_TRACE(bad.what);
        // A new folder for each case, so that files left by one cannot show up in the listing of
        // the next.
        e2e::Stand stand("plan-refused");
        test_files::WriteBytes(stand.Work() / "plan.ini", bad.text);
        const std::string condition = "[Current_Measurements_Parameters]\r\nRun_Number=4\r\n";
        test_files::WriteBytes(stand.Work() / "Condition.ini", condition);
        // The chip numbers are good ones, which leaves the plan as the only thing to refuse.
        const e2e::Started started =
            stand.Run("plan.ini -chips 101 102", nullptr, plan_test::PlanProgram());
        EXPECT_EQ(started.status, 2) << started.err;
        EXPECT_TRUE(Contains(started.err, std::string("pelorin-plan: ") + bad.where + ": "));
        EXPECT_TRUE(Contains(started.err, bad.says));
        EXPECT_EQ(started.out, "");
        EXPECT_EQ(test_files::ReadBytes(stand.Work() / "Condition.ini"), condition);
        // The whole listing is compared, so a file of any name that the run left behind fails the
        // case.
        EXPECT_EQ(test_files::Names(stand.Work()),
                  (std::vector<std::string>{"Condition.ini", "plan.ini"}));
    }
}

TEST(PlanFile, AChipNumberThatIsNoWholeNumberIsRefusedAndNothingIsTouched) {
    // In order: a letter O within the number, a negative number, one chip instead of two, and ten
    // digits, which are refused although 1234567890 would fit in 32 bits.
    for (const char* chips : {"101 1O2", "101 -5", "101", "1234567890 5"}) {
        SCOPED_TRACE(chips);
        e2e::Stand stand("plan-chips");
        test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(CountStep()));
        const e2e::Started started =
            stand.Run(std::string("plan.ini -chips ") + chips, nullptr, plan_test::PlanProgram());
        EXPECT_EQ(started.status, 2);
        EXPECT_TRUE(Contains(started.err, "pelorin-plan: -chips"));
        // No condition file was put here, so this also shows that the refused run did not create
        // one.
        EXPECT_EQ(test_files::Names(stand.Work()), std::vector<std::string>{"plan.ini"});
    }
    // Without -chips the condition file must name the chips the verdict is about.
    e2e::Stand stand("plan-no-chips");
    test_files::WriteBytes(stand.Work() / "plan.ini", PlanText(CountStep()));
    // With neither -chips nor a condition file in the folder, there is nothing to take the chip
    // numbers from.
    const e2e::Started started = stand.Run("plan.ini", nullptr, plan_test::PlanProgram());
    EXPECT_EQ(started.status, 2);
    EXPECT_TRUE(Contains(started.err, "names no chips; give them with -chips N1 N2"));
    EXPECT_EQ(test_files::Names(stand.Work()), std::vector<std::string>{"plan.ini"});
}

}  // namespace
