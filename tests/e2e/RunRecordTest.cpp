// The run record through the built program: one line per run that got past the refusals,
// each field as the run did it, lines in the order of the runs, arguments that are not
// UTF-8, and a record that cannot be appended.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#if !defined(_WIN32)
#include <csignal>

#include "support/TerminalProcess.h"
#endif
#include "record/FileChecksum.h"
#include "run_control/RunRecord.h"
#include "support/TestFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include <nlohmann/json.hpp>
#endif

namespace {

namespace fs = std::filesystem;
using e2e::Stand;
using e2e::Started;
using test_files::AfterRun;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;

#if defined(PELORIN_WITH_RECORD)

using Json = nlohmann::json;

// The record's lines, each parsed; a line that does not parse fails the test.
std::vector<Json> RecordLines(const fs::path& folder) {
    const std::string bytes = ReadBytes(folder / kRunRecordName);
    std::vector<Json> lines;
    std::size_t start = 0;
    // Walks the text by line ends: for "{}\n{}\n" the first end is 2, start moves to 3, the second
    // end is 5, start becomes 6 and the loop stops. An empty record gives an empty vector, so
    // callers assert the size before they index.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so only
        // compiles in a void function. The loop therefore has to get through a missing line end by
        // itself.
        EXPECT_NE(end, std::string::npos) << "the record's last line has no line end";
        // With no line end, end is npos and the length is huge; substr cuts it to what is left, so
        // the unfinished line is still checked and reported.
        const std::string line = bytes.substr(start, end - start);
        EXPECT_TRUE(Json::accept(line)) << line;
        // With false as the third argument a bad line yields a discarded value instead of an
        // exception, so the lines after it are still checked and the vector keeps one element per
        // line.
        lines.push_back(Json::parse(line, nullptr, false));
        // Adding 1 to npos would wrap to 0 and read the record from its beginning for ever, hence
        // the separate case.
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    return lines;
}

// Gives the arguments as typed. Element 0 stands before them, as argv[0] does, and is skipped
// because it depends on where the build put the program. An argument recorded as an "escaped"
// object is not a string, so get would throw; use this only for arguments that are UTF-8.
std::vector<std::string> Arguments(const Json& line) {
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < line.at("command_line").size(); ++i) {
        arguments.push_back(line.at("command_line")[i].get<std::string>());
    }
    return arguments;
}

// The file entry of the record for path, checked against the file as it is on disk.
void ExpectFile(const Json& entry, const fs::path& folder, const std::string& path) {
    EXPECT_EQ(entry.at("path"), path);
    EXPECT_EQ(entry.at("written"), true) << path;
    EXPECT_EQ(entry.at("rows"), ReadResultRows(folder / path).size()) << path;
    EXPECT_EQ(entry.at("bytes"), fs::file_size(folder / path)) << path;
    // The checksum of the bytes on disk, as any CRC-32 tool gives it.
    std::string checksum;
    std::string reason;
    ASSERT_TRUE(FileChecksum((folder / path).string(), checksum, reason)) << reason;
    EXPECT_EQ(entry.at("crc32"), checksum) << path;
}

// Splits console text without its line ends: "a\n\nb\n" gives "a", "" and "b". A line end at the
// very end adds no empty element, and a last line without one is kept. Empty text gives no
// element, so callers check that before they take the first.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The width is fixed and the zone is always Z, so two times that match can be ordered by comparing
// them as text. The pattern checks digits only, not the range of a month or an hour.
const std::regex kIsoTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");

