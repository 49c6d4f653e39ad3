// The write guard's verdicts, writer by writer, on a folder that holds what a stand's folder
// holds: a condition file and its run record naming run 3's result file, a partial file of a
// killed run, a page of the report's, an input. And the rows of its tables of kept files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guard/KeptFiles.h"
#include "guard/StandFileNames.h"
#include "guard/WriteGuard.h"
#include "platform/SmallFile.h"
#include "record/RunRecord.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using test_files::Contains;
using test_files::TempDir;
using test_files::WriteBytes;

// A text as a JSON string: backslashes (of a Windows folder) and quotes escaped.
std::string JsonText(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            json += '\\';
        }
        json += c;
    }
    return json + "\"";
}

class GuardFolder : public ::testing::Test {
  protected:
    GuardFolder() : dir("guard") {
        WriteBytes(At("C.ini"), "[Current_Measurements_Parameters]\r\nRun_Number=3\r\n");
        WriteBytes(At("3_1.txt"), "0\t1\t\r\n");
        WriteBytes(At("x.txt.2.partial"), "0\t1\t\r\n");
        WriteBytes(At("page.html"), std::string(guard::kPageMarker) + "<html></html>\n");
        WriteBytes(At("notes.html"), "<p>notes</p>\n");
        WriteBytes(At("input.txt"), "0\t1\t\r\n");
        WriteBytes(At(guard::kRunRecordName),
                   "{\"run\":3,\"condition_file\":\"C.ini\",\"working_directory\":" +
                       JsonText(dir.Path().string()) + ",\"end\":\"2027-01-02T10:00:00.000Z\"," +
                       "\"files\":[{\"path\":\"3_1.txt\",\"written\":true}]}\n");
    }

    std::string At(const std::string& name) const { return (dir.Path() / name).string(); }

    // The verdict on writing name as writer, for a run of the condition file condition.
    guard::Verdict Check(guard::Writer writer, const std::string& name, std::string& message,
                         const std::string& condition = "C.ini") {
        guard::WriteGuard guard;
        guard.Kept().AddConditionFile(At("C.ini"));
        guard.Kept().AddInput(At("input.txt"), "a result file the report reads");
        guard::Write write;
        write.writer = writer;
        write.path = At(name);
        write.role = "the target";
        write.conditionFile = At(condition);
        return guard.Check(write, message);
    }

    TempDir dir;
};

TEST_F(GuardFolder, EachWriterWritesOverOnlyWhatItMay) {
    using guard::Verdict;
    using guard::Writer;
    struct Case {
        const char* what;
        Writer writer;
        std::string name;
        std::string condition;
        Verdict verdict;
        std::string says;  // a part of the message
    } cases[] = {
        {"a condition file over itself", Writer::kConditionFile, "C.ini", "C.ini", Verdict::kWrite,
         ""},
        {"a condition file over a recorded result", Writer::kConditionFile, "3_1.txt", "C.ini",
         Verdict::kKept, "holds the results of run 3 of C.ini, ended 2027-01-02T10:00:00.000Z"},
        {"a condition file over the record", Writer::kConditionFile, guard::kRunRecordName, "C.ini",
         Verdict::kKept, "is the run record"},
        {"a condition file named as another's lock file", Writer::kConditionFile, "C.ini.lock",
         "C.ini", Verdict::kKept, "lock file"},
        {"a condition file over result rows", Writer::kConditionFile, "input.txt", "C.ini",
         Verdict::kKept, "is a result file the report reads"},
        {"a result file over its own condition file's earlier run", Writer::kResultFile, "3_1.txt",
         "C.ini", Verdict::kWrite, ""},
        {"a result file over another condition file's run", Writer::kResultFile, "3_1.txt", "B.ini",
         Verdict::kKept, "a run of "},
        {"a result file over a partial file", Writer::kResultFile, "x.txt.2.partial", "C.ini",
         Verdict::kKept, "is named as a partial file of a run"},
        {"a result file where a partial file grows", Writer::kResultFile, "x.txt", "C.ini",
         Verdict::kWrite, ""},
        {"a result file over the condition file", Writer::kResultFile, "C.ini", "C.ini",
         Verdict::kKept, "is the condition file"},
        {"a result file over an input", Writer::kResultFile, "input.txt", "C.ini", Verdict::kKept,
         "is a result file the report reads"},
        {"a result file that is new", Writer::kResultFile, "new.txt", "C.ini", Verdict::kWrite, ""},
        {"the record over itself", Writer::kRunRecord, guard::kRunRecordName, "C.ini",
         Verdict::kWrite, ""},
        {"a page over a page of the report's", Writer::kPage, "page.html", "C.ini", Verdict::kWrite,
         ""},
        {"a page over notes", Writer::kPage, "notes.html", "C.ini", Verdict::kKept,
         "is not a page the report wrote"},
        {"a page where a partial file grows", Writer::kPage, "x.txt", "C.ini", Verdict::kKept,
         "grows into"},
        {"a page over a recorded result", Writer::kPage, "3_1.txt", "C.ini", Verdict::kKept,
         "holds the results of run 3"},
        {"a plot file over the condition file", Writer::kPlotFile, "C.ini", "C.ini", Verdict::kKept,
         "is the condition file"},
        {"a plot file over a folder", Writer::kPlotFile, "sub", "C.ini", Verdict::kKept,
         "directory"},
        {"a plot file that is new", Writer::kPlotFile, "3_1.dat", "C.ini", Verdict::kWrite, ""},
    };
    fs::create_directory(dir.Path() / "sub");
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Check(c.writer, c.name, message, c.condition), c.verdict)
            << c.what << ": " << message;
        EXPECT_TRUE(Contains(message, c.says)) << c.what;
        if (c.verdict != Verdict::kWrite) {
            EXPECT_TRUE(Contains(message, "the target, ")) << c.what;
        }
    }
}

