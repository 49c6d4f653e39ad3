// The built program, started as an operator starts it, against the simulated stand: console
// texts, exit statuses, the condition file and the result files.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "run_control/Console.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Executable;
using e2e::Stand;
using e2e::Started;
using test_files::BeginsWith;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::ResultRow;
using test_files::WriteBytes;

// Takes the text from the program's own PrintBanner, so the tests that compare whole output need
// no version number of their own. The form of the banner is checked once, by the help test.
std::string Banner() {
    std::ostringstream text;
    PrintBanner(text);
    return text.str();
}

// Compared byte for byte after the banner, so a change to one word or blank of the program's help
// has to be made here too.
const char* const kHelp =
    "  -measurement [string] : CountVsDac, TimeVsDac, TimeVsDelay, CountVsTime\n"
    "  -codes [ min max step ] : 3 Integer\n"
    "  -pulses [ pulses ] : Integer, 1..100,000\n"
    "  -time [ min max ] : 2 Integer, 0..511 [nS]\n"
    "  -tdc [ tdc_station_number ] : Integer, 1..23\n"
    "  -le32 [ generator_station_number ] : Integer, 1..23\n"
    "  -le32_trh [ threshold_station_number ] : Integer, 1..23\n"
    "  -threshold [ threshold_code ] : Integer, 0..255\n"
    "  -dir [ directory_to_save ] : String, up to 255 chars\n"
    "  -slot1 [ file_name ] : String, up to 80 chars\n"
    "  -slot2 [ file_name ] : String, up to 80 chars\n"
    "  -add1 [ file_name ] : String, up to 80 chars\n"
    "  -add2 [ file_name ] : String, up to 80 chars\n"
    "  -files [ file_name_template ] : name can include \"run\", \"slot\", \"cond\", \"chip\"\n"
    "  -files_add [ file_name_template ] : for additional files, ( same as for key -files )\n"
    "  -ini [ configure_file_name ] : String, up to 80 chars\n";

// What a run leaves when it found no condition file: the two flags stand above Run_Number,
// Calculation_Done below it, and each line ends with CR LF. Key order counts, as the whole file is
// compared.
const std::string kFirstConditionFile =
    "[Current_Measurements_Parameters]\r\nTest_Done=0\r\nMeasurement_Done=1\r\n"
    "Run_Number=1\r\nCalculation_Done=0\r\n";

// The settings of a run whose arguments set none of them. The empty line at the end belongs to the
// text, so the "Files Saved" line follows it directly.
const std::string kDefaultSummary =
    "Min = 0, Max = 15, Step = 1, Pulses = 100\n"
    "TDC = 21, LE32 = 23, Threshold = 23, Station = 23\n\n";