TEST(RunRecord, ACompletedRunLeavesOneLineThatSaysWhatItDid) {
    const Stand stand("record-done");
    const Started run = stand.Run(
        "-codes 3 12 1 -pulses 40 -time 10 300 -threshold 30 -tdc 21 -files run_slot.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(stand.Work()), AfterRun({"1_1.txt", "1_2.txt", "Condition.ini"}));
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    const Json& line = lines[0];

    // The version is the banner's.
    std::smatch banner;
    ASSERT_TRUE(std::regex_search(run.out, banner, std::regex("^Pelorin (\\S+) ")));
    EXPECT_EQ(line.at("version"), banner[1].str());
    const std::string start = line.at("start");
    const std::string end = line.at("end");
    EXPECT_TRUE(std::regex_match(start, kIsoTime)) << start;
    EXPECT_TRUE(std::regex_match(end, kIsoTime)) << end;
    EXPECT_LE(start, end);
    EXPECT_EQ(Arguments(line), (std::vector<std::string>{"-codes", "3", "12", "1", "-pulses", "40",
                                                         "-time", "10", "300", "-threshold", "30",
                                                         "-tdc", "21", "-files", "run_slot.txt"}));
    EXPECT_TRUE(fs::equivalent(line.at("working_directory").get<std::string>(), stand.Work()));
    EXPECT_EQ(line.at("condition_file"), "Condition.ini");
    EXPECT_EQ(line.at("measurement"), "CountVsDac");
    EXPECT_EQ(line.at("measurement_number"), 0);
    EXPECT_EQ(line.at("code_min"), 3);
    EXPECT_EQ(line.at("code_max"), 12);
    EXPECT_EQ(line.at("code_step"), 1);
    EXPECT_EQ(line.at("pulses"), 40);
    // Each point fires one pulse more, which arms the TDC and is thrown away.
    EXPECT_EQ(line.at("pulses_fired"), 10 * (40 + 1));
    EXPECT_EQ(line.at("window_min_ns"), 10);
    EXPECT_EQ(line.at("window_max_ns"), 300);
    EXPECT_EQ(line.at("window_min_ns_asked"), 10);
    EXPECT_EQ(line.at("window_max_ns_asked"), 300);
    EXPECT_EQ(line.at("tdc_station"), 21);
    EXPECT_EQ(line.at("generator_station"), 23);
    EXPECT_EQ(line.at("threshold_station"), 23);
    EXPECT_EQ(line.at("threshold"), 30);
    EXPECT_EQ(line.at("threshold_min"), 0);
    EXPECT_EQ(line.at("threshold_max"), 255);
    EXPECT_EQ(line.at("threshold_step"), 20);
    EXPECT_EQ(line.at("control_word"), 3);
    EXPECT_EQ(line.at("condition"), 0);
    EXPECT_EQ(line.at("run"), 1);
    EXPECT_EQ(line.at("slot_1"), 1);
    EXPECT_EQ(line.at("slot_2"), 2);
    EXPECT_EQ(line.at("chip_1"), 0);
    EXPECT_EQ(line.at("chip_2"), 0);
    ASSERT_EQ(line.at("files").size(), 2u);
    ExpectFile(line.at("files")[0], stand.Work(), "1_1.txt");
    ExpectFile(line.at("files")[1], stand.Work(), "1_2.txt");
    EXPECT_EQ(line.at("files")[0].at("rows"), 10);
    EXPECT_EQ(line.at("status"), 0);
    EXPECT_EQ(line.at("reason"), "completed");
    EXPECT_EQ(line.at("stopped"), false);
    EXPECT_EQ(line.at("points_done"), 10);
    EXPECT_EQ(line.at("points"), 10);
    EXPECT_EQ(line.at("messages"), Json::array());
    // The condition file holds exactly what it held before there was a record.
    EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"),
              "[Current_Measurements_Parameters]\r\nTest_Done=0\r\nMeasurement_Done=1\r\n"
              "Run_Number=1\r\nCalculation_Done=0\r\n");
}

// A pulse burst fires its own count, whatever the pulses per point: the line says both.
TEST(RunRecord, APulseBurstRecordsThePulsesItFired) {
    const Stand stand("record-burst");
    const Started run = stand.Run("-measurement PulseBurst -pulses 100");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("measurement"), "PulseBurst");
    EXPECT_EQ(lines[0].at("pulses"), 100);
    EXPECT_EQ(lines[0].at("pulses_fired"), 1000000);
}

