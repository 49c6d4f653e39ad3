// Every input the program does not take as meant, through the built program: on a lenient
// stand it is said before the first pulse and the run goes on; on a strict stand (the
// condition file's [Stand] Strict_Inputs=1, or PELORIN_STRICT=1 in the environment) it is
// refused in the same words, and nothing in the folder changes: the condition file, the
// result files and the run record stay byte for byte, and no run number is used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "run_control/Console.h"
#include "support/TestFiles.h"

namespace {

using e2e::Stand;
using e2e::Started;
using test_files::BeginsWith;
using test_files::Contents;
using test_files::WriteBytes;

const char* const kParameters = "[Current_Measurements_Parameters]\r\n";
const std::string kCounted = std::string(kParameters) + "Run_Number=1\r\n";
const std::string kStrictSection = "[Stand]\r\nStrict_Inputs=1\r\n";

const std::string kMeasurements =
    "CountVsDac, OutOfWindowVsDac, TimeVsDac, CountVsTime, TimeVsDelay, "
    "OutOfWindowVsThresholdUp, OutOfWindowVsThresholdDown, PulseBurst";

std::string Banner() {
    std::ostringstream text;
    PrintBanner(text);
    return text.str();
}

// PELORIN_STRICT as the program started meanwhile sees it; unset again at the end.
class StrictEnvironment {
  public:
    explicit StrictEnvironment(const char* value) { Set(value); }
    ~StrictEnvironment() { Set(nullptr); }
    StrictEnvironment(const StrictEnvironment&) = delete;
    StrictEnvironment& operator=(const StrictEnvironment&) = delete;