// The mean, or 0.0 for an empty list, which keeps the division from meeting a count of zero.
double Average(const std::vector<double>& values) {
    return values.empty() ? 0.0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

TEST(Program, HelpPrintsTheBannerAndTheHelpTextAndTouchesNothing) {
    const std::string banner = Banner();
    // One line naming the program and its version, then an empty line.
    EXPECT_TRUE(
        std::regex_match(banner, std::regex("Pelorin [0-9]+\\.[0-9]+\\.[0-9]+ - [^\n]+\n\n")))
        << banner;
    // Help wins over a value that would refuse a run, when it comes after it.
    // "?" is quoted: a shell would otherwise be free to expand it.
    const std::string cases[] = {"-help", "\"?\"", "-codes 1 2 3 \"?\" -slot1 x",
                                 "-slot1 " + std::string(83, 'a') + " -help"};
    // Each case gets a stand that lives for one pass only, and its work folder must still be empty
    // afterwards. The last case gives -slot1 a name of 83 characters, which without -help is
    // refused with status 2.
    for (const std::string& args : cases) {
        const Stand stand("help");
        const Started run = stand.Run(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.out, banner + kHelp) << args;
        EXPECT_EQ(run.err, "") << args;
        EXPECT_TRUE(Names(stand.Work()).empty()) << args;
    }
}

// The help spellings of other programs print the help as well, say the program's own, and
// touch nothing: in a folder where runs have been made, every file stays as it was.
TEST(Program, OtherHelpSpellingsPrintTheHelpAndTouchNothing) {
    const Stand stand("spellings");
    // A real run first, so that the folder holds a condition file and result files. If it failed,
    // finding the folder unchanged later would prove little, hence ASSERT.
    ASSERT_EQ(stand.Run("-codes 0 3 1 -pulses 5 -files run_slot.txt").status, 0);
    // Taken once before the loop: every spelling is held against the same state, so a change made
    // by one of them also shows in the passes after it.
    const auto before = test_files::Contents(stand.Work());
    // Quoted: a shell would otherwise be free to expand "?".
    for (const char* spelling : {"--help", "-h", "\"-?\"", "\"/?\"", "help"}) {
        // The options are those of the run above. Were the spelling not taken as help, this would
        // be run 2: it would change Run_Number and add 2_1.txt and 2_2.txt.
        const Started run =
            stand.Run(std::string("-codes 0 3 1 -pulses 5 -files run_slot.txt ") + spelling);
        // The quotes are for the shell only. The program receives -? where the command line holds
        // "-?", and its message names what it received, so the quotes are taken out before
        // comparing.
        std::string typed = spelling;
        typed.erase(std::remove(typed.begin(), typed.end(), '"'), typed.end());
        EXPECT_EQ(run.status, 0) << typed;
        EXPECT_EQ(run.out, Banner() + kHelp) << typed;
        EXPECT_EQ(run.err, "pelorin: " + typed +
                               " is read as a help argument: the program's own spelling is -help "
                               "or ?\n");
        EXPECT_EQ(test_files::Contents(stand.Work()), before) << typed;
    }
}

TEST(Program, WithoutArgumentsPrintsTheHintAndWaitsForAKey) {
    const Stand stand("noargs");
    const Started run = stand.Run("");
    EXPECT_EQ(run.status, 0);
    // This much is the program's own text and the same on each platform. What follows it differs,
    // so the rest is compared below per platform.
    EXPECT_TRUE(BeginsWith(run.out, Banner() + "  for help use keys -help or ?\n\n"));
#if defined(_WIN32)
    // The command interpreter's own prompt.
    EXPECT_TRUE(Contains(run.out, "Press any key to continue"));
#else
    EXPECT_EQ(run.out,
              Banner() + "  for help use keys -help or ?\n\n" + "Press any key to continue . . . ");
#endif
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Names(stand.Work()).empty());
}

TEST(Program, FirstAndSecondRunCountTheRunInTheConditionFile) {
    // Both runs share this stand: the second reads the condition file the first one made, which is
    // why CREATED becomes OPENED and run 1 becomes run 2.
    const Stand stand("first");
    // A stray argument makes a run with every default; no argument at all only waits.
    const Started run1 = stand.Run("-unknown");
    EXPECT_EQ(run1.status, 0) << run1.err;
    // It names no file to keep what it measures, and is told so, as of the unknown option.
    EXPECT_EQ(run1.err,
              "pelorin: warning: -unknown: there is no such option; it is ignored\n"
              "pelorin: warning: the run names no result file (-slot1, -slot2, -files): what it "
              "measures is not kept\n");
    // With no result file named, both names in the "Files Saved" lines are empty, and only the
    // blanks and commas around them remain.
    EXPECT_EQ(run1.out,
              Banner() + "Configurational IniFile \"Condition.ini\" was CREATED!!!\n\n" +
                  "Cond = 0, Run = 1, Slot 1 = 1, Slot 2 = 2, Chip 1 = 0, Chip 2 = 0\n\n" +
                  kDefaultSummary + "Files Saved :  , \n" + "               , \n");
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"), kFirstConditionFile);
    EXPECT_EQ(Names(stand.Work()), test_files::AfterRun({"Condition.ini"}));

    const Started run2 = stand.Run("-unknown");
    EXPECT_EQ(run2.status, 0) << run2.err;
    EXPECT_EQ(run2.out,
              Banner() + "Configurational IniFile \"Condition.ini\" was OPENED\n\n" +
                  "Cond = 0, Run = 2, Slot 1 = 1, Slot 2 = 2, Chip 1 = 0, Chip 2 = 0\n\n" +
                  kDefaultSummary + "Files Saved :  , \n" + "               , \n");
    // The second save changes the number alone. Keys keep their order and none is added twice.
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"),
              "[Current_Measurements_Parameters]\r\nTest_Done=0\r\nMeasurement_Done=1\r\n"
              "Run_Number=2\r\nCalculation_Done=0\r\n");
}