// A time scan holds its window to the TDC's range (0 to 511 ns): the line says the window the
// crate applied and, beside it, the one asked for.
TEST(RunRecord, ATimeScanAskedBeyondTheTdcsRangeRecordsTheWindowAppliedAndTheOneAsked) {
    const Stand stand("record-window");
    const Started run = stand.Run(
        "-measurement TimeVsDac -codes 20 21 1 -pulses 5 -time 0 600 -files run_slot.txt "
        "-filesAdd rms_run_slot.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("record_format"), 2);
    EXPECT_EQ(lines[0].at("window_min_ns"), 0);
    EXPECT_EQ(lines[0].at("window_max_ns"), 511);
    EXPECT_EQ(lines[0].at("window_min_ns_asked"), 0);
    EXPECT_EQ(lines[0].at("window_max_ns_asked"), 600);
}

TEST(RunRecord, RunsInARowAppendInOrderAndARefusedRunLeavesNoLine) {
    const Stand stand("record-row");
    fs::create_directory(stand.Work() / "stand");
    const std::string ini = "-ini " + (fs::path("stand") / "c.ini").make_preferred().string();
    test_files::WriteBytes(
        stand.Work() / "stand" / "c.ini",
        "[Current_Measurements_Parameters]\r\nChip_1_Number=101\r\nChip_2_Number=7\r\n");
    ASSERT_EQ(stand.Run(ini + " -codes 0 3 1 -pulses 10 -files run_slot.txt").status, 0);
    const Started refused = stand.Run(ini + " -codes 0 3 0 -files run_slot.txt");
    ASSERT_EQ(refused.status, 2);
    const Started second = stand.Run(ini +
                                     " -measurement TimeVsDac -codes 0 2 1 -pulses 10 "
                                     "-files t_run_slot.txt -files_add r_run_slot.txt");
    ASSERT_EQ(second.status, 0) << second.err;

    // Beside the condition file, not in the folder the program was started in.
    EXPECT_FALSE(fs::exists(stand.Work() / kRunRecordName));
    const std::vector<Json> lines = RecordLines(stand.Work() / "stand");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("run"), 1);
    EXPECT_EQ(lines[0].at("measurement"), "CountVsDac");
    EXPECT_EQ(lines[1].at("run"), 2);
    EXPECT_EQ(lines[1].at("measurement"), "TimeVsDac");
    EXPECT_LE(lines[0].at("end").get<std::string>(), lines[1].at("start").get<std::string>());
    ASSERT_EQ(lines[1].at("files").size(), 4u);
    const char* const names[] = {"t_2_1.txt", "t_2_2.txt", "r_2_1.txt", "r_2_2.txt"};
    for (std::size_t i = 0; i < 4; ++i) {
        ExpectFile(lines[1].at("files")[i], stand.Work(), names[i]);
        // Each file names the slot and the chip whose rows it holds.
        EXPECT_EQ(lines[1].at("files")[i].at("slot"), i % 2 == 0 ? 1 : 2) << names[i];
        EXPECT_EQ(lines[1].at("files")[i].at("chip"), i % 2 == 0 ? 101 : 7) << names[i];
    }
}

TEST(RunRecord, AFileThatCannotBeWrittenIsInTheLineOfARunWithStatus3) {
    const Stand stand("record-status3");
    // A folder is put where the slot-1 file would go while the scan runs: 201 points of 10
    // pulses, the generator held to 4,000 pulses a second: half a second on any machine.
    bool scanning = false;
    const Stand::Settings paced("pulse_rate=4000");
    const Started run = stand.RunWhileScanning(
        "-codes 0 200 1 -pulses 10 -files run_slot.txt", stand.Work() / "1_1.txt.1.partial",
        [&] { fs::create_directory(stand.Work() / "1_1.txt"); }, scanning);
    ASSERT_TRUE(scanning);
    ASSERT_EQ(run.status, 3) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    const Json& line = lines[0];
    EXPECT_EQ(line.at("status"), 3);
    EXPECT_EQ(line.at("reason"),
              "a result file, the condition file or standard output could not be written");
    EXPECT_EQ(line.at("stopped"), false);
    EXPECT_EQ(line.at("points_done"), 201);
    ASSERT_EQ(line.at("files").size(), 2u);
    EXPECT_EQ(line.at("files")[0].at("path"), "1_1.txt");
    EXPECT_EQ(line.at("files")[0].at("written"), false);
    EXPECT_EQ(line.at("files")[0].at("rows"), 201);
    EXPECT_EQ(line.at("files")[0].at("bytes"), 0);
    // Its rows are kept beside it.
    EXPECT_EQ(line.at("files")[0].at("partial"), "1_1.txt.1.partial");
    EXPECT_EQ(ReadResultRows(stand.Work() / "1_1.txt.1.partial").size(), 201u);
    ExpectFile(line.at("files")[1], stand.Work(), "1_2.txt");
    // What standard error said about it, line by line.
    const std::vector<std::string> said = Lines(run.err);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(Contains(said[0], "pelorin: cannot write 1_1.txt: ")) << run.err;
    EXPECT_EQ(line.at("messages").get<std::vector<std::string>>(), said);
}

TEST(RunRecord, AStandThatDoesNotAnswerIsInTheLineOfARunWithStatus4) {
    const Stand stand("record-status4");
    // Station 7 is empty: the generator's actions get no Q.
    const Started run = stand.Run("-le32 7 -codes 0 3 1 -pulses 10 -files run_slot.txt");
    ASSERT_EQ(run.status, 4) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    const Json& line = lines[0];
    EXPECT_EQ(line.at("status"), 4);
    EXPECT_EQ(line.at("reason"), "the stand did not answer as it should");
    EXPECT_EQ(line.at("generator_station"), 7);
    EXPECT_EQ(line.at("stopped"), false);
    // The missing answers do not cut the scan short: all four points are taken and both files are
    // written, and only the status and the messages tell this run from a good one.
    EXPECT_EQ(line.at("points_done"), 4);
    ASSERT_EQ(line.at("files").size(), 2u);
    ExpectFile(line.at("files")[0], stand.Work(), "1_1.txt");
    ExpectFile(line.at("files")[1], stand.Work(), "1_2.txt");
    const std::vector<std::string> said = Lines(run.err);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(Contains(said[0], "pelorin: the generator at station 7: ")) << run.err;
    EXPECT_EQ(line.at("messages").get<std::vector<std::string>>(), said);
}

