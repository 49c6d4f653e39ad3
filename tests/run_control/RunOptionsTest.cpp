/*
 * Checks how a command line becomes a RunOptions record: which fields the arguments change, what
 * is warned about, and whether the run goes on, is refused or turns into a request for help. The
 * tests of ReadArguments go through Reading, which builds an argument list behind a program name,
 * runs the reader on it and keeps outcome, options and error text together. The table tests
 * describe the expected record as changes to a default RunOptions and compare it field by field,
 * while messages are mostly compared as whole texts, so one reworded warning fails here. Template
 * options are pointers into the argument strings and are valid only while the Reading that owns
 * them lives. The conversion of digits to a number is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "run_control/RunOptions.h"

namespace {

// Reads the arguments after a program name; argv keeps the strings alive for the templates.
struct Reading {
    // Copies the arguments first, so a braced list given at the call may go away once the
    // constructor returns.
    explicit Reading(const std::vector<std::string>& args) : strings(args) {
        // The program name has to go in before the pointers are taken: inserting moves the
        // strings, and the address of a short string's text moves with it.
        strings.insert(strings.begin(), "pelorin");
        for (const std::string& s : strings) {
            argv.push_back(s.c_str());
        }
        // This list has no null pointer after its last entry, unlike the argv of main, so the
        // count is what marks its end.
        outcome = ReadArguments(static_cast<int>(argv.size()), argv.data(), options, err);
        // The warnings of a reading that lets the run go on are said by the run, each as a
        // line of its own: here they join what the reading said, as the operator sees them.
        for (const std::string& warning : options.warnings) {
            // Appended after what the reader wrote itself. A test that expects a warning ahead of
            // a refusal therefore relies on the reader having written that warning directly to
            // err.
            err << "pelorin: warning: " << warning << "\n";
        }
    }
    // The argument at position i (0 is the program name), to check a template reference.
    const char* Argument(int i) const { return argv[static_cast<std::size_t>(i)]; }

    // Owns the text that argv and the template pointers in options refer to. It must not change
    // after construction.
    std::vector<std::string> strings;
    // Entry 0 is the program name, so the first argument of a test case is entry 1.
    std::vector<const char*> argv;
    // Starts from the defaults; the reader changes only what the arguments reach.
    RunOptions options;
    std::ostringstream err;
    ReadOutcome outcome = ReadOutcome::Refused;
};

// A template as the run sees it: none, or the text of the argument it refers to.
std::string TemplateText(const char* name) {
    // The quotes keep a template whose text is (none) apart from a missing one, and the null test
    // comes first because a std::string must not be built from a null pointer.
    return name == nullptr ? std::string("(none)") : "\"" + std::string(name) + "\"";
}

// Every field of two option records, named where they differ.
void ExpectSameOptions(const RunOptions& actual, const RunOptions& expected,
                       const std::string& context) {
    // Uses EXPECT throughout, so one run shows every compared field that differs. A field added to
    // either record needs a line here, or a wrong value in it goes unnoticed by the table tests.
    const RunParameters& a = actual.parameters;
    const RunParameters& e = expected.parameters;
    EXPECT_EQ(a.codeMin, e.codeMin) << context;
    EXPECT_EQ(a.codeMax, e.codeMax) << context;
    EXPECT_EQ(a.codeStep, e.codeStep) << context;
    EXPECT_EQ(a.pulses, e.pulses) << context;
    EXPECT_EQ(a.timeMin, e.timeMin) << context;
    EXPECT_EQ(a.timeMax, e.timeMax) << context;
    EXPECT_EQ(a.tdcStation, e.tdcStation) << context;
    EXPECT_EQ(a.generatorStation, e.generatorStation) << context;
    EXPECT_EQ(a.thresholdCode, e.thresholdCode) << context;
    EXPECT_EQ(a.thresholdStation, e.thresholdStation) << context;
    EXPECT_EQ(a.controlWord, e.controlWord) << context;
    EXPECT_EQ(a.thresholdMin, e.thresholdMin) << context;
    EXPECT_EQ(a.thresholdMax, e.thresholdMax) << context;
    EXPECT_EQ(a.thresholdStep, e.thresholdStep) << context;
    EXPECT_EQ(actual.measurement, expected.measurement) << context;
    EXPECT_EQ(actual.iniFileName, expected.iniFileName) << context;
    // Compared apart from the name, because giving the default file name as an argument would
    // leave the name itself unchanged.
    EXPECT_EQ(actual.iniFileGiven, expected.iniFileGiven) << context;
    EXPECT_EQ(actual.directory, expected.directory) << context;
    EXPECT_EQ(actual.directoryGiven, expected.directoryGiven) << context;
    EXPECT_EQ(actual.slot1Name, expected.slot1Name) << context;
    EXPECT_EQ(actual.slot2Name, expected.slot2Name) << context;
    EXPECT_EQ(actual.add1Name, expected.add1Name) << context;
    EXPECT_EQ(actual.add2Name, expected.add2Name) << context;
    // Compared as text: the expected pointer refers to a literal of the table and the actual one
    // to an argument, so the addresses differ even when the templates agree.
    EXPECT_EQ(TemplateText(actual.filesTemplate), TemplateText(expected.filesTemplate)) << context;
    EXPECT_EQ(TemplateText(actual.filesAddTemplate), TemplateText(expected.filesAddTemplate))
        << context;
}

// The brackets keep empty arguments and white space visible in a failure message: -pulses with an
// empty value prints as "[-pulses] [] ".
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        text += "[" + a + "] ";
    }
    return text;
}

// Pins the default values as plain numbers. The table tests start both records from a default
// RunOptions, so a changed default would move both sides alike and pass there.
TEST(ReadArguments, DefaultsBeforeAnyArgument) {
    const RunOptions o;
    EXPECT_EQ(o.parameters.codeMin, 0);
    EXPECT_EQ(o.parameters.codeMax, 15);
    EXPECT_EQ(o.parameters.codeStep, 1);
    EXPECT_EQ(o.parameters.pulses, 100);
    EXPECT_EQ(o.parameters.timeMin, 0);
    EXPECT_EQ(o.parameters.timeMax, 500);
    EXPECT_EQ(o.parameters.tdcStation, 21);
    EXPECT_EQ(o.parameters.generatorStation, 23);
    EXPECT_EQ(o.parameters.thresholdCode, 23);
    EXPECT_EQ(o.parameters.thresholdStation, 23);
    EXPECT_EQ(o.parameters.controlWord, 3);
    EXPECT_EQ(o.parameters.thresholdMin, 0);
    EXPECT_EQ(o.parameters.thresholdMax, 255);
    EXPECT_EQ(o.parameters.thresholdStep, 20);
    // Number 0 is CountVsDac: in kReadCases, going back to that name after TimeVsDelay gives a
    // record equal to the defaults.
    EXPECT_EQ(o.measurement, 0);
    EXPECT_EQ(o.iniFileName, "Condition.ini");
    EXPECT_TRUE(o.directory.empty());
    EXPECT_EQ(o.filesTemplate, nullptr);
    EXPECT_EQ(o.filesAddTemplate, nullptr);
}

// One command line with its result. A case that leaves out the last member expects a reading
// without any warning; for a help case only the outcome and an empty error text are checked.
struct ReadCase {
    std::vector<std::string> args;
    ReadOutcome outcome;
    std::function<void(RunOptions&)> change;  // what the arguments change from the defaults
    std::string warnings = "";                // the whole error text
};

// These macros work by joining adjacent string literals, so their arguments must be literals too;
// a number is therefore passed as "12", not as 12.
#define PELORIN_IGNORED(argument) \
    "pelorin: warning: \"" argument "\": no option takes this argument; it is ignored\n"
#define PELORIN_READ_AS(value, number, rest)                                \
    "pelorin: warning: -pulses: the value \"" value "\" is read as " number \
    " (what follows the digits, \"" rest "\", is not read)\n"
// Used where no digit follows the optional white space and plus sign. The run still goes on, with
// the value 0.
#define PELORIN_READ_AS_0(value)                    \
    "pelorin: warning: -pulses: the value \"" value \
    "\" does not begin with a number and is read as 0\n"

// The longest texts that are accepted; kRefusals has the same options with 80 and 255 characters.
// Both constants must stand above the table, because objects of one source file are initialized in
// the order of their definition and the table copies them.
const std::string k79(79, 'n');
const std::string k254(254, 'd');

// Grouped by reading rule. The function of a case lists only what ends up different from the
// defaults, so an argument that repeats a default, such as a step of 1, does not show up in it.
const ReadCase kReadCases[] = {
    {{"stray", "x"},
     ReadOutcome::Run,
     [](RunOptions&) {},
     PELORIN_IGNORED("stray") PELORIN_IGNORED("x")},
    // help in option position, wherever it stands; the arguments after it are not read
    {{"-help"}, ReadOutcome::Help, [](RunOptions&) {}},
    {{"?"}, ReadOutcome::Help, [](RunOptions&) {}},
    {{"-codes", "1", "2", "3", "?", "-slot1", "x"}, ReadOutcome::Help, [](RunOptions&) {}},
    {{"-slot1", std::string(80, 'n'), "-help"}, ReadOutcome::Help, [](RunOptions&) {}},
    // a value position is never read as an option
    {{"-ini", "?"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // In option position this argument would ask for help. Directly after -ini it is a file
         // name, and the flag that says a name was given goes up with it.
         o.iniFileName = "?";
         o.iniFileGiven = true;
     }},
    {{"-slot1", "?", "-slot2", "?"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.slot1Name = o.slot2Name = "?"; }},
    // missing values at the end leave the fields as they were
    {{"-pulses"}, ReadOutcome::Run, [](RunOptions&) {}},
    {{"-dir"}, ReadOutcome::Run, [](RunOptions&) {}},
    {{"-files", "slot_run.txt", "-files"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.filesTemplate = "slot_run.txt"; }},
    {{"-codes", "4", "9"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The arguments end before the third value, so the step stays at its default of 1 and
         // nothing is said.
         o.parameters.codeMin = 4;
         o.parameters.codeMax = 9;
     }},
    {{"-codes", "3", "4", "5", "6"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The option takes at most three values. The fourth argument is back in option position,
         // where a bare 6 is a stray.
         o.parameters.codeMin = 3;
         o.parameters.codeMax = 4;
         o.parameters.codeStep = 5;
     },
     PELORIN_IGNORED("6")},
    // repeats: a later value replaces the earlier one only in the fields it reaches
    {{"-codes", "1", "2", "3", "-codes", "7"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The second -codes reaches only the first field, so 1, 2, 3 becomes 7, 2, 3. The scan
         // would then start at 7 and end at 2, which is warned about but not refused. The warning
         // names CountVsDac because no measurement was chosen.
         o.parameters.codeMin = 7;
         o.parameters.codeMax = 2;
         o.parameters.codeStep = 3;
     },
     "pelorin: warning: -codes: the scan runs from 7 to 2, below its start: CountVsDac measures "
     "no point and no result file will be written\n"},
    {{"-time", "10", "20", "-time", "5"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The window 10 to 20 becomes 5 to 20: the second -time gives one value, and the end from
         // the first one stays.
         o.parameters.timeMin = 5;
         o.parameters.timeMax = 20;
     }},
    {{"-slot1", "a", "-slot1", "b"}, ReadOutcome::Run, [](RunOptions& o) { o.slot1Name = "b"; }},
    // each template to its own pair, a later one replacing the earlier
    {{"-files_add", "x_run", "-files", "run_slot.txt", "-files", "chip.dat"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The second -files replaces run_slot.txt but leaves the template of -files_add alone,
         // although that one was given first.
         o.filesTemplate = "chip.dat";
         o.filesAddTemplate = "x_run";
     }},
    // measurement names, compared exactly; an unknown name changes nothing
    {{"-measurement", "TimeVsDac"}, ReadOutcome::Run, [](RunOptions& o) { o.measurement = 2; }},
    {{"-measurement", "CountVsTime"}, ReadOutcome::Run, [](RunOptions& o) { o.measurement = 3; }},
    {{"-measurement", "TimeVsDelay"}, ReadOutcome::Run, [](RunOptions& o) { o.measurement = 4; }},
    {{"-measurement", "TimeVsDelay", "-measurement", "CountVsDac"},
     ReadOutcome::Run,
     [](RunOptions&) {}},
    {{"-measurement", "TimeVsDac", "-measurement", "PulseBurst"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.measurement = 7; }},
    // the threshold scans' range, read as "-codes" is
    {{"-thresholds", "10", "60", "5"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // The range is taken without a warning even though the measurement is still CountVsDac.
         o.parameters.thresholdMin = 10;
         o.parameters.thresholdMax = 60;
         o.parameters.thresholdStep = 5;
     }},
    // options spelled in other letter case are no options; their values become strays
    {{"-Help", "-PULSES", "5", "-Slot1", "a"},
     ReadOutcome::Run,
     [](RunOptions&) {},
     "pelorin: warning: -Help: there is no such option; it is ignored (did you mean -help?)\n"
     "pelorin: warning: -PULSES: there is no such option; it is ignored (did you mean "
     "-pulses?)\n" PELORIN_IGNORED("5") "pelorin: warning: -Slot1: there is no such option; it is "
                                        "ignored (did you mean -slot1 or "
                                        "-slot2?)\n" PELORIN_IGNORED("a")},
    {{"-unknown", "-pulses", "8"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 8; },
     "pelorin: warning: -unknown: there is no such option; it is ignored\n"},
    // values are passed on as read, whatever the help text's ranges; a station outside the
    // crate is said
    {{"-pulses", "100000", "-tdc", "30"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // Station 30 lies beyond 23, yet it fits the 16-bit field. It is therefore stored and
         // warned about; refusal is kept for values that do not fit.
         o.parameters.pulses = 100000;
         o.parameters.tdcStation = 30;
     },
     "pelorin: warning: -tdc: station 30 is outside the crate's stations 1 to 23: no module can "
     "stand there, so the TDC cannot answer\n"},
    {{"-le32", "5", "-le32_trh", "6", "-threshold", "300"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // Stations 5 and 6 lie within 1 to 23, so they pass silently. The 300 is a threshold code
         // and not a station, so the station range does not apply to it.
         o.parameters.generatorStation = 5;
         o.parameters.thresholdStation = 6;
         o.parameters.thresholdCode = 300;
     }},
    // integer conversion
    {{"-pulses", "12ns"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 12; },
     PELORIN_READ_AS("12ns", "12", "ns")},
    {{"-pulses", " \t+42x"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 42; },
     PELORIN_READ_AS(" \t+42x", "42", "x")},
    {{"-pulses", "abc"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 0; },
     PELORIN_READ_AS_0("abc")},
    {{"-pulses", "+"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 0; },
     PELORIN_READ_AS_0("+")},
    {{"-pulses", "++5"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 0; },
     PELORIN_READ_AS_0("++5")},
    {{"-pulses", " -5"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 0; },
     PELORIN_READ_AS_0(" -5")},
    {{"-pulses", ""},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.pulses = 0; },
     PELORIN_READ_AS_0("")},
    // a number as written, white space around it included, is read without a word
    {{"-pulses", " 12 ", "-codes", "+3", "007", "1"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // White space on both sides, a plus sign and leading zeros do not count as unread rest: "
         // 12 " gives 12, "+3" gives 3 and "007" gives 7. The third code value is 1, which is the
         // default step.
         o.parameters.pulses = 12;
         o.parameters.codeMin = 3;
         o.parameters.codeMax = 7;
     }},
    {{"-threshold", "007"},
     ReadOutcome::Run,
     [](RunOptions& o) { o.parameters.thresholdCode = 7; }},
    // the largest values that fit
    {{"-pulses", "1073741823", "-codes", "32767", "32767", "32767", "-time", "16383", "16383"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // Twice this pulse count is 2147483646, which still fits a signed 32-bit number; one
         // pulse more would double to 2147483648.
         o.parameters.pulses = 1073741823;
         // Start and end are equal, which is a scan of one point and not an empty one, so no
         // warning is expected.
         o.parameters.codeMin = o.parameters.codeMax = o.parameters.codeStep = 32767;
         // At 0.5 ns per count, 16383 ns are 32766 counts, still within 32767; 16384 ns would be
         // 32768.
         o.parameters.timeMin = o.parameters.timeMax = 16383;
     }},
    {{"-tdc", "32767", "-le32", "32767", "-le32_trh", "32767", "-threshold", "32767"},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // All four values fit 16 bits, so the run goes on. The three stations are outside the
         // crate and get a warning each, naming the module that cannot answer; the threshold code
         // gets none.
         o.parameters.tdcStation = o.parameters.generatorStation = 32767;
         o.parameters.thresholdStation = o.parameters.thresholdCode = 32767;
     },
     "pelorin: warning: -tdc: station 32767 is outside the crate's stations 1 to 23: no module "
     "can stand there, so the TDC cannot answer\n"
     "pelorin: warning: -le32: station 32767 is outside the crate's stations 1 to 23: no module "
     "can stand there, so the generator cannot answer\n"
     "pelorin: warning: -le32_trh: station 32767 is outside the crate's stations 1 to 23: no "
     "module can stand there, so the threshold module cannot answer\n"},
    // the texts, copied whole up to the length of their fields
    {{"-ini", k79, "-dir", k254, "-slot1", k79, "-slot2", "b", "-add1", "c", "-add2", ""},
     ReadOutcome::Run,
     [](RunOptions& o) {
         // Names of 79 characters and a directory of 254 must arrive uncut. A limit that is off by
         // one shows up here as a refusal, or in kRefusals as a missing one.
         o.iniFileName = k79;
         o.iniFileGiven = true;
         o.directory = k254;
         o.directoryGiven = true;
         o.slot1Name = k79;
         o.slot2Name = "b";
         o.add1Name = "c";
         // An empty text is accepted as a name without a warning, unlike an empty number, which is
         // reported as read as 0.
         o.add2Name = "";
     }},
};

// Runs the table: each case is read once, its changes are applied to a fresh default record, and
// the two records and the error text are compared.
TEST(ReadArguments, SetsTheFieldsByTheReadingRules) {
    for (const ReadCase& c : kReadCases) {
        const Reading r(c.args);
        RunOptions expected;
        c.change(expected);
        const std::string context = Joined(c.args);
        EXPECT_EQ(r.outcome, c.outcome) << context;
        // After a help argument the record is not held to anything, since options standing before
        // it may already have been read.
        if (c.outcome != ReadOutcome::Help) {
            ExpectSameOptions(r.options, expected, context);
        }
        // Help silences what came before it: the case with an 80-character -slot1 name would be
        // refused without the -help behind it, but here it must say nothing.
        EXPECT_EQ(r.err.str(), c.outcome == ReadOutcome::Help ? "" : c.warnings) << context;
    }
}

#undef PELORIN_IGNORED
#undef PELORIN_READ_AS
#undef PELORIN_READ_AS_0

// A command line in which an argument beginning with a minus sign stands where a value belongs.
// There is no outcome member because the run goes on in all these cases.
struct SwallowCase {
    std::vector<std::string> args;
    std::function<void(RunOptions&)> change;
    const char* warnings;  // the whole error text
};

// Both arguments must be string literals, as the text is joined by placing literals side by side.
#define PELORIN_SWALLOWED(option, value)           \
    "pelorin: warning: " option ": \"" value       \
    "\" stands where a value goes and is used up " \
    "unread (a value never begins with \"-\")\n"
#define PELORIN_STRAY(argument) \
    "pelorin: warning: \"" argument "\": no option takes this argument; it is ignored\n"

// The argument with the minus sign is consumed and ends its option, and reading resumes in option
// position. With -codes 5 -time 0 100, the 5 becomes the start, -time is used up as the second
// value, and 0 and 100 are strays; the end of the scan and the time window keep their defaults.
const SwallowCase kSwallowCases[] = {
    {{"-dir", "-help"}, [](RunOptions&) {}, PELORIN_SWALLOWED("-dir", "-help")},
    {{"-codes", "5", "-time", "0", "100"},
     [](RunOptions& o) { o.parameters.codeMin = 5; },
     PELORIN_SWALLOWED("-codes", "-time") PELORIN_STRAY("0") PELORIN_STRAY("100")},
    // a negative number: it and the values after it are not read
    {{"-codes", "-5", "3", "1"},
     [](RunOptions&) {},
     PELORIN_SWALLOWED("-codes", "-5") PELORIN_STRAY("3") PELORIN_STRAY("1")},
    // the option after a scan's two values is lost, and its value is a stray argument
    {{"-codes", "0", "2", "-slot1", "a.txt"},
     [](RunOptions& o) {
         // The third position, where the step goes, uses up -slot1. The step stays 1, no slot name
         // is set, and a.txt is left over as a stray.
         o.parameters.codeMin = 0;
         o.parameters.codeMax = 2;
     },
     PELORIN_SWALLOWED("-codes", "-slot1") PELORIN_STRAY("a.txt")},
    {{"-measurement", "-codes", "5", "6"},
     [](RunOptions&) {},
     PELORIN_SWALLOWED("-measurement", "-codes") PELORIN_STRAY("5") PELORIN_STRAY("6")},
    {{"-files", "-slot1", "a.txt"},
     [](RunOptions&) {},
     PELORIN_SWALLOWED("-files", "-slot1") PELORIN_STRAY("a.txt")},
    {{"-files_add", "-files", "a.txt"},
     [](RunOptions&) {},
     PELORIN_SWALLOWED("-files_add", "-files") PELORIN_STRAY("a.txt")},
    {{"-files", "run_a", "-files", "-slot1", "b"},
     [](RunOptions& o) { o.filesTemplate = "run_a"; },
     PELORIN_SWALLOWED("-files", "-slot1") PELORIN_STRAY("b")},
    {{"-files_add", "run_a", "-files_add", "-files", "b", "-pulses", "-"},
     [](RunOptions& o) { o.filesAddTemplate = "run_a"; },
     PELORIN_SWALLOWED("-files_add", "-files") PELORIN_STRAY("b")
         PELORIN_SWALLOWED("-pulses", "-")},
    {{"-time", "7", "-pulses", "9"},
     [](RunOptions& o) { o.parameters.timeMin = 7; },
     PELORIN_SWALLOWED("-time", "-pulses") PELORIN_STRAY("9")},
    {{"-thresholds", "7", "-pulses", "3"},
     [](RunOptions& o) { o.parameters.thresholdMin = 7; },
     PELORIN_SWALLOWED("-thresholds", "-pulses") PELORIN_STRAY("3")},
    {{"-time", "0", "-0"},
     [](RunOptions& o) { o.parameters.timeMin = 0; },
     PELORIN_SWALLOWED("-time", "-0")},
};

// Compares the whole text, so the order counts as well: a swallowed argument is reported before
// the strays it leaves behind. An earlier template also survives a later -files whose value was
// swallowed.
TEST(ReadArguments, AValuePositionThatUsesUpAnOptionOrANegativeNumberSaysSo) {
    for (const SwallowCase& c : kSwallowCases) {
        const Reading r(c.args);
        RunOptions expected;
        c.change(expected);
        const std::string context = Joined(c.args);
        EXPECT_EQ(r.outcome, ReadOutcome::Run) << context;
        ExpectSameOptions(r.options, expected, context);
        EXPECT_EQ(r.err.str(), c.warnings) << context;
    }
    // Said along with a refusal; not after a help argument, which ends the reading.
    const Reading refused({"-codes", "-1", "-tdc", "40000"});
    // The swallowed -1 does not end the reading; -tdc is still read, and its 40000 is what causes
    // the refusal.
    EXPECT_EQ(refused.outcome, ReadOutcome::Refused);
    // A reverse search limited to position 0 tests whether the text begins with the warning, so
    // what follows it is left open. The warning has to stand ahead of the refusal.
    EXPECT_EQ(refused.err.str().rfind(PELORIN_SWALLOWED("-codes", "-1"), 0), 0U)
        << refused.err.str();
    const Reading help({"-codes", "-1", "-help"});
    // Same swallowed value as above, but the help argument wins and the warning is dropped.
    EXPECT_EQ(help.outcome, ReadOutcome::Help);
    EXPECT_EQ(help.err.str(), "");
}

#undef PELORIN_SWALLOWED
#undef PELORIN_STRAY

// A mistyped option is ignored as before and named, with the options one or two letters off
// it or beginning with it; what a word is far from, or too short to guess from, gets no guess.
TEST(ReadArguments, AMistypedOptionNamesTheOptionsCloseToIt) {
    // A swap of neighbouring letters counts as one edit: -cdoe becomes -code by a swap and -codes
    // by one added letter. Being the beginning of an option counts separately from the distance,
    // which is how -measure finds -measurement although four letters are missing. -t begins
    // several options but is too short for a guess.
    const struct {
        const char* argument;
        const char* guess;  // the text after "it is ignored", or ""
    } cases[] = {
        {"-pulse", " (did you mean -pulses?)"},
        {"-measurment", " (did you mean -measurement?)"},
        {"-tcd", " (did you mean -tdc?)"},
        {"-slot", " (did you mean -slot1 or -slot2?)"},
        {"-thresold", " (did you mean -threshold or -thresholds?)"},
        {"-file_add", " (did you mean -files_add?)"},
        {"-le3", " (did you mean -le32 or -le32_trh?)"},
        {"-measure", " (did you mean -measurement?)"},
        // Two neighbours swapped and a letter left out: two edits, not three.
        {"-cdoe", " (did you mean -codes?)"},
        {"-verbose", ""},
        {"-t", ""},
        {"-", ""},
    };
    for (const auto& c : cases) {
        const Reading r({c.argument});
        EXPECT_EQ(r.outcome, ReadOutcome::Run) << c.argument;
        // Compared with an untouched record: a guess is only said, and the guessed option is never
        // applied.
        ExpectSameOptions(r.options, RunOptions(), c.argument);
        EXPECT_EQ(r.err.str(), std::string("pelorin: warning: ") + c.argument +
                                   ": there is no such option; it is ignored" + c.guess + "\n");
    }
    // A word without its '-' is a stray argument, and the option it looks like is named.
    const Reading bare({"pulses", "7"});
    // Since pulses is not taken as an option, nothing uses up the 7 and it becomes a stray of its
    // own. The guess is made for the word but not for the number.
    EXPECT_EQ(bare.err.str(),
              "pelorin: warning: \"pulses\": no option takes this argument; it is ignored (did "
              "you mean -pulses?)\n"
              "pelorin: warning: \"7\": no option takes this argument; it is ignored\n");
}

// The help spellings of other programs ask for the help as well, wherever they stand in
// option position, and the program's own spelling is said; as a value they are values.
TEST(ReadArguments, OtherHelpSpellingsAskForTheHelpAndNameTheProgramsOwn) {
    // Options stand on both sides of the spelling, so the case shows that it works in the middle
    // of a command line. The note about the program's own spelling is the whole text expected.
    for (const char* spelling : {"--help", "-h", "-?", "/?", "help"}) {
        const Reading r({"-pulses", "5", spelling, "-slot1", "x"});
        EXPECT_EQ(r.outcome, ReadOutcome::Help) << spelling;
        EXPECT_EQ(r.err.str(), std::string("pelorin: ") + spelling +
                                   " is read as a help argument: the program's own spelling is "
                                   "-help or ?\n");
    }
    // The program's own spellings need no note, so the error text stays empty.
    for (const char* own : {"-help", "?"}) {
        const Reading r({own});
        EXPECT_EQ(r.outcome, ReadOutcome::Help) << own;
        EXPECT_EQ(r.err.str(), "") << own;
    }
    // Directly after an option that takes a value, the same words are plain texts and the run goes
    // on.
    const Reading value({"-slot1", "help", "-ini", "/?"});
    EXPECT_EQ(value.outcome, ReadOutcome::Run);
    EXPECT_EQ(value.options.slot1Name, "help");
    EXPECT_EQ(value.options.iniFileName, "/?");
}

TEST(ReadArguments, EveryMeasurementOfTheTableIsChosenByItsName) {
    // TimeVsDac is chosen first so that CountVsDac, the default, has to replace something; by
    // itself it would pass even if its name were not read at all. The empty error text catches a
    // name that is not recognized, TimeVsDac included.
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        const Reading r({"-measurement", "TimeVsDac", "-measurement", row.name});
        EXPECT_EQ(r.outcome, ReadOutcome::Run) << row.name;
        EXPECT_EQ(r.options.measurement, row.number) << row.name;
        EXPECT_EQ(r.err.str(), "") << row.name;
    }
}

TEST(ReadArguments, AnUnknownMeasurementNameIsNamedAndChangesNothing) {
    // The warning lists the names in exactly this order and with these separators, so a
    // measurement added to the list in the warning has to be added here too.
    const std::string names =
        "CountVsDac, OutOfWindowVsDac, TimeVsDac, CountVsTime, TimeVsDelay, "
        "OutOfWindowVsThresholdUp, OutOfWindowVsThresholdDown, PulseBurst";
    // The wrong name differs from a real one only in letter case. It is not accepted, the earlier
    // choice of number 2 stays, and the -pulses behind it is still read.
    const Reading r({"-measurement", "TimeVsDac", "-measurement", "timevsdac", "-pulses", "3"});
    EXPECT_EQ(r.outcome, ReadOutcome::Run);
    EXPECT_EQ(r.options.measurement, 2);
    EXPECT_EQ(r.options.parameters.pulses, 3);
    EXPECT_EQ(r.err.str(),
              "pelorin: warning: -measurement: there is no measurement \"timevsdac\" (did you "
              "mean TimeVsDac?); the run measures TimeVsDac (the measurements are " +
                  names + ")\n");
    // The measurement measured instead is the one the arguments leave, a later name's too;
    // a name far from every other gets no guess.
    const Reading later(
        {"-measurement", "TimeVsDAC", "-measurement", "CountVsTime", "-measurement", "Scan"});
    // The first wrong name stands before CountVsTime, yet its warning already names CountVsTime as
    // what is measured. The warning can therefore be put into words only after all arguments have
    // been read.
    EXPECT_EQ(later.options.measurement, 3);
    EXPECT_EQ(later.err.str(),
              "pelorin: warning: -measurement: there is no measurement \"TimeVsDAC\" (did you "
              "mean TimeVsDac?); the run measures CountVsTime (the measurements are " +
                  names +
                  ")\n"
                  "pelorin: warning: -measurement: there is no measurement \"Scan\"; the run "
                  "measures CountVsTime (the measurements are " +
                  names + ")\n");
    // With a refusal, both are said; after a help argument, nothing.
    const Reading refused({"-measurement", "Nothing", "-tdc", "40000"});
    EXPECT_EQ(refused.outcome, ReadOutcome::Refused);
    EXPECT_TRUE(refused.err.str().find("no measurement \"Nothing\"") != std::string::npos);
    // A station warning would read "pelorin: warning: -tdc: ", so this search matches the refusal
    // only. The order of the two messages is not checked.
    EXPECT_TRUE(refused.err.str().find("pelorin: -tdc: ") != std::string::npos);
    // The unknown name was read before the help argument, but its warning must not appear.
    const Reading help({"-measurement", "Nothing", "-help"});
    EXPECT_EQ(help.outcome, ReadOutcome::Help);
    EXPECT_EQ(help.err.str(), "");
}

TEST(ReadArguments, TemplatesReferToTheArgumentsAndWinOverNames) {
    // Counting the program name as 0, run_slot.txt is argument 2, x_run is 6 and slot.dat is 8.
    // The template fields are char pointers, so EXPECT_EQ compares addresses: a copy with the same
    // text would fail.
    const Reading r(
        {"-files", "run_slot.txt", "-slot1", "a.txt", "-files_add", "x_run", "-files", "slot.dat"});
    EXPECT_EQ(r.outcome, ReadOutcome::Run);
    // the later "-files" replaces the earlier one; the reference is the argument itself
    EXPECT_EQ(r.options.filesTemplate, r.Argument(8));
    EXPECT_EQ(r.options.filesAddTemplate, r.Argument(6));
    // The slot name is stored beside the template; reading keeps both and does not clear the name.
    EXPECT_EQ(r.options.slot1Name, "a.txt");

    // a template has no length limit of its own
    const std::string longTemplate(500, 't');
    // 500 characters exceed both the 79 of a name and the 254 of a directory. The template is only
    // referred to and not copied into a field, so neither limit applies.
    const Reading l({"-files_add", longTemplate});
    EXPECT_EQ(l.outcome, ReadOutcome::Run);
    EXPECT_EQ(l.options.filesAddTemplate, l.Argument(2));
}

// A command line that must be refused, with everything that is said about it.
struct RefusalCase {
    std::vector<std::string> args;
    const char* message;  // the whole error text
};

// Most limits are tried with the first value beyond them. Others would look harmless if cut to
// size before the check: 65536 keeps only zeros in its low 16 bits, and 18446744073709551617 is 1
// modulo 2 to the power 64. The messages quote the argument as typed, and 40000x is refused
// without a second message about its unread x.
const RefusalCase kRefusals[] = {
    {{"-slot1", std::string(83, 'a')},
     "pelorin: -slot1: the name has 83 characters; at most 79 fit\n"},
    {{"-slot2", std::string(80, 'a')},
     "pelorin: -slot2: the name has 80 characters; at most 79 fit\n"},
    {{"-add1", std::string(80, 'a')},
     "pelorin: -add1: the name has 80 characters; at most 79 fit\n"},
    {{"-add2", std::string(200, 'a')},
     "pelorin: -add2: the name has 200 characters; at most 79 fit\n"},
    {{"-ini", std::string(80, 'a')}, "pelorin: -ini: the name has 80 characters; at most 79 fit\n"},
    {{"-dir", std::string(255, 'd')},
     "pelorin: -dir: the directory has 255 characters; at most 254 fit\n"},
    {{"-codes", "0", "32768"},
     "pelorin: -codes: the second value \"32768\" is above 32767, the largest value a crate "
     "setting holds (signed 16 bits)\n"},
    {{"-codes", "70000"},
     "pelorin: -codes: the first value \"70000\" is above 32767, the largest value a crate "
     "setting holds (signed 16 bits)\n"},
    {{"-codes", "0", "10", "40000x"},
     "pelorin: -codes: the third value \"40000x\" is above 32767, the largest value a crate "
     "setting holds (signed 16 bits)\n"},
    {{"-thresholds", "0", "255", "32768"},
     "pelorin: -thresholds: the third value \"32768\" is above 32767, the largest value a "
     "crate setting holds (signed 16 bits)\n"},
    {{"-tdc", "40000"},
     "pelorin: -tdc: the value \"40000\" is above 32767, the largest value a crate setting "
     "holds (signed 16 bits)\n"},
    {{"-le32", "32768"},
     "pelorin: -le32: the value \"32768\" is above 32767, the largest value a crate setting "
     "holds (signed 16 bits)\n"},
    {{"-le32_trh", "99999999999999999999"},
     "pelorin: -le32_trh: the value \"99999999999999999999\" is above 32767, the largest value "
     "a crate setting holds (signed 16 bits)\n"},
    {{"-threshold", " +65536"},
     "pelorin: -threshold: the value \" +65536\" is above 32767, the largest value a crate "
     "setting holds (signed 16 bits)\n"},
    {{"-time", "16384"},
     "pelorin: -time: the first value \"16384\" is above 16383 ns: the crate keeps the window "
     "in TDC counts of 0.5 ns, at most 32767 (signed 16 bits)\n"},
    {{"-time", "0", "20000"},
     "pelorin: -time: the second value \"20000\" is above 16383 ns: the crate keeps the window "
     "in TDC counts of 0.5 ns, at most 32767 (signed 16 bits)\n"},
    // Two hits per channel and pulse must still fit a signed 32-bit count.
    {{"-pulses", "1073741824"},
     "pelorin: -pulses: the value \"1073741824\" is above 1073741823, the largest pulse count "
     "per point (two hits per channel and pulse must fit a 32-bit count)\n"},
    {{"-pulses", "2147483648"},
     "pelorin: -pulses: the value \"2147483648\" is above 1073741823, the largest pulse count "
     "per point (two hits per channel and pulse must fit a 32-bit count)\n"},
    {{"-pulses", "18446744073709551617"},
     "pelorin: -pulses: the value \"18446744073709551617\" is above 1073741823, the largest "
     "pulse count per point (two hits per channel and pulse must fit a 32-bit count)\n"},
    // every value that does not fit is named, in the order of the arguments
    {{"-slot1", std::string(80, 'a'), "-pulses", "5", "-tdc", "32768"},
     "pelorin: -slot1: the name has 80 characters; at most 79 fit\n"
     "pelorin: -tdc: the value \"32768\" is above 32767, the largest value a crate setting "
     "holds (signed 16 bits)\n"},
};

// Comparing the whole text shows that reading continues after a value that does not fit, so one
// attempt names them all. The record of a refused reading is not checked.
TEST(ReadArguments, RefusesValuesThatDoNotFitAndNamesThem) {
    for (const RefusalCase& c : kRefusals) {
        const Reading r(c.args);
        EXPECT_EQ(r.outcome, ReadOutcome::Refused) << Joined(c.args);
        EXPECT_EQ(r.err.str(), c.message) << Joined(c.args);
    }
}

// The step of a test plan that a run is: taken as pelorin-plan gives it, refused otherwise.
TEST(ReadArguments, APlansStepIsTakenOnlyInTheFormThePlanGivesIt) {
    // The text is split at the slash: what stands before it becomes the plan's id, what follows it
    // the step.
    const Reading step({"-plan", "20270102T190455123Z-4ab3c9/noise_up"});
    EXPECT_EQ(step.outcome, ReadOutcome::Run) << step.err.str();
    EXPECT_EQ(step.options.planId, "20270102T190455123Z-4ab3c9");
    EXPECT_EQ(step.options.planStep, "noise_up");
    EXPECT_EQ(step.err.str(), "");
    // In turn: no slash, nothing before it, nothing after it, a space in the step, a second slash,
    // and a semicolon in the id.
    for (const char* bad : {"count", "/count", "id/", "id/my count", "id/a/b", "i;d/count"}) {
        SCOPED_TRACE(bad);
        const Reading refused({"-plan", bad});
        EXPECT_EQ(refused.outcome, ReadOutcome::Refused);
        EXPECT_EQ(refused.err.str(), std::string("pelorin: -plan: \"") + bad +
                                         "\" is no step of a test plan (PLAN/STEP, as "
                                         "pelorin-plan starts its steps)\n");
        // A refused value leaves no half behind, not even for "id/", where the part before the
        // slash is present.
        EXPECT_EQ(refused.options.planId, "");
    }
    // With no arguments at all the id is empty, which is how a run outside a plan looks in the
    // record.
    EXPECT_EQ(Reading({}).options.planId, "");
}

// Covers the conversion alone. Text without leading digits, such as "x12" or an empty one, gives 0
// without the flag, so a caller cannot tell it from a written 0 by these results. Overflow is
// judged by value and not by length: the long case with leading zeros still fits.
TEST(ReadDecimal, StopsAtTheFirstNonDigitAndFlagsOverflow) {
    const struct {
        const char* text;
        int32_t value;
        bool tooLarge;
    } cases[] = {
        {"0", 0, false},
        {"123", 123, false},
        {"  \t\n 9x", 9, false},
        {"+17", 17, false},
        {"1 2", 1, false},
        {"x12", 0, false},
        {"", 0, false},
        {"2147483647", 2147483647, false},
        {"0000000000002147483647", 2147483647, false},
        {"2147483648", 2147483647, true},
        {"99999999999999999999999999", 2147483647, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves the flag unset fails
        // whichever way the case goes.
        bool tooLarge = !c.tooLarge;
        // A number above the 32-bit range comes back as 2147483647, the same value as the largest
        // one that fits; only the flag tells the two apart.
        EXPECT_EQ(ReadDecimal(c.text, tooLarge), c.value) << '"' << c.text << '"';
        EXPECT_EQ(tooLarge, c.tooLarge) << '"' << c.text << '"';
    }
}

}  // namespace
