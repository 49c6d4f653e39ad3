// The run record's one description of a line: the writer's line parsed back with the JSON
// library field by field, the reader giving back the run written, lines of the earlier format
// read as they were written, texts that are not UTF-8 kept byte for byte, the record's place
// beside the condition file and its time stamps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "record/RecordLine.h"
#include "record/RecordReader.h"
#include "record/RunRecord.h"
#include "record/Timestamp.h"
#include "support/TestFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include <nlohmann/json.hpp>
#endif

namespace {

// Feeds one RunRecord through RecordLine and checks the resulting line twice: with nlohmann::json
// as a parser that knows nothing of the reader, and with ReadRecordLine, whose result
// ExpectSameRun compares with the record that went in. FullRecord supplies the filled sample for
// both ways. Hand-written lines then cover what the present writer does not produce, and a file of
// several lines goes through ReadRunRecord with a callback. The tests of time stamps and of the
// record's path need no JSON and run in each build; the others are compiled only with
// PELORIN_WITH_RECORD.
TEST(RunRecord, TimesAreUtcInIso8601ToTheMillisecond) {
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    // The two entries around the leap day of 2000 are one millisecond apart, so they catch both a
    // wrong day count and a rounding of the milliseconds.
    const struct {
        long long sinceEpoch;  // ms
        const char* text;
    } cases[] = {
        {1797771909042LL, "2026-12-20T13:05:09.042Z"},  // 2026-12-20 13:05:09 UTC
        {0, "1970-01-01T00:00:00.000Z"},
        {951868799999LL, "2000-02-29T23:59:59.999Z"},  // a leap day of a year divisible by 400
        {951868800000LL, "2000-03-01T00:00:00.000Z"},
        {4107542400000LL, "2100-03-01T00:00:00.000Z"},  // 2100 has no leap day
        {1798761599999LL, "2026-12-31T23:59:59.999Z"},
        {2147483648000LL, "2038-01-19T03:14:08.000Z"},  // past a 32-bit time_t, on every build
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& each : cases) {
        // The entry of -1 ms needs division that rounds down: second -1 and 999 ms give
        // 23:59:59.999 of the day before. Division towards zero would leave second 0 and -1 ms.
        EXPECT_EQ(UtcTimestamp(system_clock::time_point{milliseconds(each.sinceEpoch)}), each.text)
            << each.sinceEpoch;
    }
}

TEST(RunRecord, TheRecordStandsBesideTheConditionFile) {
    // Only the last part of the path is replaced and the text before it stays as given: "./c.ini"
    // keeps its "./", and a bare name gets no folder. "D:Condition.ini" is relative to the current
    // folder of the drive, so a separator put after the colon would name another place.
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

#if defined(PELORIN_WITH_RECORD)

using Json = nlohmann::json;

// Sample of a stopped run with one file written and one lost. The upper window limit differs from
// the one asked for (511 against 600), so a mix-up of the two keys shows; the lower limits are
// both 10 and would not show it.
RunRecord FullRecord() {
    RunRecord r;
    r.version = "1.0.0";
    r.startTime = "2026-12-20T13:05:09.042Z";
    r.endTime = "2026-12-20T13:07:10.500Z";
    r.commandLine = {"pelorin", "-codes", "0", "2000", "1", "-files", "r run slot.txt"};
    r.workingDirectory = "/home/stand";
    r.conditionFile = "stand/Condition.ini";
    r.measurement = 2;
    r.measurementName = "TimeVsDac";
    r.codeMin = 0;
    r.codeMax = 2000;
    r.codeStep = 1;
    r.pulses = 500;
    r.pulsesFired = 8517;  // 17 points of 500, and the one before each point that arms it
    r.windowMinNs = 10;
    r.windowMaxNs = 511;
    r.windowMinNsAsked = 10;
    r.windowMaxNsAsked = 600;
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
    r.numbers.chip2Number = -1;
    // The members are given by position: path, rows, bytes, written, partialPath, rowsLost, why,
    // slot, chip. The first entry stops after partialPath and leaves the rest at their defaults.
    // The rows of the second add up to those of the first: 1500 + 501 = 2001.
    r.files = {{"data/r 42 3.txt", 2001, 180090, true, ""},
               {"data/r 42 4.txt", 1500, 0, false, "data/r 42 4.txt.42.partial", 501,
                "No space left on device", 4, -1}};
    r.status = 130;
    r.reason = "stopped by the operator";
    r.stopped = true;
    r.pointsDone = 17;
    r.points = 2001;
    // The quotes and the tab must be escaped in JSON, so this message also tests the writer's
    // escaping.
    r.messages = {"pelorin: warning: \"quoted\"\tand tabbed",
                  "pelorin: the run was stopped after 17 of 2001 points"};
    // Set by name because the position list above ends before it. The lost file keeps an empty
    // checksum, for which the writer leaves out crc32.
    r.files[0].checksum = "0c1f9e2a";
    return r;
}

TEST(RunRecord, TheLineParsesBackFieldByField) {
    const RunRecord r = FullRecord();
    const std::string line = RecordLine(r);
    // Must stop the test here, since back() of an empty string is undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    // The first line feed found is also the last character, so none stands inside. A record is
    // read line by line, and a line feed within an entry would break it in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line only";
    // rfind from position 0 can match only at the start, so this is a test of the prefix. It has
    // to look at the raw text: nlohmann::json sorts the keys of an object, and the order written
    // is lost once the line is parsed.
    EXPECT_EQ(line.rfind("{\"record_format\":2,\"version\":\"1.0.0\",", 0), 0u) << line;
    const Json j = Json::parse(line);

    // at() throws when a key is missing, which fails the test, so each of these lines checks that
    // the key is there as well as its value.
    EXPECT_EQ(j.at("record_format"), kRecordFormat);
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
    EXPECT_EQ(j.at("pulses_fired"), 8517);
    EXPECT_EQ(j.at("window_min_ns"), 10);
    EXPECT_EQ(j.at("window_max_ns"), 511);
    EXPECT_EQ(j.at("window_min_ns_asked"), 10);
    EXPECT_EQ(j.at("window_max_ns_asked"), 600);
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
    const Json& written = j.at("files")[0];
    EXPECT_EQ(written.at("path"), "data/r 42 3.txt");
    EXPECT_EQ(written.at("rows"), 2001);
    EXPECT_EQ(written.at("bytes"), 180090);
    EXPECT_EQ(written.at("written"), true);
    EXPECT_EQ(written.at("crc32"), "0c1f9e2a");
    // The five are path, rows, bytes, written and crc32.
    EXPECT_EQ(written.size(), 5u) << "partial, rows_lost and why only for a file not written";
    const Json& lost = j.at("files")[1];
    EXPECT_EQ(lost.at("path"), "data/r 42 4.txt");
    EXPECT_EQ(lost.at("rows"), 1500);
    EXPECT_EQ(lost.at("bytes"), 0);
    EXPECT_EQ(lost.at("written"), false);
    EXPECT_EQ(lost.at("partial"), "data/r 42 4.txt.42.partial");
    EXPECT_EQ(lost.at("rows_lost"), 501);
    EXPECT_EQ(lost.at("why"), "No space left on device");
    EXPECT_EQ(lost.at("slot"), 4);
    EXPECT_EQ(lost.at("chip"), -1);
    // The nine are the four keys common to both files, then partial, rows_lost, why, slot and
    // chip.
    EXPECT_EQ(lost.size(), 9u) << "no checksum of a file not written";
    EXPECT_EQ(j.at("status"), 130);
    EXPECT_EQ(j.at("reason"), "stopped by the operator");
    EXPECT_EQ(j.at("stopped"), true);
    EXPECT_EQ(j.at("points_done"), 17);
    EXPECT_EQ(j.at("points"), 2001);
    EXPECT_EQ(j.at("messages").get<std::vector<std::string>>(), r.messages);
    // Nothing else is in the line.
    EXPECT_EQ(j.size(), 39u);
}

// What the reader gives back of a line is what the writer was given, key by key.
void ExpectSameRun(const RunRecord& read, const RunRecord& r, const std::string& what) {
    // Compared with the constant and not with r.format, because the line states the format that
    // the writer writes.
    EXPECT_EQ(read.format, kRecordFormat) << what;
    EXPECT_EQ(read.version, r.version) << what;
    EXPECT_EQ(read.startTime, r.startTime) << what;
    EXPECT_EQ(read.endTime, r.endTime) << what;
    EXPECT_EQ(read.commandLine, r.commandLine) << what;
    EXPECT_EQ(read.workingDirectory, r.workingDirectory) << what;
    EXPECT_EQ(read.conditionFile, r.conditionFile) << what;
    EXPECT_EQ(read.measurement, r.measurement) << what;
    EXPECT_EQ(read.measurementName, r.measurementName) << what;
    // Pairs of read and expected value for the 32-bit numbers. The braces refuse a narrowing
    // conversion, so a field of a wider type does not compile here and needs a comparison of its
    // own.
    const int32_t settings[][2] = {
        {read.codeMin, r.codeMin},
        {read.codeMax, r.codeMax},
        {read.codeStep, r.codeStep},
        {read.pulses, r.pulses},
        {read.windowMinNs, r.windowMinNs},
        {read.windowMaxNs, r.windowMaxNs},
        {read.windowMinNsAsked, r.windowMinNsAsked},
        {read.windowMaxNsAsked, r.windowMaxNsAsked},
        {read.tdcStation, r.tdcStation},
        {read.generatorStation, r.generatorStation},
        {read.thresholdStation, r.thresholdStation},
        {read.thresholdCode, r.thresholdCode},
        {read.thresholdMin, r.thresholdMin},
        {read.thresholdMax, r.thresholdMax},
        {read.thresholdStep, r.thresholdStep},
        {read.controlWord, r.controlWord},
        {read.numbers.conditionNumber, r.numbers.conditionNumber},
        {read.numbers.runNumber, r.numbers.runNumber},
        {read.numbers.slot1Number, r.numbers.slot1Number},
        {read.numbers.slot2Number, r.numbers.slot2Number},
        {read.numbers.chip1Number, r.numbers.chip1Number},
        {read.numbers.chip2Number, r.numbers.chip2Number},
        {read.status, r.status},
        {read.pointsDone, r.pointsDone},
        {read.points, r.points},
    };
    // The number in a failure message is the row of the table counted from 0: number 5 is
    // windowMaxNs.
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        EXPECT_EQ(settings[i][0], settings[i][1]) << what << ", number " << i;
    }
    EXPECT_EQ(read.pulsesFired, r.pulsesFired) << what;
    EXPECT_EQ(read.reason, r.reason) << what;
    EXPECT_EQ(read.stopped, r.stopped) << what;
    EXPECT_EQ(read.messages, r.messages) << what;
    // Guards the indexing of read.files below. ASSERT leaves only this function, so the caller
    // goes on with its next case.
    ASSERT_EQ(read.files.size(), r.files.size()) << what;
    for (std::size_t i = 0; i < r.files.size(); ++i) {
        EXPECT_EQ(read.files[i].path, r.files[i].path) << what;
        EXPECT_EQ(read.files[i].rows, r.files[i].rows) << what;
        EXPECT_EQ(read.files[i].bytes, r.files[i].bytes) << what;
        EXPECT_EQ(read.files[i].written, r.files[i].written) << what;
        EXPECT_EQ(read.files[i].partialPath, r.files[i].partialPath) << what;
        EXPECT_EQ(read.files[i].rowsLost, r.files[i].rowsLost) << what;
        EXPECT_EQ(read.files[i].why, r.files[i].why) << what;
        EXPECT_EQ(read.files[i].slot, r.files[i].slot) << what;
        EXPECT_EQ(read.files[i].chip, r.files[i].chip) << what;
        EXPECT_EQ(read.files[i].checksum, r.files[i].checksum) << what;
    }
}

TEST(RunRecord, TheReaderGivesBackTheRunTheWriterWasGiven) {
    RunRecord odd = FullRecord();
    // A lone \xfc is no UTF-8, so the writer has to use its escaped form. The file path below also
    // holds a backslash, which the reader must restore along with the byte \xe4.
    odd.workingDirectory = "/home/M\xfcller";
    odd.files[0].path = "data/\xe4 \\ 1.txt";
    odd.messages.push_back("pelorin: cannot write data/\xe4 \\ 1.txt");
    const struct {
        const char* what;
        RunRecord run;
    } cases[] = {{"a stopped time scan", FullRecord()},
                 {"texts that are not UTF-8", odd},
                 {"nothing set", RunRecord()}};
    for (const auto& each : cases) {
        // A fresh record for each case, so that no value read earlier can hide a key that was not
        // read.
        RunRecord read;
        ASSERT_TRUE(ReadRecordLine(RecordLine(each.run), read)) << each.what;
        ExpectSameRun(read, each.run, each.what);
        // Holds for the run with nothing set too: the writer puts down these keys even when their
        // values are the defaults.
        EXPECT_TRUE(read.keys.Has(record_key::kRun)) << each.what;
        EXPECT_TRUE(read.keys.Has(record_key::kWindowMaxNsAsked)) << each.what;
    }
}

// A line written before the record said its format: no record_format, no window asked, and
// (edited by hand, or from a tool) a file entry that does not say whether it was written.
TEST(RunRecord, ALineOfTheEarlierFormatIsReadAsItWasWritten) {
    // Raw strings leave backslashes alone, so the line holds M\\xfcller.txt. JSON makes that
    // M\xfcller.txt, and the reader's own unescaping turns \xfc into the single byte expected
    // below.
    const std::string earlier =
        R"({"version":"1.0.0","start":"2026-12-20T16:27:12.959Z","measurement":"TimeVsDac",)"
        R"("measurement_number":2,"window_min_ns":0,"window_max_ns":511,"run":4,"chip_1":12,)"
        R"("files":[{"path":"4_1.txt","rows":16,"bytes":827},"not a file",{"rows":3},)"
        R"({"path":{"escaped":"M\\xfcller.txt"},"bytes":9,"written":false}],"status":0})";
    RunRecord read;
    ASSERT_TRUE(ReadRecordLine(earlier, read));
    // With no record_format in the line the format is taken as 1, while the key still counts as
    // absent.
    EXPECT_EQ(read.format, 1);
    EXPECT_FALSE(read.keys.Has(record_key::kFormat));
    EXPECT_EQ(read.measurementName, "TimeVsDac");
    EXPECT_EQ(read.measurement, 2);
    EXPECT_EQ(read.windowMaxNs, 511);
    EXPECT_FALSE(read.keys.Has(record_key::kWindowMaxNsAsked)) << "not said, not guessed";
    EXPECT_EQ(read.numbers.runNumber, 4);
    EXPECT_EQ(read.numbers.chip1Number, 12);
    EXPECT_TRUE(read.keys.Has(record_key::kChip1));
    EXPECT_FALSE(read.keys.Has(record_key::kChip2));
    EXPECT_FALSE(read.keys.Has(record_key::kPulses));
    // A pulses key that is absent and one that says 0 give the same value; only keys.Has tells
    // them apart.
    EXPECT_EQ(read.pulses, 0);
    // Of the four entries the plain string and the object with rows alone are dropped, so files[1]
    // is the fourth entry of the line.
    ASSERT_EQ(read.files.size(), 2u) << "entries without a path are passed over";
    EXPECT_EQ(read.files[0].path, "4_1.txt");
    EXPECT_TRUE(read.files[0].written) << "an entry that does not say was written";
    EXPECT_EQ(read.files[0].bytes, 827);
    EXPECT_EQ(read.files[1].path, "M\xfcller.txt");
    EXPECT_FALSE(read.files[1].written);
    EXPECT_FALSE(read.files[1].keys.Has(record_key::kRows));

    // A key of another kind than its own is not taken; the rest of the line is.
    ASSERT_TRUE(ReadRecordLine(R"({"run":"4","chip_1":5000000000,"pulses":100})", read));
    // The same record is used again without being emptied. It had chip_1 from the line before, so
    // its absence now also shows that the reader clears the old keys first.
    EXPECT_FALSE(read.keys.Has(record_key::kRun));
    EXPECT_FALSE(read.keys.Has(record_key::kChip1)) << "beyond the 32-bit numbers";
    EXPECT_EQ(read.pulses, 100);

    // What is no whole object describes no run.
    for (const char* broken : {R"({"run": 3)", "", "[1,2]", "\"run\"", "{\"files\": ["}) {
        // "[1,2]" and "\"run\"" are valid JSON but no objects; the others are empty or end too
        // early.
        EXPECT_FALSE(ReadRecordLine(broken, read)) << broken;
    }
}

TEST(RunRecord, TextsThatAreNotUtf8AreKeptByteForByte) {
    // One bad byte puts the whole text into the escaped form. Each backslash in it then becomes
    // \x5c, so that a literal \x41 is not taken for an escape, while valid sequences beside the
    // bad byte stay as they are: \x80\xc3\xa9 escapes only \x80. The invalid cases follow the
    // rules of UTF-8: c0 af spells a slash in two bytes, ed a0 80 would be U+D800 and f4 90 80 80
    // would be U+110000.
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
        // The plain words before the bytes do not save the message: one bad byte makes it an
        // object as a whole.
        r.messages = {"pelorin: cannot write " + each.bytes};
        const std::string line = RecordLine(r);
        const Json j = Json::parse(line);
        const Json& argument = j.at("command_line")[2];
        const Json& path = j.at("files")[0].at("path");
        const Json& message = j.at("messages")[0];
        RunRecord read;
        ASSERT_TRUE(ReadRecordLine(line, read)) << each.what;
        EXPECT_EQ(read.commandLine, r.commandLine) << each.what;
        ASSERT_EQ(read.files.size(), 1u) << each.what;
        EXPECT_EQ(read.files[0].path, each.bytes) << each.what;
        EXPECT_EQ(read.messages, r.messages) << each.what;
        // The reader has given back the same bytes in either form by now; from here on only the
        // form in the JSON is checked.
        if (each.escaped == nullptr) {
            EXPECT_EQ(argument, each.bytes) << each.what;
            EXPECT_EQ(path, each.bytes) << each.what;
            continue;
        }
        // at("escaped") throws on a plain string, so the kind is settled first.
        ASSERT_TRUE(argument.is_object()) << each.what;
        EXPECT_EQ(argument.size(), 1u) << each.what;
        EXPECT_EQ(argument.at("escaped"), each.escaped) << each.what;
        EXPECT_EQ(path.at("escaped"), each.escaped) << each.what;
        EXPECT_TRUE(message.is_object()) << each.what;
        // The other arguments stay plain strings.
        EXPECT_EQ(j.at("command_line")[1], "-slot1") << each.what;
    }