TEST(RunRecord, TheWarningsAboutTheArgumentsAreInTheLine) {
    const Stand stand("record-warned");
    // The value of -slot2 begins with a dash, which draws a warning. The status stays 0, so the
    // record's messages are where the warning remains once the console is gone.
    const Started run = stand.Run("-codes 0 2 1 -pulses 5 -files run_slot.txt -slot2 -b.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(Contains(run.err, "pelorin: warning: -slot2: ")) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("messages").get<std::vector<std::string>>(), Lines(run.err));
}

// A run that measures no point keeps its warnings in the line, and lists the files it was
// to write with no row and not written, and why; none of them is on disk.
TEST(RunRecord, AFileThatGotNoRowIsListedAsNotWritten) {
    const Stand stand("record-norow");
    const Started run = stand.Run("-codes 5 0 1 -pulses 5 -files run_slot.txt -pulse 9");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 3u) << run.err;
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("messages").get<std::vector<std::string>>(), Lines(run.err));
    const Json& files = lines[0].at("files");
    ASSERT_EQ(files.size(), 2u);
    for (int slot = 0; slot < 2; ++slot) {
        const std::string name = "1_" + std::to_string(slot + 1) + ".txt";
        EXPECT_EQ(files[slot].at("path"), name);
        EXPECT_EQ(files[slot].at("rows"), 0);
        EXPECT_EQ(files[slot].at("bytes"), 0);
        EXPECT_EQ(files[slot].at("written"), false);
        EXPECT_EQ(files[slot].at("why"), "no row: the scan measured no point");
        EXPECT_FALSE(fs::exists(stand.Work() / name));
    }
}

#if !defined(_WIN32)
// As a new user tries it: a completed run, a run stopped with Ctrl-C at the terminal and a
// refused run in one folder leave two lines, the second marked as stopped.
TEST(RunRecord, AStoppedRunIsMarkedStoppedAfterThePointsItMeasured) {
    const Stand stand("record-stopped");
    ASSERT_EQ(stand.Run("-codes 0 3 1 -pulses 10 -files run_slot.txt").status, 0);

    test_files::TerminalProcess::Setup setup;
    setup.program = e2e::Executable();
    setup.work = stand.Work();
    // Far longer than the test: only the stop ends it.
    setup.args = {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"};
    test_files::TerminalProcess program(setup);
    // The progress line names a code once a point is stored.
    ASSERT_TRUE(program.WaitFor("/30001 code ", std::chrono::seconds(60))) << program.Output();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish(std::chrono::seconds(120)), 130);
    ASSERT_TRUE(Contains(program.Output(), "Files Saved : 2_1.txt , 2_2.txt")) << program.Output();

    ASSERT_EQ(stand.Run("-codes 0 3 0 -files run_slot.txt").status, 2);
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("stopped"), false);
    const Json& line = lines[1];
    EXPECT_EQ(line.at("run"), 2);
    EXPECT_EQ(line.at("status"), 130);
    EXPECT_EQ(line.at("reason"), "stopped by the operator");
    EXPECT_EQ(line.at("stopped"), true);
    EXPECT_EQ(line.at("points"), 30001);
    const int done = line.at("points_done");
    EXPECT_LT(done, 30001);
    EXPECT_TRUE(
        Contains(line.at("messages").back().get<std::string>(),
                 "pelorin: the run was stopped after " + std::to_string(done) + " of 30001 points"))
        << line.at("messages");
    // The pulses of the points measured and of the point it was stopped in.
    const int64_t fired = line.at("pulses_fired");
    EXPECT_GE(fired, done * (500 + 1));
    EXPECT_LE(fired, (done + 1) * (500 + 1));
    // The rows of the points measured, none more.
    ASSERT_EQ(line.at("files").size(), 2u);
    for (int slot = 0; slot < 2; ++slot) {
        const Json& file = line.at("files")[slot];
        ExpectFile(file, stand.Work(), "2_" + std::to_string(slot + 1) + ".txt");
        EXPECT_EQ(file.at("rows"), done);
    }
}