TEST(Program, ReadsTheBookkeepingWhateverTheLetterCaseOfItsKeys) {
    const Stand stand("lettercase");
    // Holds both kinds of change a save makes. Keys that exist are found in any letter case and
    // keep their own spelling and place; the two missing flags go in directly below the section
    // header. No Calculation_Done is added to a file that lacks it.
    WriteBytes(stand.Work() / "Condition.ini",
               "; stand B\r\n[current_measurements_parameters]\r\nrun_number=7 ; last run\r\n"
               "CONDITION_NUMBER=3\r\nslot_1=5\r\nSlot_2=6\r\nchip_1_number=11\r\n"
               "Chip_2_Number=12\r\n");
    const Started run = stand.Run("-pulses 5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out,
                         "\"Condition.ini\" was OPENED\n\n"
                         "Cond = 3, Run = 8, Slot 1 = 5, Slot 2 = 6, Chip 1 = 11, "
                         "Chip 2 = 12\n\n"
                         "Min = 0, Max = 15, Step = 1, Pulses = 5\n"));
    // Only the rewritten line loses the blank before its comment: "run_number=7 ; last run"
    // becomes "run_number=8; last run". The other lines come back byte for byte.
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"),
              "; stand B\r\n[current_measurements_parameters]\r\nTest_Done=0\r\n"
              "Measurement_Done=1\r\nrun_number=8; last run\r\nCONDITION_NUMBER=3\r\nslot_1=5\r\n"
              "Slot_2=6\r\nchip_1_number=11\r\nChip_2_Number=12\r\n");
}

// The two summary lines of the settings, each with values that all differ, so that no two
// fields can trade places unseen. The simulated modules stand at the stations named.
TEST(Program, SummaryLinesShowEachSettingInItsPlace) {
    const Stand stand("summary");
    // The second argument moves the simulated modules to the stations the options name. Its
    // threshold=5 is the station that goes with -le32_trh 5, while -threshold 40 is the code sent
    // to that module.
    const Started run =
        stand.Run("-codes 2 9 3 -pulses 4 -tdc 9 -le32 11 -threshold 40 -le32_trh 5",
                  "tdc=9;generator=11;threshold=5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out,
                         "Min = 2, Max = 9, Step = 3, Pulses = 4\n"
                         "TDC = 9, LE32 = 11, Threshold = 40, Station = 5\n\n"));
}

TEST(Program, ResultsGoToTheDirectoryOfTheConditionFileOrOfTheOption) {
    const Stand stand("directory");
    // The numbering starts from 0, so the two runs below are 1 and 2, and the file must end with
    // Run_Number=2.
    const std::string conditionFile =
        "[Current_Measurements_Parameters]\r\nRun_Number=0\r\n"
        "[Dirrectory_and_File_Templates]\r\nRaw_Del_Directory=data\r\n";
    WriteBytes(stand.Work() / "Condition.ini", conditionFile);
    // Both directories are made beforehand because the program makes none: a result directory that
    // does not exist refuses the run.
    fs::create_directory(stand.Work() / "data");
    fs::create_directory(stand.Work() / "other");

    const Started fromKey = stand.Run("-slot1 a.txt -slot2 b.txt -pulses 20");
    EXPECT_EQ(fromKey.status, 0) << fromKey.err;
    // The summary shows the names as they were given, without the directory the files went to.
    EXPECT_TRUE(Contains(fromKey.out, "Files Saved : a.txt , b.txt\n               , \n"));
    EXPECT_EQ(Names(stand.Work() / "data"), (std::vector<std::string>{"a.txt", "b.txt"}));
    // With no -codes the scan goes from 0 to 15 in steps of 1, one row per code.
    EXPECT_EQ(ReadResultRows(stand.Work() / "data" / "b.txt").size(), 16U);

    // Here the option and the key both name a directory. The option wins, and "data" must hold no
    // more than the two files of the first run.
    const Started fromOption = stand.Run("-dir other -slot1 c.txt -pulses 20");
    EXPECT_EQ(fromOption.status, 0) << fromOption.err;
    EXPECT_EQ(Names(stand.Work() / "other"), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(Names(stand.Work() / "data"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Names(stand.Work()), test_files::AfterRun({"Condition.ini", "data", "other"}));
    // The directory given with -dir holds for its run only; the key in the condition file still
    // says "data".
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"),
                         "Run_Number=2\r\n[Dirrectory_and_File_Templates]\r\n"
                         "Raw_Del_Directory=data\r\n"));
}

