// The mistakes an operator makes on the command line, through the built program: each is
// read by the reading rules as before (the same status, standard output and result files as
// the command line that says what the program did) and is said on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "support/TestFiles.h"

namespace {

using e2e::Stand;
using e2e::Started;
using test_files::Names;
using test_files::ReadBytes;

// A short count scan into 1_1.txt and 1_2.txt; each case's arguments come after it, so that
// they win over its settings.
const std::string kScan = "-codes 0 3 1 -pulses 5 -files run_slot.txt ";

const std::string kMeasurements =
    "CountVsDac, OutOfWindowVsDac, TimeVsDac, CountVsTime, TimeVsDelay, "
    "OutOfWindowVsThresholdUp, OutOfWindowVsThresholdDown, PulseBurst";

struct Mistake {
    const char* typed;     // the arguments as the operator typed them
    const char* meant;     // what the program reads them as, written out; null: files get no row
    std::string warnings;  // the whole standard error
};

const Mistake kMistakes[] = {
    {"-pulse 1000", "",
     "pelorin: warning: -pulse: there is no such option; it is ignored (did you mean -pulses?)\n"
     "pelorin: warning: \"1000\": no option takes this argument; it is ignored\n"},
    {"-measurment TimeVsDac", "",
     "pelorin: warning: -measurment: there is no such option; it is ignored (did you mean "
     "-measurement?)\n"
     "pelorin: warning: \"TimeVsDac\": no option takes this argument; it is ignored\n"},
    {"-pulses abc", "-pulses 0",
     "pelorin: warning: -pulses: the value \"abc\" does not begin with a number and is read as "
     "0\n"},
    {"-pulses 1O0", "-pulses 1",
     "pelorin: warning: -pulses: the value \"1O0\" is read as 1 (what follows the digits, "
     "\"O0\", is not read)\n"},
    {"-codes 0 3x 1", "-codes 0 3 1",
     "pelorin: warning: -codes: the second value \"3x\" is read as 3 (what follows the digits, "
     "\"x\", is not read)\n"},
    {"-measurement TimeVsDAC", "",
     "pelorin: warning: -measurement: there is no measurement \"TimeVsDAC\" (did you mean "
     "TimeVsDac?); the run measures CountVsDac (the measurements are " +
         kMeasurements + ")\n"},
    {"-codes 5 0 1", nullptr,
     "pelorin: warning: -codes: the scan runs from 5 to 0, below its start: CountVsDac measures "
     "no point and no result file will be written\n"},
};

TEST(OperatorMistakes, EachIsReadAsBeforeAndSaid) {
    for (const Mistake& m : kMistakes) {
        const Stand typed("typed");
        const Started run = typed.Run(kScan + m.typed);
        EXPECT_EQ(run.status, 0) << m.typed;
        EXPECT_EQ(run.err, m.warnings) << m.typed;
        if (m.meant == nullptr) {
            // Standard output still names the files, as it always has; none is written.
            EXPECT_EQ(Names(typed.Work()), test_files::AfterRun({"Condition.ini"})) << m.typed;
            EXPECT_TRUE(test_files::Contains(run.out, "Files Saved : 1_1.txt , 1_2.txt\n"));
            continue;
        }
        const Stand meant("meant");
        const Started reference = meant.Run(kScan + m.meant);
        EXPECT_EQ(reference.status, 0) << m.meant;
        EXPECT_EQ(reference.err, "") << m.meant;
        EXPECT_EQ(run.out, reference.out) << m.typed;
        for (const char* name : {"1_1.txt", "1_2.txt", "Condition.ini"}) {
            EXPECT_EQ(ReadBytes(typed.Work() / name), ReadBytes(meant.Work() / name))
                << m.typed << ": " << name;
        }
        EXPECT_EQ(Names(typed.Work()), Names(meant.Work())) << m.typed;
    }
}

}  // namespace