// The shell passes the bytes of an argument as they are; a Windows console would convert
// them through its code page first.
TEST(RunRecord, AnArgumentThatIsNotUtf8IsKeptByteForByte) {
    const Stand stand("record-latin1");
    // The single quotes make the shell pass the backslash on unchanged. The escape \xfc ends
    // before the "l", which is no hexadecimal digit, and gives one byte that is not valid UTF-8
    // where it stands.
    const Started run = stand.Run("-codes 0 1 1 -pulses 5 -slot1 'M\xfcller\\1.txt'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string name = "M\xfcller\\1.txt";
    // On these systems a backslash is an ordinary character of a name, so the file lies in work/
    // itself and not in a folder below it.
    ASSERT_TRUE(fs::exists(stand.Work() / name));
    const std::vector<Json> lines = RecordLines(stand.Work());
    ASSERT_EQ(lines.size(), 1u);
    const Json& arguments = lines[0].at("command_line");
    // The program and eight arguments: -codes with three values, -pulses with one and -slot1 with
    // one. The name is therefore element 8.
    ASSERT_EQ(arguments.size(), 9u);
    EXPECT_EQ(arguments[7], "-slot1");
    // An object instead of a string marks a text that had to be escaped. The backslash is itself
    // written as \x5c, so that it cannot be taken for the beginning of an escape. The outer
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(arguments[8], (Json{{"escaped", "M\\xfcller\\x5c1.txt"}}));
    EXPECT_EQ(lines[0].at("files")[0].at("path"), (Json{{"escaped", "M\\xfcller\\x5c1.txt"}}));
}
#endif

// A record that is there but cannot be read refuses the run: which files earlier runs wrote
// is not known. One that cannot be appended to at the end (a folder put in its place while
// the scan ran) ends the run with status 3, its results kept.
TEST(RunRecord, ARecordThatCannotBeAppendedEndsTheRunWithStatus3AndTheResultsStay) {
    const Stand stand("record-blocked");
    fs::create_directory(stand.Work() / kRunRecordName);
    const Started refused = stand.Run("-codes 0 3 1 -pulses 10 -files run_slot.txt");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "pelorin: cannot read the run record pelorin-runs.jsonl: it is a directory, not a "
              "file; which files earlier runs wrote is not known, so the condition file (-ini), "
              "Condition.ini, is not written (a record that cannot be read is not taken as "
              "empty)\n");
    EXPECT_EQ(test_files::Names(stand.Work()), std::vector<std::string>{kRunRecordName});
    fs::remove(stand.Work() / kRunRecordName);

    bool scanning = false;
    const Stand::Settings paced("pulse_rate=4000");
    const Started run = stand.RunWhileScanning(
        "-codes 0 200 1 -pulses 10 -files run_slot.txt", stand.Work() / "1_1.txt.1.partial",
        [&] { fs::create_directory(stand.Work() / kRunRecordName); }, scanning);
    ASSERT_TRUE(scanning);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(Contains(run.err, "pelorin: cannot append the run record to pelorin-runs.jsonl: "))
        << run.err;
    EXPECT_TRUE(fs::is_directory(stand.Work() / kRunRecordName));
    EXPECT_TRUE(fs::is_empty(stand.Work() / kRunRecordName));
    EXPECT_EQ(ReadResultRows(stand.Work() / "1_1.txt").size(), 201u);
    EXPECT_EQ(ReadResultRows(stand.Work() / "1_2.txt").size(), 201u);
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Run_Number=1\r\n"));
    EXPECT_TRUE(Contains(run.out, "Files Saved : 1_1.txt , 1_2.txt\n"));
}

#else

TEST(RunRecord, ABuildWithoutTheRecordSaysSoWhereRunsAreRecorded) {
    const Stand stand("record-off");
    const Started run = stand.Run("-codes 0 1 1 -pulses 5 -files run_slot.txt");
    // With no record in the folder such a build says nothing. This run has to come before the
    // record is put there, because the record's presence is what brings the warning.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(stand.Work() / kRunRecordName));

    // A record that a build with it kept gets no line, and that is said.
    test_files::WriteBytes(stand.Work() / kRunRecordName, "{\"run\":1}\n");
    const Started next = stand.Run("-codes 0 1 1 -pulses 5 -files run_slot.txt");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err,
              "pelorin: warning: this build keeps no run record (built without "
              "nlohmann-json3-dev): pelorin-runs.jsonl gets no line for this run\n");
    // Compared byte for byte: the earlier record is neither extended nor rewritten.
    EXPECT_EQ(ReadBytes(stand.Work() / kRunRecordName), "{\"run\":1}\n");
}

#endif

}  // namespace