// Counts per scan point averaged over the 16 channels of a slot.
std::vector<double> RowAverages(const std::vector<ResultRow>& rows) {
    // One average per row, in row order, so an index into the result is also the number of the
    // scan point.
    std::vector<double> averages;
    averages.reserve(rows.size());
    for (const ResultRow& row : rows) {
        averages.push_back(Average(row.values));
    }
    return averages;
}

TEST(Program, CountScanWithATemplateWritesSCurvesNamedByRunAndSlot) {
    const Stand stand("countscan");
    // Two runs in one folder: the template puts the run number first in each name, so run 2 writes
    // 2_1.txt and 2_2.txt and leaves the files of run 1 alone.
    for (int run = 1; run <= 2; ++run) {
        const Started started = stand.Run("-codes 0 15 1 -pulses 200 -files run_slot.txt");
        EXPECT_EQ(started.status, 0) << started.err;
        const std::string n = std::to_string(run);
        std::string saved = "Files Saved : ";
        saved += n;
        saved += "_1.txt , ";
        saved += n;
        saved += "_2.txt\n";
        EXPECT_TRUE(Contains(started.out, saved));
        // The line end is part of the text looked for, so that Run_Number=1 is not found in a
        // longer number such as 10.
        EXPECT_TRUE(
            Contains(ReadBytes(stand.Work() / "Condition.ini"), "Run_Number=" + n + "\r\n"));
        for (const char* slot : {"_1.txt", "_2.txt"}) {
            const std::vector<ResultRow> rows = ReadResultRows(stand.Work() / (n + slot));
            // Must end the test when it fails: front(), back() and the ranges of four rows below
            // need the rows to be there.
            ASSERT_EQ(rows.size(), 16U) << n + slot;
            for (std::size_t code = 0; code < rows.size(); ++code) {
                EXPECT_EQ(rows[code].key, std::to_string(code)) << n + slot;
            }
            // From about no hits at the lowest codes to about one hit per pulse at the top.
            const std::vector<double> counts = RowAverages(rows);
            // For 200 pulses, below 20 means less than one hit in ten pulses. The limits of 180
            // and 230 at the top mean 0.9 to 1.15 hits per pulse, so a few extra hits are allowed.
            EXPECT_LT(counts.front(), 20.0) << n + slot;
            EXPECT_GT(counts.back(), 180.0) << n + slot;
            EXPECT_LT(counts.back(), 230.0) << n + slot;
            // The mean over codes 0 to 3 against the mean over codes 12 to 15. Four codes at each
            // end make the comparison less open to chance than one.
            const double low = Average({counts.begin(), counts.begin() + 4});
            const double high = Average({counts.end() - 4, counts.end()});
            EXPECT_GT(high - low, 150.0) << n + slot;
        }
    }
    // The whole list, so a partial or lock file left by either run fails here as well.
    EXPECT_EQ(Names(stand.Work()),
              test_files::AfterRun({"1_1.txt", "1_2.txt", "2_1.txt", "2_2.txt", "Condition.ini"}));
}