// A record that is there but cannot be read: nothing but a page (which replaces only a page
// of its own) is known to be safe to write beside it.
TEST_F(GuardFolder, ARecordThatCannotBeReadLeavesNoNameKnownToBeFree) {
    fs::remove(dir.Path() / guard::kRunRecordName);
    fs::create_directory(dir.Path() / guard::kRunRecordName);
    std::string message;
    EXPECT_EQ(Check(guard::Writer::kResultFile, "new.txt", message), guard::Verdict::kUnknown);
    EXPECT_TRUE(Contains(message, "cannot read the run record ")) << message;
    EXPECT_EQ(Check(guard::Writer::kPlotFile, "new.dat", message), guard::Verdict::kUnknown);
    EXPECT_EQ(Check(guard::Writer::kPage, "page.html", message), guard::Verdict::kWrite) << message;
}

// What the lines of a file say it is, as a condition file would be judged.
TEST(ConditionLines, AFileWithNeitherHeaderNorKeyButOtherLinesIsNoConditionFile) {
    TempDir dir("lines");
    struct Case {
        const char* what;
        std::string text;
        bool headerOrKey;
        bool other;
        bool measurements;
    } cases[] = {
        {"a condition file", "\xEF\xBB\xBF; stand 2\r\n[current_measurements_parameters]\r\n", true,
         false, true},
        {"a key alone", "Run_Number=3\n", true, false, false},
        {"result rows", "0\t12\t\r\n1\t13\t\r\n", false, true, false},
        {"a record's JSON lines", "{\"run\":1,\"command_line\":[\"a=b\"]}\n", false, true, false},
        {"comments and blank lines", "; nothing yet\r\n\r\n", false, false, false},
        {"empty", "", false, false, false},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.Path() / "f.txt";
        WriteBytes(file, c.text);
        const guard::ConditionLines lines = guard::JudgeConditionLines(file.string());
        EXPECT_TRUE(lines.read) << c.what;
        EXPECT_EQ(lines.headerOrKey, c.headerOrKey) << c.what;
        EXPECT_EQ(lines.other, c.other) << c.what;
        EXPECT_EQ(lines.measurements, c.measurements) << c.what;
    }
}

// Every file kept beside a condition file is named from it by its suffix, so that its
// condition file is found again from its name alone.
TEST(KeptFileKinds, EachFileBesideAConditionFileLeadsBackToIt) {
    for (const guard::BesideConditionFile& row : guard::kBesideConditionFile) {
        EXPECT_EQ(row.nameFor("C.ini"), std::string("C.ini") + row.suffix) << row.what;
        EXPECT_EQ(guard::ConditionFileOf(row.nameFor("C.ini")), "C.ini") << row.what;
    }
    EXPECT_EQ(guard::ConditionFileOf("C.ini"), "");
}

}  // namespace