    // An escaped text whose escapes are not all \xHH (lower-case) is no text.
    for (const char* bad : {R"("a\\x4")", R"("\\xFF")", R"("\\y41")", R"("end\\")"}) {
        RunRecord read;
        // Each bad text brings its own JSON quotes and is put in as the value of escaped. After
        // JSON the four are a\x4 with one digit, \xFF in capitals, \y41 with a wrong letter, and a
        // lone backslash at the end. The line as a whole is still read; only this key is dropped.
        ASSERT_TRUE(
            ReadRecordLine(std::string(R"({"working_directory":{"escaped":)") + bad + "}}", read))
            << bad;
        EXPECT_FALSE(read.keys.Has(record_key::kWorkingDirectory)) << bad;
    }
}

TEST(RunRecord, AWholeRecordIsReadLineByLinePassingOverWhatDescribesNoRun) {
    const test_files::TempDir dir("record-read");
    RunRecord first;
    first.numbers.runNumber = 1;
    RunRecord second;
    second.numbers.runNumber = 2;
    // A line cut short by a full disk stands between them and after them, and a CR LF line
    // end (a record that passed through an editor) is no harm.
    test_files::WriteBytes(dir / kRunRecordName, RecordLine(first) + "{\"files\": [\n\n" +
                                                     RecordLine(second).insert(0, " ") +
                                                     "\r\n{\"run\": 3");
    std::vector<int32_t> runs;
    std::string reason;
    // The broken lines do not change the outcome: the file could be read, so it is Read.
    EXPECT_EQ(
        ReadRunRecord((dir / kRunRecordName).string(),
                      [&](const RunRecord& run) { runs.push_back(run.numbers.runNumber); }, reason),
        platform::ReadOutcome::Read);
    // Shows that the callback is called in file order and not for the cut lines; the last of them
    // starts with run 3, which must not turn up.
    EXPECT_EQ(runs, (std::vector<int32_t>{1, 2}));

    // A file that is not there is told apart from one that cannot be read. The folder passed next
    // exists but is no file, which gives Refused.
    EXPECT_EQ(ReadRunRecord((dir / "none.jsonl").string(), [](const RunRecord&) {}, reason),
              platform::ReadOutcome::Missing);
    EXPECT_EQ(ReadRunRecord(
                  dir.Path().string(), [](const RunRecord&) {}, reason),
              platform::ReadOutcome::Refused);
    EXPECT_FALSE(reason.empty());
}

#endif

}  // namespace