TEST(Program, ValuesThatDoNotFitRefuseTheRunBeforeAnythingIsTouched) {
    // The number stands at 4, so a refused run would have been run 5. That is where the "_5" and
    // ".5.partial" in the messages below come from.
    const std::string conditionFile = "[Current_Measurements_Parameters]\r\nRun_Number=4\r\n";
    // Most cases lie just past a limit. 78 letters and "_run" become 78 letters and "_5", 80
    // characters where 79 fit; 250 letters, a separator and "abcd.txt" make 259. In Run_Slot.txt
    // the capitals keep the template words from being replaced, so both slots get the same name. A
    // message here may be only the beginning or middle of a line, as it is searched for, not
    // compared whole.
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"-slot1 " + std::string(83, 'a'),
         "pelorin: -slot1: the name has 83 characters; at most 79 fit\n"},
        {"-ini " + std::string(80, 'c'),
         "pelorin: -ini: the name has 80 characters; at most 79 fit\n"},
        {"-dir " + std::string(255, 'd'),
         "pelorin: -dir: the directory has 255 characters; at most 254 fit\n"},
        {"-codes 0 40000", "pelorin: -codes: the second value \"40000\" is above 32767"},
        {"-threshold 32768", "pelorin: -threshold: the value \"32768\" is above 32767"},
        {"-time 0 20000", "pelorin: -time: the second value \"20000\" is above 16383 ns"},
        {"-pulses 1073741824", "pelorin: -pulses: the value \"1073741824\" is above 1073741823"},
        {"-codes 0 15 0", "pelorin: -codes: a step of 0 never gets from 0 to 15"},
        {"-measurement TimeVsDelay -codes 3 9 0", "pelorin: -codes: a step of 0 never gets"},
        {"-files " + std::string(78, 'x') + "_run", "pelorin: -files: the file name \"" +
                                                        std::string(78, 'x') +
                                                        "_5\" has 80 characters; at most 79 fit\n"},
        {"-dir " + std::string(250, 'd') + " -slot1 abcd.txt",
         "has 259 characters; at most 254 fit"},
        {"-dir nosuch -files run_slot.txt",
         "pelorin: -dir: the result directory \"nosuch\" does not exist\n"},
        {"-slot1 missing/a.txt -slot2 b.txt",
         "pelorin: cannot create the result file missing/a.txt.5.partial (for missing/a.txt): "},
        {"-files Run_Slot.txt",
         "pelorin: the slot 1 file (-files) and the slot 2 file (-files) are both Run_Slot.txt; "
         "each result file of a run needs a name of its own\n"},
    };
    for (const auto& c : cases) {
        const Stand stand("refused");
        WriteBytes(stand.Work() / "Condition.ini", conditionFile);
        const Started run = stand.Run(c.args);
        // Some arguments are hundreds of letters long; the first 40 characters are enough to tell
        // which case failed.
        const std::string what = c.args.substr(0, 40);
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_TRUE(Contains(run.err, c.message)) << what;
        // The refusal comes before the line that says the condition file was opened, so only the
        // banner is on standard output.
        EXPECT_EQ(run.out, Banner()) << what;
        EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"), conditionFile) << what;
        // The condition file alone remains. In the case of missing/a.txt this also means that
        // nothing made for b.txt, the other slot, stays behind.
        EXPECT_EQ(Names(stand.Work()), std::vector<std::string>{"Condition.ini"}) << what;
    }
}

// A number beyond the int32 range, which the condition file's integer read gives as the
// nearest end, is named in the refusal as the file holds it.
TEST(Program, ANumberBeyondTheRangeIsNamedAsTheConditionFileHoldsIt) {
    // Three ways of not fitting: a chip number above int32 after a blank, a slot number below it
    // with a letter behind, and a condition number that is exactly the largest int32. The last is
    // read correctly, but has ten characters where a file name takes nine.
    const std::string conditionFile =
        "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nChip_1_Number= 99999999999\r\n"
        "Slot_2=-99999999999x\r\nCondition_Number=+2147483647\r\n";
    const Stand stand("beyond");
    WriteBytes(stand.Work() / "Condition.ini", conditionFile);
    // The template uses all four words, so each number goes into a name. For slot 2 that gives
    // condition 2147483647, run 4 + 1 = 5, the slot at the lowest int32 and chip 0 for the missing
    // key: 2147483647_5_-2147483648_0.txt.
    const Started run = stand.Run("-files cond_run_slot_chip.txt");
    EXPECT_EQ(run.status, 2);
    // A value that is no whole number, and a missing chip number, are said first.
    EXPECT_EQ(run.err,
              "pelorin: warning: Condition.ini: Slot_2 \"-99999999999x\" is no whole number: the "
              "slot number is read as -2147483648, and -files names the slot 2 file "
              "2147483647_5_-2147483648_0.txt\n"
              "pelorin: warning: Condition.ini has no Chip_2_Number: the chip number is read as 0, "
              "and -files names the slot 2 file 2147483647_5_-2147483648_0.txt\n"
              "pelorin: -files: the slot number -99999999999 (Slot_2) is outside 0 to 9; a file "
              "name takes one digit\n"
              "pelorin: -files: the condition number 2147483647 (Condition_Number) has 10 "
              "characters; at most 9 fit in a file name\n"
              "pelorin: -files: the chip number 99999999999 (Chip_1_Number) has 11 characters; at "
              "most 9 fit in a file name\n");
    EXPECT_EQ(run.out, Banner());
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"), conditionFile);
    EXPECT_EQ(Names(stand.Work()), std::vector<std::string>{"Condition.ini"});
}

