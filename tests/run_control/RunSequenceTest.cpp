// The run against the simulated stand, in this process: refusals before anything is
// touched, failures after the scan, and where the files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "ini/CIniFile.h"
#include "platform/PathSeparator.h"
#include "run_control/RunInFolder.h"
#include "run_control/RunSequence.h"
#include "sim/SimControl.h"
#include "support/TestFiles.h"

namespace {

using run_test::Outcome;
using run_test::RunOnce;
using run_test::ShortRun;
using test_files::BeginsWith;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::TempDir;
using test_files::WriteBytes;

// A string of one character, not a char, so that it joins paths with + and its size can enter the
// length sums below.
const std::string kSeparator(1, platform::kPathSeparator);

// The condition file most tests start from. Run_Number is the last run counted, so a run from here
// is number 5, and a completed one leaves Run_Number=5 behind.
const std::string kStartFile = "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nSlot_1=3\r\n";

// One run that starts from conditionFile, with change applied to otherwise valid options. The
// table of refusals looks for message inside the error text; the table of accepted runs compares
// it with the whole text, so there an empty message means that nothing may be reported.
struct RefusalCase {
    const char* what;
    std::function<void(RunOptions&)> change;
    std::string conditionFile;
    std::string message;  // a part of the error text
};

// With one separator and "abcd.txt" this makes 250 + 1 + 8 = 259 characters. The directory is
// never created, so a run that uses it must be judged by length alone or not look at it at all.
const std::string kLongDirectory(250, 'd');
// The templates live at namespace scope, so the pointers that the cases take with c_str() stay
// valid for as long as the tests run.
const std::string kTemplate80 = std::string(78, 'x') + "_run";  // run 5: 80 characters
// run 5, slots 3 and 2: 79 characters, one name per slot
const std::string kTemplate79 = std::string(75, 'x') + "_run_slot";

// Each case must fail a check made before the run has any effect. Output, condition file, folder
// and crate are all compared with their state before the run, since a late refusal could give the
// right message and still leave traces.
TEST(RunMeasurement, RefusedRunsTouchNeitherCrateNorFiles) {
    const RefusalCase cases[] = {
        {"count scan with step 0", [](RunOptions& o) { o.parameters.codeStep = 0; }, kStartFile,
         "pelorin: -codes: a step of 0 never gets from 0 to 15; the scan needs a step of at "
         "least 1\n"},
        {"time scan, one code, step 0",
         [](RunOptions& o) {
             o.measurement = 2;
             // A range of one code still needs a step of at least 1: the scan would stay at 3 for
             // ever. Only an empty range, such as 5 to 4 in the next test, gets by with step 0.
             o.parameters.codeMin = o.parameters.codeMax = 3;
             o.parameters.codeStep = 0;
         },
         kStartFile, "pelorin: -codes: a step of 0 never gets from 3 to 3"},
        {"delay scan, negative step",
         [](RunOptions& o) {
             o.measurement = 4;
             o.parameters.codeStep = -1;
         },
         kStartFile, "pelorin: -codes: a step of -1 never gets from 0 to 15"},
        {"built name of 80 characters",
         [](RunOptions& o) { o.filesTemplate = kTemplate80.c_str(); }, kStartFile,
         "pelorin: -files: the file name \"" + std::string(78, 'x') +
             "_5\" has 80 characters; at most 79 fit\n"},
        {"built additional name of 80 characters, even where it is not written",
         [](RunOptions& o) { o.filesAddTemplate = kTemplate80.c_str(); }, kStartFile,
         "pelorin: -files_add: the file name \"" + std::string(78, 'x') +
             "_5\" has 80 characters; at most 79 fit\n"},
        {"path of 259 characters",
         [](RunOptions& o) {
             // Both parts are needed: the built path is over the limit of 254 although the file
             // name itself is short.
             o.directory = kLongDirectory;
             o.slot2Name = "abcd.txt";
         },
         kStartFile,
         "pelorin: the path \"" + kLongDirectory + kSeparator +
             "abcd.txt\" has 259 characters; at most 254 fit\n"},
        {"directory of the condition file too long for a path",
         [](RunOptions& o) {
             // Without a given directory the run takes Raw_Del_Directory from the condition file.
             // Its 300 characters, a separator and "h.txt" make the 306 of the message, so a
             // directory from the file is held to the same limit as one from the options.
             o.directoryGiven = false;
             o.measurement = 3;
             o.slot1Name = "h.txt";
         },
         kStartFile + "[Dirrectory_and_File_Templates]\r\nRaw_Del_Directory=" +
             std::string(300, 'k') + "\r\n",
         "has 306 characters; at most 254 fit\n"},
        {"run number at its end", [](RunOptions&) {},
         "[Current_Measurements_Parameters]\r\nRun_Number=2147483647\r\n",
         "Run_Number 2147483647 cannot be counted further\n"},
        {"run number beyond its end, named as the file has it", [](RunOptions&) {},
         "[Current_Measurements_Parameters]\r\nRun_Number=99999999999999999999\r\n",
         "Run_Number 99999999999999999999 cannot be counted further (the largest run number "
         "is 2147483647)\n"},
        {"result directory that does not exist",
         [](RunOptions& o) { o.directory += kSeparator + "nosuch"; }, kStartFile,
         "nosuch\" does not exist\n"},
        {"two names for one file", [](RunOptions& o) { o.slot2Name = "." + kSeparator + "a.txt"; },
         kStartFile, "pelorin: the slot 1 file (-slot1) and the slot 2 file (-slot2) are both "},
        {"a template without \"slot\" gives both slots one file",
         [](RunOptions& o) { o.filesTemplate = "Run_Slot.txt"; }, kStartFile,
         "(-files) and the slot 2 file (-files) are both "},
        {"an additional file on a slot file",
         [](RunOptions& o) {
             // Measurement 2 is a time scan, which writes the additional files. In a count scan
             // add2Name would not be written and could not collide.
             o.measurement = 2;
             // The loop has set slot1Name to the same name before this change runs.
             o.add2Name = "a.txt";
         },
         kStartFile, "pelorin: the slot 1 file (-slot1) and the additional slot 2 file (-add2)"},
        {"measurement outside the table",
         [](RunOptions& o) { o.measurement = stand_crate::kMeasurementCount; }, kStartFile,
         "pelorin: there is no measurement " + std::to_string(stand_crate::kMeasurementCount) +
             "\n"},
        // A number that goes into a file name whole or not at all.
        {"slot number 12 in the names of -files",
         [](RunOptions& o) { o.filesTemplate = "run_slot.txt"; },
         "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nSlot_1=12\r\n",
         "pelorin: -files: the slot number 12 (Slot_1) is outside 0 to 9; a file name takes one "
         "digit\n"},
        {"chip number of 11 digits in the names of -files_add",
         [](RunOptions& o) { o.filesAddTemplate = "chip_rms.txt"; },
         "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nChip_2_Number=-99999999999\r\n",
         "pelorin: -files_add: the chip number -99999999999 (Chip_2_Number) has 12 characters; at "
         "most 9 fit in a file name\n"},
        {"run number of 10 digits in the names of -files",
         [](RunOptions& o) { o.filesTemplate = "run.txt"; },
         "[Current_Measurements_Parameters]\r\nRun_Number=999999999\r\n",
         "pelorin: -files: the run number 1000000000 (Run_Number + 1) has 10 characters; at most 9 "
         "fit in a file name\n"},
        // A condition file that exists but cannot be read holds the numbering of earlier
        // runs: starting again at run 1 would overwrite their result files.
        {"condition file that exists but cannot be read",
         [](RunOptions& o) { o.iniFileName = o.directory; }, kStartFile,
         "pelorin: cannot read the condition file "},
    };
    // One crate serves all the cases, so the checks after the loop cover each of them: a single
    // refused run that configured it would show there.
    auto crate = std::make_unique<stand_crate::CCrate>();
    for (const RefusalCase& c : cases) {
        // A new folder for each case keeps a file left behind by one from being counted against
        // the next.
        TempDir dir("refusal");
        WriteBytes(dir / "Condition.ini", c.conditionFile);
        RunOptions options = ShortRun(dir);
        // Set before change is called, so that a case can clear this name or collide with it. It
        // also gives each case a result file that would be written if the refusal did not come.
        options.slot1Name = "a.txt";
        c.change(options);
        const Outcome run = RunOnce(options, *crate);
        EXPECT_EQ(run.status, kRunRefused) << c.what;
        // Only a part is compared, because several messages hold the path of the temporary folder,
        // which differs from case to case.
        EXPECT_TRUE(Contains(run.err, c.message)) << c.what;
        // Not even the summary that a run prints before its scan may appear.
        EXPECT_EQ(run.out, "") << c.what;
        // Compared byte for byte: a file saved again with the same values but other line ends or
        // key order would fail here too.
        EXPECT_EQ(ReadBytes(dir / "Condition.ini"), c.conditionFile) << c.what;
        // The exact list of names also rules out partial files and a lock file next to the
        // condition file.
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Condition.ini"}) << c.what;
    }
    // The crate was neither configured nor started: its settings are those of construction.
    EXPECT_EQ(crate->codeMax, 1023);
    // Any pulse count or stop flag that a run had set in the shared crate would remain visible
    // here, whichever case had done it.
    EXPECT_EQ(crate->pulses, 100);
    EXPECT_TRUE(crate->stop);
}

// The other side of the limits above: values that would refuse a run are harmless where the run
// does not use them. A slot number of 12, for example, matters only if the template contains
// "slot", and "run_chip.txt" does not.
TEST(RunMeasurement, RunsWhatFitsAndChecksOnlyTheFilesItWrites) {
    const RefusalCase cases[] = {
        {"step 0 over an empty range",
         [](RunOptions& o) {
             // From 5 to 4 there is no code to visit, so the step is never taken and its value
             // does not matter.
             o.parameters.codeMin = 5;
             o.parameters.codeMax = 4;
             o.parameters.codeStep = 0;
         },
         kStartFile, ""},
        {"built name of 79 characters",
         [](RunOptions& o) { o.filesTemplate = kTemplate79.c_str(); }, kStartFile, ""},
        {"numbers that do not fit a name, in no name",
         [](RunOptions& o) { o.filesTemplate = "run_chip.txt"; },
         "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nSlot_1=12\r\n"
         "Condition_Number=1234567890\r\nChip_1_Number=3\r\nChip_2_Number=1\r\n",
         ""},
        {"long path of an additional file that a count scan does not write",
         [](RunOptions& o) {
             // The name has to go, since a.txt in the long directory would be refused itself: 250
             // + 1 + 5 = 256 characters. What is left is a directory that does not exist and an
             // additional path of 259 characters, neither of which a count scan uses.
             o.slot1Name.clear();
             o.directory = kLongDirectory;
             o.add1Name = "abcd.txt";
         },
         kStartFile,
         // the run names none of the files it writes, and is told so
         "pelorin: warning: the run names no result file (-slot1, -slot2, -files): what it "
         "measures is not kept\n"},
        {"time scan that names no file: the warning names the additional files too",
         [](RunOptions& o) {
             // Looked up by name, so the case stays a time scan if the table is renumbered. The
             // kind of measurement decides which options the warning lists: a count scan leaves
             // out -add1, -add2 and -files_add.
             o.measurement = stand_crate::FindMeasurement("TimeVsDac")->number;
             o.slot1Name.clear();
         },
         kStartFile,
         "pelorin: warning: the run names no result file (-slot1, -slot2, -files, -add1, -add2, "
         "-files_add): what it measures is not kept\n"},
        {"time scan that names only an additional file: no warning",
         [](RunOptions& o) {
             o.measurement = stand_crate::FindMeasurement("TimeVsDac")->number;
             o.slot1Name.clear();
             // For a time scan one additional file is enough to count as a kept result.
             o.add2Name = "rms.txt";
         },
         kStartFile, ""},
    };
    // The crate passes from one case to the next with whatever the last run left in it, so each
    // run has to set up all it needs from its own options.
    auto crate = std::make_unique<stand_crate::CCrate>();
    for (const RefusalCase& c : cases) {
        TempDir dir("accepted");
        WriteBytes(dir / "Condition.ini", c.conditionFile);
        RunOptions options = ShortRun(dir);
        options.slot1Name = "a.txt";
        c.change(options);
        const Outcome run = RunOnce(options, *crate);
        EXPECT_EQ(run.status, kRunCompleted) << c.what;
        // The whole error text is compared, so an unexpected warning fails the case as well.
        EXPECT_EQ(run.err, c.message) << c.what;
        // Each accepted run moves the number from 4 to 5, even the one with no codes to scan and
        // those that keep no file.
        EXPECT_TRUE(Contains(ReadBytes(dir / "Condition.ini"), "Run_Number=5\r\n")) << c.what;
    }
}

// A result file's path of 254 characters is written; one of 255 refuses the run.
TEST(RunMeasurement, APathOf254CharactersIsTakenAndOneOf255Refused) {
    auto crate = std::make_unique<stand_crate::CCrate>();
    for (const std::size_t length : {254U, 255U}) {
        TempDir dir("path-limit");
        WriteBytes(dir / "Condition.ini", kStartFile);
        RunOptions options = ShortRun(dir);
        // A folder whose name makes the path, with a name of 20 characters, that long.
        const std::size_t folder = length - dir.Path().string().size() - 2 * kSeparator.size() - 20;
        const std::filesystem::path where = dir / std::string(folder, 'f');
        std::filesystem::create_directory(where);
        options.directory = where.string();
        // 16 + 4 = 20 characters, the number subtracted above; the two must change together.
        options.slot1Name = std::string(16, 'n') + ".txt";
        const std::string path = options.directory + kSeparator + options.slot1Name;
        // Stops the test if the sum is off, since the results below say something about the limit
        // only at exactly 254 and 255.
        ASSERT_EQ(path.size(), length);
        const Outcome run = RunOnce(options, *crate);
        if (length == 254) {
#if defined(_WIN32)
            // Taken, but Windows holds no path beyond 259 characters: the partial file's
            // name, 10 longer, cannot be made there.
            EXPECT_FALSE(Contains(run.err, "at most 254 fit")) << run.err;
#else
            EXPECT_EQ(run.status, kRunCompleted) << run.err;
            // One row for each code from 0 to 15.
            EXPECT_EQ(ReadResultRows(path).size(), 16U);
#endif
        } else {
            EXPECT_EQ(run.status, kRunRefused);
            EXPECT_EQ(run.err,
                      "pelorin: the path \"" + path + "\" has 255 characters; at most 254 fit\n");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

// Where a result file cannot be created, the run is refused before it measures: the
// condition file is not counted and no file is left behind.
TEST(RunMeasurement, AResultFileThatCannotBeCreatedRefusesTheRun) {
    TempDir dir("unwritable");
    WriteBytes(dir / "Condition.ini", kStartFile);
    RunOptions options = ShortRun(dir);
    // This file could be created; only the second one cannot. The list of names at the end
    // therefore also shows that no partial file of slot 1 stays behind when slot 2 fails.
    options.slot1Name = "b.txt";
    options.slot2Name = "missing" + kSeparator + "a.txt";
    auto crate = std::make_unique<stand_crate::CCrate>();
    pelorin_sim_reset();
    // The count belongs to the simulation and not to the crate, so the test compares before and
    // after. An equal count means that not one pulse was sent.
    const long pulsesBefore = pelorin_sim_pulse_count();
    const Outcome run = RunOnce(options, *crate);

    EXPECT_EQ(run.status, kRunRefused);
    // The partial file is named after the result file with the run number and ".partial" added,
    // here ".5.partial" for the run after number 4. The message gives both names, as the user
    // knows only the second.
    EXPECT_EQ(run.err, "pelorin: cannot create the result file " + (dir / "missing").string() +
                           kSeparator + "a.txt.5.partial (for " + (dir / "missing").string() +
                           kSeparator + "a.txt): No such file or directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(pelorin_sim_pulse_count(), pulsesBefore);
    EXPECT_EQ(ReadBytes(dir / "Condition.ini"), kStartFile);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Condition.ini"});
}

// The run is counted before it measures; where that save fails, nothing is measured and
// the partial files are removed again.
TEST(RunMeasurement, AConditionFileThatCannotBeSavedRefusesTheRun) {
    TempDir dir("unsaveable");
    RunOptions options = ShortRun(dir);
    // The folder "nodir" is never made, while the result directory exists, so the condition file
    // is the only obstacle.
    const std::string iniName = (dir / "nodir").string() + kSeparator + "C.ini";
    options.iniFileName = iniName;
    options.slot1Name = "a.txt";
    auto crate = std::make_unique<stand_crate::CCrate>();
    const long pulsesBefore = pelorin_sim_pulse_count();
    const Outcome run = RunOnce(options, *crate);

    // In a folder that does not exist not even the condition file's lock can be taken: the
    // folder is named.
    EXPECT_EQ(run.status, kRunRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pelorin: the condition file " + iniName +
                           " can be neither read nor made: its folder " + (dir / "nodir").string() +
                           " does not exist\n");
    EXPECT_EQ(pelorin_sim_pulse_count(), pulsesBefore);
    // ShortRun has written no condition file here, so the folder must be as empty as before,
    // without a partial a.txt.
    EXPECT_TRUE(Names(dir.Path()).empty());

#if !defined(_WIN32)
    // A name of 249 characters takes its lock file (4 more) but not its temporary file (7
    // more) within the 255 of the file system: the lock is taken, the count is not saved.
    const std::string longName = (dir / std::string(249, 'c')).string();
    // 249 + 4 = 253 fits in 255 and 249 + 7 = 256 does not, so the run gets past the lock and
    // fails at the save. A name two characters shorter would let the save succeed.
    test_files::WriteBytes(longName, kStartFile);
    // Reading the bytes back shows whether the file system took the name. Where it did not, the
    // run would fail for another reason and the checks below would mean nothing.
    if (test_files::ReadBytes(longName) != kStartFile) {
        GTEST_SKIP() << "this file system takes no name of 249 characters here";
    }
    options.iniFileName = longName;
    const Outcome unsaved = RunOnce(options, *crate);
    EXPECT_EQ(unsaved.status, kRunRefused);
    EXPECT_EQ(unsaved.out, "");
    // Only the beginning is compared; after the colon comes a reason whose wording is left open.
    EXPECT_TRUE(
        BeginsWith(unsaved.err, "pelorin: cannot save the condition file " + longName + ": "));
    EXPECT_TRUE(Contains(unsaved.err, "pelorin: the run is not counted and measures nothing\n"));
    EXPECT_EQ(pelorin_sim_pulse_count(), pulsesBefore);
    // The failed save leaves the old numbering whole, so the next run can still count on from 4.
    EXPECT_EQ(test_files::ReadBytes(longName), kStartFile);
    // Neither the lock file nor a partial result file may be left beside it.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{std::string(249, 'c')});
#endif
}

TEST(RunMeasurement, DirectoryOptionWinsAndTheSeparatorIsAlwaysAppended) {
    TempDir dir("directory");
    // The key's text ends with a separator already: one more is appended.
    const std::string keyDirectory = (dir / "fromkey").string() + kSeparator;
    const std::string file =
        "[Dirrectory_and_File_Templates]\r\nRaw_Del_Directory=" + keyDirectory + "\r\n";
    WriteBytes(dir / "Condition.ini", file);
    auto crate = std::make_unique<stand_crate::CCrate>();

    // These options are used twice, unchanged: first while the key's directory is missing, then
    // after it has been made. The folder alone decides between refusal and completion.
    RunOptions fromKey = ShortRun(dir);
    fromKey.directoryGiven = false;
    fromKey.slot1Name = "a.txt";
    const Outcome first = RunOnce(fromKey, *crate);
    EXPECT_EQ(first.status, kRunRefused);
    // A file without Run_Number starts the numbering again, and says so.
    EXPECT_EQ(first.err, "pelorin: warning: " + fromKey.iniFileName +
                             ": there is no Run_Number in [Current_Measurements_Parameters]; the "
                             "numbering starts again at 1\n"
                             "pelorin: Raw_Del_Directory: the result directory \"" +
                             (dir / "fromkey").string() + "\" does not exist\n");
    // A file where the directory should be is named as what it is.
    RunOptions onFile = ShortRun(dir);
    WriteBytes(dir / "plain", "");
    // The condition file still names "fromkey", so a message about this path, with -dir as its
    // source, shows that the option was the one looked at.
    onFile.directory = (dir / "plain").string();
    onFile.slot1Name = "a.txt";
    const Outcome notDirectory = RunOnce(onFile, *crate);
    EXPECT_EQ(notDirectory.status, kRunRefused);
    EXPECT_TRUE(Contains(notDirectory.err, "pelorin: -dir: the result directory \"" +
                                               (dir / "plain").string() +
                                               "\" is not a directory\n"));
    // Neither refusal so far has counted a run, so the next one is run 1 and the one after it run
    // 2, which the last check of this test reads from the file.
    test_files::fs::create_directory(dir / "fromkey");
    const Outcome again = RunOnce(fromKey, *crate);
    EXPECT_EQ(again.status, kRunCompleted) << again.err;
    // The doubled separator in the path does no harm: the file is found in the folder itself.
    EXPECT_EQ(ReadResultRows(dir / "fromkey" / "a.txt").size(), 16U);

    test_files::fs::create_directory(dir / "given");
    RunOptions given = ShortRun(dir);
    // Now both directories exist, and only the place of the result file can tell which one was
    // used.
    given.directory = (dir / "given").string();
    given.slot1Name = "a.txt";
    const Outcome second = RunOnce(given, *crate);
    EXPECT_EQ(second.status, kRunCompleted) << second.err;
    EXPECT_EQ(ReadResultRows(dir / "given" / "a.txt").size(), 16U);
    EXPECT_TRUE(Contains(ReadBytes(dir / "Condition.ini"), "Run_Number=2\r\n"));
}

TEST(RunMeasurement, AResultWithoutRowsWritesNoFileAndIsNoFailure) {
    TempDir dir("empty");
    RunOptions options = ShortRun(dir);
    options.measurement = 3;  // the histograms hold only bins with hits: none without pulses
    options.parameters.pulses = 0;
    options.slot1Name = "h1.txt";
    options.slot2Name = "h2.txt";
    auto crate = std::make_unique<stand_crate::CCrate>();
    const Outcome run = RunOnce(options, *crate);
    EXPECT_EQ(run.status, kRunCompleted);
    // No condition file was there beforehand, and that brings no warning, unlike a file that
    // exists but lacks Run_Number.
    EXPECT_EQ(run.err, "");
    // The closing line lists the names that were asked for, even though neither file has been
    // made.
    EXPECT_TRUE(Contains(run.out, "Files Saved : h1.txt , h2.txt\n"));
    EXPECT_EQ(Names(dir.Path()), test_files::AfterRun({"Condition.ini"}));
}

// An output that keeps only what was flushed, and takes a copy of that at the first pulse.
class FlushedOutput : public std::stringbuf {
  public:
    std::string flushed;
    std::string atFirstPulse;
    bool pulsed = false;

    // Static, because the hook is a plain function pointer with a context. The context must be the
    // address of a FlushedOutput, as the cast back from void* is not checked.
    static void OnPulse(long, void* context) {
        auto* self = static_cast<FlushedOutput*>(context);
        // Later pulses must not replace the copy, or text flushed during the scan would pass for
        // text shown before it.
        if (!self->pulsed) {
            self->pulsed = true;
            self->atFirstPulse = self->flushed;
        }
    }

  protected:
    // Called when the stream is flushed. It takes all the text written so far, not just what is
    // new; returning 0 reports success, where -1 would put the stream into a failed state.
    int sync() override {
        flushed = str();
        return 0;
    }
};

TEST(RunMeasurement, TheSummaryReachesTheConsoleBeforeTheScanBegins) {
    TempDir dir("flush");
    RunOptions options = ShortRun(dir);
    auto crate = std::make_unique<stand_crate::CCrate>();
    // Declared before the stream that writes into it, so it is destroyed after that stream.
    FlushedOutput console;
    std::ostream out(&console);
    std::ostringstream err;
    CIniFile store;
    pelorin_sim_set_pulse_hook(&FlushedOutput::OnPulse, &console);
    // Called directly, because the output must go through the test's own buffer to show what had
    // been flushed at a given moment and not just what was written by the end.
    const int status = RunMeasurement(options, store, *crate, out, err);
    // The hook holds the address of a local object; left in place, it would point at a dead one as
    // soon as another test in this process sends a pulse.
    pelorin_sim_set_pulse_hook(nullptr, nullptr);
    EXPECT_EQ(status, kRunCompleted) << err.str();
    // Without a pulse the copy stays empty, and the check that "Files Saved" is absent would pass
    // without showing anything.
    ASSERT_TRUE(console.pulsed);
    EXPECT_TRUE(
        Contains(console.atFirstPulse, "TDC = 21, LE32 = 23, Threshold = 23, Station = 23\n\n"));
    // That line belongs after the scan; finding it here would mean that the copy was taken too
    // late.
    EXPECT_FALSE(Contains(console.atFirstPulse, "Files Saved"));
}

}  // namespace