  private:
    static void Set(const char* value) {
#if defined(_WIN32)
        _putenv((std::string("PELORIN_STRICT=") + (value ? value : "")).c_str());
#else
        if (value != nullptr) {
            setenv("PELORIN_STRICT", value, 1);
        } else {
            unsetenv("PELORIN_STRICT");
        }
#endif
    }
};

struct Mistake {
    std::string args;       // the whole command line after the program's name
    std::string condition;  // the condition file before the run, after kCounted's run number
    std::vector<std::string> said;  // each warning's words, without "pelorin: warning: "
    int status;  // the lenient run's exit status; -1: not run (it would wait 10 s for the TDC)
    bool fileCanBeStrict = true;  // false: the run reads no condition file that could say so
    bool counted = true;  // false: condition alone, without kCounted's section and run number
};

// Where a warning names the folder the program ran in, the case's words end there.
const std::string kFolder = "{folder}";

const std::string kScan = "-codes 0 3 1 -pulses 5 -files run_slot.txt ";
const std::string kStations = "is outside the crate's stations 1 to 23: no module can stand there";

const Mistake kMistakes[] = {
    // the arguments
    {kScan + "-pulse 1000",
     "",
     {"-pulse: there is no such option; it is ignored (did you mean -pulses?)",
      "\"1000\": no option takes this argument; it is ignored"},
     0},
    {kScan + "-pulses 1O0",
     "",
     {"-pulses: the value \"1O0\" is read as 1 (what follows the digits, \"O0\", is not read)"},
     0},
    {kScan + "-pulses abc",
     "",
     {"-pulses: the value \"abc\" does not begin with a number and is read as 0"},
     0},
    {kScan + "-codes 0 3 -5",
     "",
     {"-codes: \"-5\" stands where a value goes and is used up unread (a value never begins "
      "with \"-\")"},
     0},
    {kScan + "-measurement TimeVsDAC",
     "",
     {"-measurement: there is no measurement \"TimeVsDAC\" (did you mean TimeVsDac?); the run "
      "measures CountVsDac (the measurements are " +
      kMeasurements + ")"},
     0},
    {kScan + "-codes 5 0 1",
     "",
     {"-codes: the scan runs from 5 to 0, below its start: CountVsDac measures no point and no "
      "result file will be written"},
     0},
    {kScan + "-time 300 100",
     "",
     {"-time: the window runs from 300 to 100 ns, its minimum above its maximum; no hit can lie "
      "inside it: CountVsDac counts and times nothing, its rows hold zeros"},
     0},
    {kScan + "-time 300 100 -measurement OutOfWindowVsDac",
     "",
     {"-time: the window runs from 300 to 100 ns, its minimum above its maximum; every hit "
      "counts as outside it: OutOfWindowVsDac counts every hit the chips give"},
     0},
    {kScan + "-tdc 30", "", {"-tdc: station 30 " + kStations + ", so the TDC cannot answer"}, -1},
    {kScan + "-tdc 0", "", {"-tdc: station 0 " + kStations + ", so the TDC cannot answer"}, -1},
    {kScan + "-le32_trh 24",
     "",
     {"-le32_trh: station 24 " + kStations + ", so the threshold module cannot answer"},
     4},
    {kScan + "-slot1 a.txt",
     "",
     {"-slot1: the name \"a.txt\" is not used: -files \"run_slot.txt\" names both files and wins"},
     0},
    {"-slot2 b.txt " + kScan,
     "",
     {"-slot2: the name \"b.txt\" is not used: -files \"run_slot.txt\" names both files and wins"},
     0},
    {kScan + "-measurement TimeVsDac -add1 rms.txt -files_add rms_slot.txt",
     "",
     {"-add1: the name \"rms.txt\" is not used: -files_add \"rms_slot.txt\" names both files and "
      "wins"},
     0},
    {"-codes 0 3 1 -pulses 5",
     "",
     {"the run names no result file (-slot1, -slot2, -files): what it measures is not kept"},
     0},
    // the condition file's values
    {kScan + "-files run_slot_chip.txt",
     "Chip_1_Number=A12\r\nChip_2_Number=7\r\n",
     {"Condition.ini: Chip_1_Number \"A12\" is no whole number: the chip number is read as 0, "
      "and -files names the slot 1 file 2_1_0.txt"},
     0},
    {kScan + "-files run_slot_chip.txt",
     "Chip_1_Number=3\r\nChip_2_Number=\r\n",
     {"Condition.ini: Chip_2_Number is empty: the chip number is read as 0, and -files names "
      "the slot 2 file 2_2_0.txt"},
     0},
    {kScan + "-files cond_run_slot.txt",
     "",
     {"Condition.ini has no Condition_Number: the condition number is read as 0, and -files "
      "names the slot 1 file 0_2_1.txt and the slot 2 file 0_2_2.txt"},
     0},
    {kScan + "-files run_slot.txt",
     "Slot_1=one\r\n",
     {"Condition.ini: Slot_1 \"one\" is no whole number: the slot number is read as 0, and "
      "-files names the slot 1 file 2_0.txt"},
     0},
    {kScan,
     "Chip_1_Number=101 [batch 7]\r\n",
     {"Condition.ini line 3: \"Chip_1_Number=101 [batch 7]\" reads as a section header, not as a "
      "key (a line holding \"[\" and \"]\" before any \";\" is a header); the keys below it are "
      "not read"},
     0},
    {kScan,
     std::string(kParameters) + "Slot_1=1\r\n",
     {"Condition.ini: [Current_Measurements_Parameters] appears 2 times (lines 1 and 3); only "
      "the first is read and written"},
     0},
    {kScan,
     std::string(kParameters) + "Condition_Number=4\r\n",
     {"Condition.ini: there is no Run_Number in [Current_Measurements_Parameters]; the "
      "numbering starts again at 1"},
     0,
     true,
     false},
    {kScan,
     std::string(kParameters) + "Run_Numbr=7\r\nRun_Number = abc\r\n",
     {"Condition.ini: Run_Number \"abc\" is no number; the numbering starts again at 1"},
     0,
     true,
     false},
    // the condition file itself
    {kScan + "-ini Conditon.ini",
     "",
     {"-ini: there is no condition file Conditon.ini; a new one is made at " + kFolder},
     0,
     false},
};

// The beginning of what a run says on a lenient stand (prefix "pelorin: warning: ") and of
// its refusal on a strict one ("pelorin: "): the case's lines, up to a folder's name.
std::string Said(const Mistake& m, const char* prefix) {
    std::string text;
    for (const std::string& words : m.said) {
        const std::size_t folder = words.find(kFolder);
        if (folder != std::string::npos) {
            return text + prefix + words.substr(0, folder);
        }
        text += prefix + words + "\n";
    }
    return text;
}

// A folder where an earlier run has left its result files, its run record and the condition
// file, which then holds what the case gives it.
void Prepare(const Stand& stand, const Mistake& m, bool strict) {
    const Started earlier = stand.Run("-codes 0 3 1 -pulses 5 -files earlier_slot.txt");
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    WriteBytes(stand.Work() / "Condition.ini", (m.counted ? kCounted : std::string()) +
                                                   m.condition + (strict ? kStrictSection : ""));
}

TEST(StrictStand, EveryMistakeIsSaidOnALenientStandAndRefusedOnAStrictOne) {
    for (const Mistake& m : kMistakes) {
        if (m.status >= 0) {
            const Stand lenient("lenient");
            Prepare(lenient, m, false);
            const Started run = lenient.Run(m.args);
            EXPECT_EQ(run.status, m.status) << m.args;
            EXPECT_TRUE(BeginsWith(run.err, Said(m, "pelorin: warning: "))) << m.args;
        }
        for (const bool byEnvironment : {false, true}) {
            if (!byEnvironment && !m.fileCanBeStrict) {
                continue;
            }
            const Stand strict("strict");
            Prepare(strict, m, !byEnvironment);
            const auto before = Contents(strict.Work());
            Started run{};
            {
                const StrictEnvironment environment(byEnvironment ? "1" : nullptr);
                run = strict.Run(m.args);
            }
            const std::string context = m.args + (byEnvironment ? " (PELORIN_STRICT=1)" : "");
            EXPECT_EQ(run.status, 2) << context;
            EXPECT_EQ(run.out, Banner()) << context;
            EXPECT_TRUE(BeginsWith(run.err, Said(m, "pelorin: "))) << context << "\n" << run.err;
            const std::string source = byEnvironment
                                           ? "PELORIN_STRICT=1 in the environment"
                                           : "Strict_Inputs=1 in [Stand] of Condition.ini";
            EXPECT_TRUE(test_files::Contains(
                run.err, "pelorin: the stand is strict (" + source +
                             "): an input that is not taken as meant refuses the run before "
                             "the crate is touched\n"))
                << context;
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << context;
            EXPECT_EQ(Contents(strict.Work()), before) << context;
        }
    }
}

// [Stand] holds one setting: any other line, or another value, refuses the run with its line
// whatever the stand; Strict_Inputs=0 is a lenient stand. So is an environment setting of
// another value than 0 or 1.
TEST(StrictStand, WhatIsNoSettingOfAStrictStandRefusesTheRunWithItsLine) {
    const struct {
        const char* section;  // the [Stand] section's lines
        std::string refusal;  // empty: the run goes on, as on a lenient stand
    } cases[] = {
        {"Strict_Input=1\r\n",
         "pelorin: Condition.ini line 4: \"Strict_Input=1\": [Stand] holds only Strict_Inputs=0 "
         "or Strict_Inputs=1\n"},
        {"strict_inputs = yes ; on\r\n",
         "pelorin: Condition.ini line 4: \"strict_inputs = yes ; on\": Strict_Inputs takes 0 (a "
         "lenient stand) or 1 (a strict stand)\n"},
        {"; the stand's own settings\r\n\r\nStrict_Inputs\r\n",
         "pelorin: Condition.ini line 6: \"Strict_Inputs\": [Stand] holds only Strict_Inputs=0 "
         "or Strict_Inputs=1\n"},
        {"Strict_Inputs=0\r\n", ""},
        {"Strict_Inputs = 0 ; lenient for now\r\n", ""},
    };
    for (const auto& c : cases) {
        const Stand stand("section");
        const std::string condition = kCounted + "[Stand]\r\n" + c.section;
        WriteBytes(stand.Work() / "Condition.ini", condition);
        const auto before = Contents(stand.Work());
        const Started run = stand.Run(kScan);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << c.section;
            EXPECT_EQ(run.err, "") << c.section;
            continue;
        }
        EXPECT_EQ(run.status, 2) << c.section;
        EXPECT_EQ(run.err, c.refusal) << c.section;
        EXPECT_EQ(Contents(stand.Work()), before) << c.section;
    }
    for (const char* value : {"yes", "2", " 1"}) {
        const Stand stand("environment");
        Started run{};
        {
            const StrictEnvironment environment(value);
            run = stand.Run(kScan);
        }
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_EQ(run.err, std::string("pelorin: PELORIN_STRICT=") + value +
                               " in the environment: it takes 0 (a lenient stand) or 1 (a strict "
                               "stand)\n");
        EXPECT_TRUE(test_files::Names(stand.Work()).empty()) << value;
    }
    // A lenient environment and a clean run: nothing to refuse, a strict stand runs as any.
    const Stand clean("clean");
    WriteBytes(clean.Work() / "Condition.ini", kCounted + kStrictSection);
    const StrictEnvironment environment("0");
    const Started run = clean.Run(kScan);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