// A result file that cannot take the place of its final name (a folder put there while the
// scan runs): the run was measured, the other files and the condition file are saved, and
// the rows wait in the partial file.
TEST(Program, MeasuredButNotSavedEndsWithStatus3) {
    const Stand stand("notsaved");
    bool scanning = false;
    // 201 points of 10 pulses, the generator held to 4,000 pulses a second: half a second.
    const Stand::Settings paced("pulse_rate=4000");
    // The folder a.txt has to appear after the program has made its partial file and before it
    // gives that file its final name. The partial file is therefore the sign to wait for; its name
    // holds a 1 because this is the first run in the folder. The slowed generator keeps that
    // stretch of time open.
    const Started run = stand.RunWhileScanning(
        "-slot1 a.txt -slot2 b.txt -codes 0 200 1 -pulses 10", stand.Work() / "a.txt.1.partial",
        [&] { fs::create_directory(stand.Work() / "a.txt"); }, scanning);
    // If the folder was not made during the scan, the rest would test an ordinary run, so the test
    // ends here.
    ASSERT_TRUE(scanning);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(Contains(run.err, "pelorin: cannot write a.txt: ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "; its rows are in a.txt.1.partial\n")) << run.err;
    EXPECT_TRUE(Contains(run.out, "Files Saved : a.txt , b.txt\n"));
    // Codes 0 to 200 give 201 rows: the partial file holds the complete scan, not a part of it.
    EXPECT_EQ(ReadResultRows(stand.Work() / "a.txt.1.partial").size(), 201U);
    EXPECT_EQ(ReadResultRows(stand.Work() / "b.txt").size(), 201U);
    // The run counts as measured although one file is not in its place: Measurement_Done is 1 and
    // the number has gone up, the same bytes as after a run that saved everything.
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"), kFirstConditionFile);
}

// The run is counted before it measures: a condition file that cannot be saved refuses it.
TEST(Program, AConditionFileInAFolderThatDoesNotExistRefusesTheRun) {
    const Stand stand("noinidir");
    const Started run = stand.Run("-ini nodir/C.ini -slot1 a.txt -pulses 10");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Banner());
    // Not even its lock can be taken there: the folder is named as missing.
    EXPECT_EQ(run.err,
              "pelorin: the condition file nodir/C.ini can be neither read nor made: its folder "
              "nodir does not exist\n");
    // Neither the missing folder nor the result file a.txt has been made.
    EXPECT_TRUE(Names(stand.Work()).empty());
}

TEST(Program, AChannelThatDoesNotOpenEndsTheProcessWithStatus1) {
    const Stand stand("channel");
    // The channel is opened before anything is printed or any argument acted on, so even -help
    // ends with status 1 and without the banner.
    for (const char* args : {"-slot1 a.txt", "-help"}) {
        const Started run = stand.Run(args, "channel_fails=1");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_TRUE(BeginsWith(run.err, "pelorin: ")) << args;
        EXPECT_TRUE(Contains(run.err, "did not open")) << args;
        EXPECT_TRUE(Names(stand.Work()).empty()) << args;
    }
}

TEST(Program, WithoutTheControllerLibraryHelpWorksAndAMeasurementIsRefused) {
    const Stand stand("nolibrary");
    // The program alone in a folder: the simulated stand is not found beside it.
    const fs::path alone = stand.Root() / "alone";
    fs::create_directory(alone);
    const fs::path program = alone / fs::path(PELORIN_EXE_FILE);
    // Only the program file is copied. The third argument of Run below starts this copy in place
    // of the built program, still with the stand's work folder, which is checked to stay empty.
    fs::copy_file(Executable(), program);

    // Help needs no controller: its whole text is on standard output with status 0, and the
    // missing library is told on standard error only.
    const Started help = stand.Run("-help", nullptr, program);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, Banner() + kHelp);
    EXPECT_TRUE(BeginsWith(help.err, "pelorin: no CAMAC controller: "));
    // Where it was looked for, and what to do: both libraries named.
    EXPECT_TRUE(
        Contains(help.err, "a stand library is looked for beside the program (" + alone.string()));
    EXPECT_TRUE(Contains(help.err,
                         "), then on the system's search path; put the controller "
                         "library "));
    EXPECT_TRUE(Contains(help.err, " and the port library "));

    const Started run = stand.Run("-slot1 a.txt -pulses 10", nullptr, program);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Banner());
    EXPECT_TRUE(Contains(run.err, "pelorin: no measurement without the CAMAC controller: "));
    EXPECT_TRUE(Names(stand.Work()).empty());
}

