// The run record's line: every field parsed back with the JSON library, texts that are not
// UTF-8 kept byte for byte, the record's place beside the condition file, the time stamps,
// and the messages kept from the error stream.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunRecord.h"
#include "support/TestFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include <nlohmann/json.hpp>
#endif

namespace {

TEST(RunRecord, TimesAreUtcInIso8601ToTheMillisecond) {
    // 2026-12-20 13:05:09 UTC is 1797771909 s after the epoch.
    const std::chrono::system_clock::time_point time{std::chrono::milliseconds(1797771909042LL)};
    // The milliseconds left over are 1797771909042 mod 1000 = 42, so the expected ".042" also
    // checks that the fraction is padded to three digits.
    EXPECT_EQ(UtcTimestamp(time), "2026-12-20T13:05:09.042Z");
    // A default-constructed time_point is the clock's epoch. A zero fraction is still printed as
    // ".000", so both stamps have the same length.
    EXPECT_EQ(UtcTimestamp(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(RunRecord, TheRecordStandsBesideTheConditionFile) {
    // The folder part is compared as text and must come back as it was spelled: "./" stays, and a
    // bare name gets no folder at all. On Windows "D:Condition.ini" is relative to the drive's
    // current folder, so a separator put after the colon would point to the root of the drive
    // instead.
    const struct {
        const char* conditionFile;
        const char* record;
    } cases[] = {
        {"Condition.ini", "pelorin-runs.jsonl"},
        {"stand/Condition.ini", "stand/pelorin-runs.jsonl"},
        {"/data/chips/c.ini", "/data/chips/pelorin-runs.jsonl"},
        {"./c.ini", "./pelorin-runs.jsonl"},
#if defined(_WIN32)
        {"D:\\stand\\Condition.ini", "D:\\stand\\pelorin-runs.jsonl"},
        {"D:Condition.ini", "D:pelorin-runs.jsonl"},
#endif
    };
    for (const auto& each : cases) {
        EXPECT_EQ(RunRecordPath(each.conditionFile), each.record) << each.conditionFile;
    }
}

TEST(RunRecord, TheSettingsAreTakenAsTheCrateHoldsThem) {
    auto crate = std::make_unique<stand_crate::CCrate>();
    // The values given to the crate differ from one another, so two settings swapped on the way to
    // the record fail a check below.
    RunParameters p;
    p.codeMin = 100;
    p.codeMax = 900;
    p.codeStep = 50;
    // 100000 does not fit in 16 bits, so a count narrowed anywhere between the parameters and the
    // record would come back changed.
    p.pulses = 100000;
    p.timeMin = 20;
    p.timeMax = 480;
    p.tdcStation = 5;
    p.generatorStation = 7;
    p.thresholdCode = 40;
    p.thresholdStation = 9;
    crate->SetParameters(p);
    crate->SetMeasurement(4);

    RunRecord record;
    TakeCrateSettings(*crate, record);
    EXPECT_EQ(record.measurement, 4);
    EXPECT_EQ(record.codeMin, 100);
    EXPECT_EQ(record.codeMax, 900);
    EXPECT_EQ(record.codeStep, 50);
    EXPECT_EQ(record.pulses, 100000);
    // The crate holds the window in 0.5 ns counts; the record in ns as given.
    EXPECT_EQ(crate->windowHigh, 960);
    EXPECT_EQ(record.windowMinNs, 20);
    // 480 ns is 960 counts of 0.5 ns, so a count copied without halving it would show up here as
    // 960.
    EXPECT_EQ(record.windowMaxNs, 480);
    EXPECT_EQ(record.tdcStation, 5);
    EXPECT_EQ(record.generatorStation, 7);
    EXPECT_EQ(record.thresholdStation, 9);
    EXPECT_EQ(record.thresholdCode, 40);
    // The threshold limits and step are not set by this test. They are compared with the crate's
    // own members, so the check holds whatever values the crate starts with.
    EXPECT_EQ(record.thresholdMin, crate->thresholdMin);
    EXPECT_EQ(record.thresholdMax, crate->thresholdMax);
    EXPECT_EQ(record.thresholdStep, crate->thresholdStep);
    // Neither the parameters above nor the measurement number names a control word; the 3 comes
    // from the crate itself.
    EXPECT_EQ(record.controlWord, 3);
}

// Writes the pieces one after the other through an ostream over a keeper.
struct Kept {
    std::string passed;
    std::vector<std::string> lines;
};

// The text runs from err into the keeper and on to target's buffer. The result pairs what arrived
// there with the lines the keeper picked out on the way. The keeper is given target's buffer, so
// target is declared first and is destroyed last.
Kept KeepFrom(const std::vector<std::string>& pieces) {
    std::ostringstream target;
    MessageKeeper keeper(target.rdbuf());
    std::ostream err(&keeper);
    for (const std::string& piece : pieces) {
        // A stream buffer takes single characters and whole strings through different virtual
        // functions, overflow and xsputn. Sending one-character pieces through put makes the test
        // cover both ways in, also in the middle of a line.
        if (piece.size() == 1) {
            err.put(piece[0]);  // one character at a time, as put and endl write it
        } else {
            err << piece;
        }
    }
    // The flush comes before target is read, so that passed shows the state after the keeper has
    // been asked to sync.
    err << std::flush;
    // Both members of Kept hold their own values, so the result stays valid after the keeper and
    // target are gone.
    return {target.str(), keeper.Lines()};
}

TEST(MessageKeeper, PassesEverythingOnAndKeepsTheProgramsMessageLines) {
    // The third message arrives in four pieces and must be joined into one line. A carriage return
    // starts the line anew, so "pelorin: stopped" is kept without the progress text and blanks
    // before it. The indented line does not begin with the prefix, and the last piece has no
    // newline; both are passed on but not kept.
    const Kept kept = KeepFrom({"pelorin: warning: -codes took \"-5\"\n", "unrelated text\n",
                                "pelorin: ", "TDC at station 5 ", "did not verify", "\n",
                                "\rpoint 3 of 10", "\r             \r", "pelorin: stopped\n",
                                "  pelorin: indented is not a message\n", "pelorin: not ended"});
    EXPECT_EQ(
        kept.passed,
        "pelorin: warning: -codes took \"-5\"\nunrelated text\npelorin: TDC at station 5 did "
        "not verify\n\rpoint 3 of 10\r             \rpelorin: stopped\n  pelorin: indented is "
        "not a message\npelorin: not ended");
    // Kept lines come in the order written and without their newline.
    const std::vector<std::string> expected = {"pelorin: warning: -codes took \"-5\"",
                                               "pelorin: TDC at station 5 did not verify",
                                               "pelorin: stopped"};
    EXPECT_EQ(kept.lines, expected);
}

#if defined(PELORIN_WITH_RECORD)

using Json = nlohmann::json;

RunRecord FullRecord() {
    RunRecord r;
    r.version = "1.0.0";
    r.startTime = "2026-12-20T13:05:09.042Z";
    r.endTime = "2026-12-20T13:07:10.500Z";
    // The last argument contains spaces. The command line is kept as a list, so such an argument
    // stays one element and needs no quoting.
    r.commandLine = {"pelorin", "-codes", "0", "2000", "1", "-files", "r run slot.txt"};
    r.workingDirectory = "/home/stand";
    r.conditionFile = "stand/Condition.ini";
    r.measurement = 2;
    r.measurementName = "TimeVsDac";
    r.codeMin = 0;
    r.codeMax = 2000;
    r.codeStep = 1;
    r.pulses = 500;
    r.windowMinNs = 10;
    r.windowMaxNs = 400;
    r.tdcStation = 21;
    r.generatorStation = 23;
    r.thresholdStation = 22;
    r.thresholdCode = 23;
    r.thresholdMin = 0;
    r.thresholdMax = 255;
    r.thresholdStep = 20;
    r.controlWord = 3;
    r.numbers.conditionNumber = 7;
    r.numbers.runNumber = 42;
    r.numbers.slot1Number = 3;
    r.numbers.slot2Number = 4;
    r.numbers.chip1Number = 1001;
    // A negative number must come through with its sign.
    r.numbers.chip2Number = -1;
    // The first file was written and has no partial path. The second was not: it has 2001 rows but
    // 0 bytes, and names the partial file instead.
    r.files = {{"data/r 42 3.txt", 2001, 180090, true, ""},
               {"data/r 42 4.txt", 2001, 0, false, "data/r 42 4.txt.42.partial"}};
    r.status = 130;
    r.reason = "stopped by the operator";
    r.stopped = true;
    r.pointsDone = 17;
    r.points = 2001;
    // The quotes and the tab must be escaped inside a JSON string, so this message checks that the
    // line stays parseable and gives back the same text.
    r.messages = {"pelorin: warning: \"quoted\"\tand tabbed",
                  "pelorin: the run was stopped after 17 of 2001 points"};
    return r;
}

// The lookups use at, which throws when a key is absent, so a renamed key fails the test. The 35
// top-level keys checked here are the whole object; a new key needs its own check and a higher
// count at the end.
TEST(RunRecord, TheLineParsesBackFieldByField) {
    const RunRecord r = FullRecord();
    const std::string line = RecordLine(r);
    // The test must end here on an empty line, because calling back on an empty string is
    // undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    // The first newline must also be the last character, so that a reader can split the record
    // file into runs at the newlines.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line only";
    const Json j = Json::parse(line);

    EXPECT_EQ(j.at("version"), "1.0.0");
    EXPECT_EQ(j.at("start"), r.startTime);
    EXPECT_EQ(j.at("end"), r.endTime);
    EXPECT_EQ(j.at("command_line").get<std::vector<std::string>>(), r.commandLine);
    EXPECT_EQ(j.at("working_directory"), "/home/stand");
    EXPECT_EQ(j.at("condition_file"), "stand/Condition.ini");
    EXPECT_EQ(j.at("measurement"), "TimeVsDac");
    EXPECT_EQ(j.at("measurement_number"), 2);
    EXPECT_EQ(j.at("code_min"), 0);
    EXPECT_EQ(j.at("code_max"), 2000);
    EXPECT_EQ(j.at("code_step"), 1);
    EXPECT_EQ(j.at("pulses"), 500);
    EXPECT_EQ(j.at("window_min_ns"), 10);
    EXPECT_EQ(j.at("window_max_ns"), 400);
    EXPECT_EQ(j.at("tdc_station"), 21);
    EXPECT_EQ(j.at("generator_station"), 23);
    EXPECT_EQ(j.at("threshold_station"), 22);
    EXPECT_EQ(j.at("threshold"), 23);
    EXPECT_EQ(j.at("threshold_min"), 0);
    EXPECT_EQ(j.at("threshold_max"), 255);
    EXPECT_EQ(j.at("threshold_step"), 20);
    EXPECT_EQ(j.at("control_word"), 3);
    EXPECT_EQ(j.at("condition"), 7);
    EXPECT_EQ(j.at("run"), 42);
    EXPECT_EQ(j.at("slot_1"), 3);
    EXPECT_EQ(j.at("slot_2"), 4);
    EXPECT_EQ(j.at("chip_1"), 1001);
    EXPECT_EQ(j.at("chip_2"), -1);
    ASSERT_EQ(j.at("files").size(), 2u);
    EXPECT_EQ(j.at("files")[0].at("path"), "data/r 42 3.txt");
    EXPECT_EQ(j.at("files")[0].at("rows"), 2001);
    EXPECT_EQ(j.at("files")[0].at("bytes"), 180090);
    EXPECT_EQ(j.at("files")[0].at("written"), true);
    EXPECT_EQ(j.at("files")[1].at("path"), "data/r 42 4.txt");
    EXPECT_EQ(j.at("files")[1].at("rows"), 2001);
    EXPECT_EQ(j.at("files")[1].at("bytes"), 0);
    EXPECT_EQ(j.at("files")[1].at("written"), false);
    EXPECT_EQ(j.at("files")[1].at("partial"), "data/r 42 4.txt.42.partial");
    // The key is left out when the partial path is empty, so its presence alone tells that a
    // partial file is named.
    EXPECT_FALSE(j.at("files")[0].contains("partial"));
    EXPECT_EQ(j.at("status"), 130);
    EXPECT_EQ(j.at("reason"), "stopped by the operator");
    EXPECT_EQ(j.at("stopped"), true);
    EXPECT_EQ(j.at("points_done"), 17);
    EXPECT_EQ(j.at("points"), 2001);
    EXPECT_EQ(j.at("messages").get<std::vector<std::string>>(), r.messages);
    // Nothing else is in the line.
    EXPECT_EQ(j.size(), 35u);
}

// The reading rule of an escaped text: each \xHH is the byte HH.
std::string Unescape(const std::string& escaped) {
    std::string bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // The bound i + 3 makes sure that both hex digits exist; a shorter tail is copied as it
        // stands.
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
            // With the loop's own step this passes all four characters of the escape. The decoded
            // byte is not looked at again, so "\x5cx41" gives the four characters "\x41" and not
            // "A".
            i += 3;
        } else {
            bytes += escaped[i];
        }
    }
    return bytes;
}

TEST(RunRecord, TextsThatAreNotUtf8AreKeptByteForByte) {
    // A valid text keeps its backslashes, while in an escaped text each backslash becomes \x5c, so
    // a literal "\x41" cannot be mistaken for an escaped byte. Valid sequences inside an escaped
    // text stay as they are: after the stray \x80, the two bytes of "é" are kept.
    const struct {
        const char* what;
        std::string bytes;
        const char* escaped;  // nullptr: valid UTF-8, kept as a plain string
    } cases[] = {
        {"UTF-8 umlaut", "M\xc3\xbcller.txt", nullptr},
        {"four-byte sequence", "\xf0\x9f\x98\x80", nullptr},
        {"backslashes of a valid text stay", "D:\\data\\x41", nullptr},
        {"Latin-1 umlaut", "M\xfcller.txt", "M\\xfcller.txt"},
        {"backslash in an escaped text", "D:\\d\xe4t", "D:\\x5cd\\xe4t"},
        {"literal \\x in an escaped text", "\\x41\xff", "\\x5cx41\\xff"},
        {"overlong slash", "a\xc0\xaf", "a\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"sequence cut short", "\xe2\x82", "\\xe2\\x82"},
        {"stray continuation then UTF-8", "\x80\xc3\xa9", "\\x80\xc3\xa9"},
    };
    for (const auto& each : cases) {
        RunRecord r;
        r.commandLine = {"pelorin", "-slot1", each.bytes};
        r.files = {{each.bytes, 1, 2, true, ""}};
        r.messages = {"pelorin: cannot write " + each.bytes};
        // The parser rejects strings that are not UTF-8, so a raw byte that slipped into the line
        // would already fail here.
        const Json j = Json::parse(RecordLine(r));
        const Json& argument = j.at("command_line")[2];
        const Json& path = j.at("files")[0].at("path");
        const Json& message = j.at("messages")[0];
        if (each.escaped == nullptr) {
            EXPECT_EQ(argument, each.bytes) << each.what;
            EXPECT_EQ(path, each.bytes) << each.what;
            continue;
        }
        // The JSON type tells the two forms apart: a plain string is the text itself, an object
        // with the one key "escaped" must be decoded. The assertion comes before at, which throws
        // on a string.
        ASSERT_TRUE(argument.is_object()) << each.what;
        EXPECT_EQ(argument.size(), 1u) << each.what;
        EXPECT_EQ(argument.at("escaped"), each.escaped) << each.what;
        EXPECT_EQ(Unescape(argument.at("escaped")), each.bytes) << each.what;
        EXPECT_EQ(path.at("escaped"), each.escaped) << each.what;
        // The message is escaped as a whole, so decoding must give back its plain prefix as well
        // as the odd bytes.
        EXPECT_EQ(Unescape(message.at("escaped")), r.messages[0]) << each.what;
        // The other arguments stay plain strings.
        EXPECT_EQ(j.at("command_line")[1], "-slot1") << each.what;
    }
}

// A record line of a count scan in folder that wrote the given files (paths relative to
// folder), with their sizes as they are now.
std::string CountScanLine(const std::filesystem::path& folder, int run, int pulses,
                          const std::vector<std::string>& files, const std::string& end) {
    RunRecord r;
    // The file names in the record are relative, so this folder is what they are resolved against.
    r.workingDirectory = folder.string();
    r.measurementName = "CountVsDac";
    r.measurement = 0;
    r.pulses = pulses;
    r.numbers.runNumber = run;
    r.endTime = end;
    for (const std::string& file : files) {
        // The size is read at this moment, so the call must come after the file is written and
        // before it is written again. file_size throws if the file does not exist.
        r.files.push_back(
            {file, 16, static_cast<int64_t>(std::filesystem::file_size(folder / file)), true, ""});
    }
    return RecordLine(r);
}

TEST(RunRecord, AResultFileIsTracedToTheLastRunThatWroteIt) {
    namespace fs = std::filesystem;
    const test_files::TempDir dir("record-find");
    fs::create_directory(dir / "data");
    test_files::WriteBytes(dir / "data" / "1_1.txt", "old rows\r\n");
    test_files::WriteBytes(dir / "data" / "1_2.txt", "slot two\r\n");
    // This line must be made before 1_1.txt is rewritten: run 1 then records 10 bytes and run 2
    // records 18.
    const std::string first =
        CountScanLine(dir.Path(), 1, 100, {"data/1_1.txt"}, "2026-12-20T10:00:00.000Z");
    test_files::WriteBytes(dir / "data" / "1_1.txt", "new rows, longer\r\n");
    const std::string second = CountScanLine(dir.Path(), 2, 500, {"data/1_1.txt", "data/1_2.txt"},
                                             "2026-12-20T11:00:00.000Z");
    // A line cut short by a full disk stands between them and after them.
    test_files::WriteBytes(dir / kRunRecordName,
                           first + "{\"files\": [" + "\n" + second + "{\"run\": 3");

    const fs::path wanted = dir / "data" / "1_1.txt";
    RecordedResult found;
    std::string note;
    // Both runs name this file, and the later one must win: run 2 with 500 pulses, not run 1 with
    // 100. The record lies one folder above the file, and its broken lines must not stop the
    // search.
    ASSERT_TRUE(FindRecordedResult(wanted.string(), found, note)) << note;
    EXPECT_EQ(found.run, 2);
    EXPECT_EQ(found.pulses, 500);
    EXPECT_EQ(found.measurement, "CountVsDac");
    EXPECT_EQ(found.measurementNumber, 0);
    EXPECT_TRUE(fs::equivalent(found.record, dir / kRunRecordName));

    // The same from a record in the file's own folder, named by another spelling of its path.
    fs::rename(dir / kRunRecordName, dir / "data" / kRunRecordName);
    // The recorded "data/1_2.txt" must be resolved against the run's working directory. Taken from
    // the record's new folder it would mean data/data/1_2.txt. The ".." in the wanted path means
    // that comparing the spellings would not find the match either.
    const fs::path spelled = dir / "data" / ".." / "data" / "1_2.txt";
    ASSERT_TRUE(FindRecordedResult(spelled.string(), found, note)) << note;
    EXPECT_EQ(found.run, 2);

    // A file changed since the run is not described by the record any more.
    test_files::WriteBytes(wanted, "edited\r\n");
    // The file now has 8 bytes, which fits neither run 1 nor run 2. The note names the last run
    // that wrote it.
    EXPECT_FALSE(FindRecordedResult(wanted.string(), found, note));
    EXPECT_TRUE(test_files::Contains(note, "run 2 wrote 18 bytes")) << note;
    EXPECT_TRUE(test_files::Contains(note, "which now has 8")) << note;

#if !defined(_WIN32)
    // A name that is not UTF-8 is found through its escaped bytes.
    const std::string latin1 = "data/M\xfcller \\ 1.txt";
    test_files::WriteBytes(dir / latin1, "rows\r\n");
    test_files::WriteBytes(dir / kRunRecordName,
                           CountScanLine(dir.Path(), 7, 50, {latin1}, "2026-12-20T12:00:00.000Z"));
    ASSERT_TRUE(FindRecordedResult((dir / latin1).string(), found, note)) << note;
    EXPECT_EQ(found.run, 7);
#endif

    // A file no record names.
    test_files::WriteBytes(dir / "data" / "2_1.txt", "x\r\n");
    EXPECT_FALSE(FindRecordedResult((dir / "data" / "2_1.txt").string(), found, note));
    // An empty note sets this case apart from a changed file, where the note gives the reason. The
    // same string served the calls before, so no older text may be left in it.
    EXPECT_EQ(note, "");
}

#endif

}  // namespace