// The mean-time and RMS files of one slot.
struct Statistics {
    // Row n of one list belongs to row n of the other: the same scan code, with the means of the
    // 16 channels in one and their spreads in the other.
    std::vector<ResultRow> means;
    std::vector<ResultRow> spreads;
};

Statistics ReadStatistics(const fs::path& meanFile, const fs::path& rmsFile) {
    return {ReadResultRows(meanFile), ReadResultRows(rmsFile)};
}

TEST(Program, TimeVsDacWritesMeansInsideTheWindowThatFallAsTheAmplitudeRises) {
    const Stand stand("timevsdac");
    // Codes 6 to 40 in steps of 2 are (40 - 6) / 2 + 1 = 18 points, the row count expected of each
    // file below.
    const Started run = stand.Run(
        "-measurement TimeVsDac -slot1 m1.txt -slot2 m2.txt -add1 r1.txt -add2 r2.txt "
        "-codes 6 40 2");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* slot : {"1", "2"}) {
        const Statistics s = ReadStatistics(stand.Work() / (std::string("m") + slot + ".txt"),
                                            stand.Work() / (std::string("r") + slot + ".txt"));
        // Both sizes are settled before the loop, which uses one row index for the two lists.
        ASSERT_EQ(s.means.size(), 18U) << slot;
        ASSERT_EQ(s.spreads.size(), 18U) << slot;
        std::vector<double> early;  // channel means at the first codes with hits
        std::vector<double> late;   // at the last codes
        int withHits = 0;
        int spreadPositive = 0;
        int spreadSmall = 0;  // at the jitter: only a rare after-pulse widens a point
        for (std::size_t row = 0; row < s.means.size(); ++row) {
            // The key is the code itself: row 0 is code 6 and row 17 is code 40.
            EXPECT_EQ(s.means[row].key, std::to_string(6 + 2 * row));
            EXPECT_EQ(s.spreads[row].key, s.means[row].key);
            for (int channel = 0; channel < 16; ++channel) {
                const double mean = s.means[row].values[static_cast<std::size_t>(channel)];
                const double rms = s.spreads[row].values[static_cast<std::size_t>(channel)];
                EXPECT_GE(rms, 0.0);
                // A channel without hits is written as exactly 0, so comparing with 0.0 is enough.
                // At low codes that is allowed, and such a channel is left out of the counts
                // below.
                if (mean == 0.0) {
                    EXPECT_EQ(rms, 0.0) << "no hits, no spread";
                    continue;
                }
                ++withHits;
                spreadPositive += rms > 0.0 ? 1 : 0;
                spreadSmall += rms < 4.0 ? 1 : 0;
                EXPECT_GT(mean, 0.0);
                EXPECT_LE(mean, 500.0) << "inside the window of 0 to 500 ns";
                // Rows 0 to 3 are codes 6 to 12 and rows 14 to 17 are codes 34 to 40; the ten rows
                // between them count for neither list.
                if (row < 4) {
                    early.push_back(mean);
                } else if (row >= 14) {
                    late.push_back(mean);
                }
            }
        }
        // Of 18 x 16 = 288 values per slot more than 200 must have hits. This also gives the two
        // shares below enough values to mean something.
        EXPECT_GT(withHits, 200) << slot;
        // Multiplied before dividing, since these are integers: 288 values with hits ask for more
        // than 259, while 9 / 10 on its own would be 0.
        EXPECT_GT(spreadPositive, withHits * 9 / 10) << slot;
        EXPECT_GT(spreadSmall, withHits * 9 / 10) << slot << ": spreads of a few ns at most";
        // A larger pulse crosses the threshold sooner, so its mean time is shorter. If no early
        // point had hits, its average would be 0 and the check would fail rather than pass unseen.
        EXPECT_GT(Average(early) - Average(late), 2.0) << slot << ": time walk";
    }
}

TEST(Program, TimeVsDacSpreadIsSmallWithoutAfterPulsesAndNoise) {
    const Stand stand("timespread");
    // With after-pulses and noise hits switched off, only the jitter widens a point. That allows a
    // limit for each value, in place of the nine in ten of the test before. Codes 20 to 200 in
    // steps of 20 give 10 rows.
    const Started run = stand.Run(
        "-measurement TimeVsDac -slot1 m1.txt -slot2 m2.txt -add1 r1.txt -add2 r2.txt "
        "-codes 20 200 20",
        "afterpulses=0;noise_hits=0");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* slot : {"1", "2"}) {
        const Statistics s = ReadStatistics(stand.Work() / (std::string("m") + slot + ".txt"),
                                            stand.Work() / (std::string("r") + slot + ".txt"));
        ASSERT_EQ(s.spreads.size(), 10U);
        for (std::size_t row = 0; row < s.spreads.size(); ++row) {
            for (int channel = 0; channel < 16; ++channel) {
                const double rms = s.spreads[row].values[static_cast<std::size_t>(channel)];
                // No channel may be without hits here, unlike in the scan that starts at code 6.
                EXPECT_GT(s.means[row].values[static_cast<std::size_t>(channel)], 0.0);
                EXPECT_GT(rms, 0.0);
                EXPECT_LT(rms, 3.0) << "code " << s.spreads[row].key << " channel " << channel;
            }
        }
    }
}

TEST(Program, TimeVsDelayWritesMeansThatRiseWithTheDelayCode) {
    const Stand stand("timevsdelay");
    const Started run = stand.Run(
        "-measurement TimeVsDelay -slot1 d1.txt -slot2 d2.txt -add1 e1.txt -add2 e2.txt "
        "-codes 0 15 1");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* slot : {"1", "2"}) {
        const std::vector<ResultRow> means =
            ReadResultRows(stand.Work() / (std::string("d") + slot + ".txt"));
        ASSERT_EQ(means.size(), 16U) << slot;
        EXPECT_EQ(ReadResultRows(stand.Work() / (std::string("e") + slot + ".txt")).size(), 16U);
        const std::vector<double> averages = RowAverages(means);
        for (std::size_t code = 0; code < averages.size(); ++code) {
            EXPECT_EQ(means[code].key, std::to_string(code));
            EXPECT_GT(averages[code], 0.0);
            EXPECT_LE(averages[code], 500.0);
            // There is no row before the first one, and code is unsigned, so code - 1 would wrap
            // round to a huge index.
            if (code > 0) {
                // Strictly rising from each code to the next, judged on the average of the 16
                // channels; a single channel may waver.
                EXPECT_GT(averages[code], averages[code - 1]) << "code " << code;
            }
        }
        // More than 50 ns over the 15 steps, so a rise too slight to come from the delay does not
        // pass.
        EXPECT_GT(averages.back() - averages.front(), 50.0) << slot;
    }
}

TEST(Program, CountVsTimeWritesOneHistogramFilePerSlot) {
    const Stand stand("countvstime");
    // Only the first value of -codes is given; the upper end and the step keep their defaults,
    // which the summary line below shows as 15 and 1.
    const Started run = stand.Run("-measurement CountVsTime -slot1 h1.txt -slot2 h2.txt -codes 12");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Min = 12, Max = 15, Step = 1, Pulses = 100\n"));
    for (const char* name : {"h1.txt", "h2.txt"}) {
        const std::vector<ResultRow> rows = ReadResultRows(stand.Work() / name);
        ASSERT_GT(rows.size(), 3U) << name;
        // Below any bin time, so that a first bin at 0.00 still counts as ascending.
        double previous = -1.0;
        double hits = 0.0;
        for (const ResultRow& row : rows) {
            // Keys are bin times in ns in fixed notation with two decimals, 0.5 ns apart.
            EXPECT_TRUE(std::regex_match(row.key, std::regex("[0-9]+\\.(00|50)")))
                << name << " " << row.key;
            const double time = std::stod(row.key);
            EXPECT_GT(time, previous) << name << ": ascending time";
            previous = time;
            const double sum = std::accumulate(row.values.begin(), row.values.end(), 0.0);
            EXPECT_GT(sum, 0.0) << name << " " << row.key << ": only bins with hits";
            hits += sum;
        }
        // 100 pulses, 16 channels far above threshold: about one hit per pulse and channel.
        EXPECT_GT(hits, 1400.0) << name;
    }
}

}  // namespace
