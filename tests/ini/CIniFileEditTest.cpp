// The condition file store on small fixtures: the bytes of a file, the edits made to it,
// and the exact bytes that Save writes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ini/CIniFile.h"
#include "support/TestFiles.h"

namespace {

using test_files::ReadBytes;
using test_files::WriteBytes;

// Compared by content with a case's before text, so it has to differ from every real fixture; the
// leading control byte keeps it apart from ordinary INI text.
constexpr const char* kMissing = "\x01missing";

struct EditCase {
    const char* name;
    std::string before;  // file bytes, or kMissing for no file at all
    // A plain function pointer, so the lambdas in the table can capture nothing. It is called
    // without a null check, so every row must supply one.
    void (*edit)(CIniFile& store);
    std::string after;  // bytes written by Save
};

// Failures name the case, not its bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

// For rows where loading and saving alone must give the expected bytes, such as those on line
// ends.
void NoEdit(CIniFile& /*store*/) {}

// These strings are built at start-up in the order they are defined, and kEditCases copies them,
// so they must stay above the table. This one is 1 + 299 = 300 characters.
const std::string kLong300 = ";" + std::string(299, 'c');
const std::string kLine254 = "; " + std::string(252, 'x');
// The second line is 2 + 400 + 2 + 300 = 704 characters. Writing K replaces the 400 characters of
// value and the blank before the semicolon, but keeps the whole comment.
const std::string kLongValue = "[S]\r\nK=" + std::string(400, 'v') + " ;" + std::string(300, 'n');

// The rows pin where an edit lands: a key that is found changes in place, a new key goes directly
// under its section header, and a new section goes after the last line. A rewritten value drops
// the blanks before a comment, so "5   ; last run" becomes "6; last run".
const EditCase kEditCases[] = {
    {"MissingFileWriteBool", kMissing, [](CIniFile& s) { s.WriteBool("S", "A", false); },
     "[S]\r\nA=0\r\n"},
    {"NewKeysNewestFirst", kMissing,
     [](CIniFile& s) {
         // Each new key is put directly under the header, above the one written before it: A, then
         // B over A, then C over B.
         s.WriteString("S", "A", "1");
         s.WriteString("S", "B", "2");
         s.WriteString("S", "C", "3");
     },
     "[S]\r\nC=3\r\nB=2\r\nA=1\r\n"},
    {"NewKeyUnderHeaderBeforeOldKeys", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n",
     [](CIniFile& s) { s.WriteString("T", "N", "x"); }, "[S]\r\nA=1\r\n[T]\r\nN=x\r\nB=2\r\n"},
    {"NewSectionAtEnd", "; top\r\n[S]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteInteger("T", "K", -42); }, "; top\r\n[S]\r\nA=1\r\n[T]\r\nK=-42\r\n"},
    {"CaseIgnoredSpellingAndCommentKept", "[Sec]\r\nRun_Number=5   ; last run\r\n",
     [](CIniFile& s) { s.WriteInteger("SEC", "run_NUMBER", 6); },
     "[Sec]\r\nRun_Number=6; last run\r\n"},
    // Blanks around the name and "=" are kept as typed and make no second key.
    {"BlanksAroundNameAndEquals", "[S]\r\n\tA = 1 ;c\r\nB\t=\t2\r\n",
     [](CIniFile& s) {
         // Only the text from the value up to the semicolon is replaced: "A = 1 ;c" keeps the
         // blank after the equals sign and loses the one before the comment. The lower-case b
         // finds B, whose spelling stays.
         s.WriteString("S", "A", "10");
         s.WriteString("S", "b", "20");
     },
     "[S]\r\n\tA = 10;c\r\nB\t=\t20\r\n"},
    // A byte order mark stays at the start of the file, new lines or not.
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\r\nA=1\r\n",
     [](CIniFile& s) {
         // The mark stands before [S] on the same line, yet the section must still be found;
         // otherwise a second [S] would be added at the end.
         s.WriteString("S", "A", "2");
         s.WriteString("T", "B", "3");
     },
     "\xEF\xBB\xBF[S]\r\nA=2\r\n[T]\r\nB=3\r\n"},
    {"ByteOrderMarkAlone", "\xEF\xBB\xBF", NoEdit, "\xEF\xBB\xBF"},
    {"ByteOrderMarkOnlyAtTheStart", "\r\n\xEF\xBB\xBF[S]\r\n", NoEdit, "\r\n\xEF\xBB\xBF[S]\r\n"},
    {"HeaderWithCommentNeverFound", "[S] ; note\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "[S] ; note\r\nA=1\r\n[S]\r\nA=2\r\n"},
    {"HeaderWithLeadingBlankNeverFound", " [S]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("s", "a", "2"); }, " [S]\r\nA=1\r\n[s]\r\na=2\r\n"},
    {"BracketsInValueEndTheSection", "[S]\r\nX=[1]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "[S]\r\nA=2\r\nX=[1]\r\nA=1\r\n"},
    {"BracketsInCommentDoNotMakeAHeader", "[S]\r\nX=1 ; [old]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "[S]\r\nX=1 ; [old]\r\nA=2\r\n"},
    {"EqualsInCommentDoesNotMakeAKey", "[S]\r\n; A=9\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "[S]\r\n; A=9\r\nA=2\r\n"},
    {"RewriteWithoutCommentBelowCommentedKey", "[S]\r\nA=1 ;c\r\nB=2\r\n",
     [](CIniFile& s) { s.WriteString("S", "B", "3"); }, "[S]\r\nA=1 ;c\r\nB=3\r\n"},
    {"OnlyFirstOfTwoSameSections", "[S]\r\nA=1\r\n[S]\r\nA=1\r\nB=1\r\n",
     [](CIniFile& s) {
         // A is found in the first [S] and changed in place. B exists only in the second [S],
         // which is not searched, so it is added under the first header.
         s.WriteString("S", "A", "2");
         s.WriteString("S", "B", "2");
     },
     "[S]\r\nB=2\r\nA=2\r\n[S]\r\nA=1\r\nB=1\r\n"},
    {"KeyOfNextSectionNotTaken", "[S]\r\n[T]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "[S]\r\nA=2\r\n[T]\r\nA=1\r\n"},
    {"ValueAfterFirstEquals", "[S]\r\nA=b=c ;d=e\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "x"); }, "[S]\r\nA=x;d=e\r\n"},
    {"BlankAndOtherLinesKeptInPlace", "\r\n;c\r\n[S]\r\n\r\njunk\r\nA=1\r\n\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, "\r\n;c\r\n[S]\r\n\r\njunk\r\nA=2\r\n\r\n"},
    {"NullArgumentsWriteNothing", "[S]\r\nA=1\r\n",
     [](CIniFile& s) {
         // One null argument per call: section, key, then value. A null value leaves A=1 as it is
         // and does not empty it.
         s.WriteString(nullptr, "A", "2");
         s.WriteString("S", nullptr, "2");
         s.WriteString("S", "A", nullptr);
     },
     "[S]\r\nA=1\r\n"},
    // Lines are kept whole: nothing is split, no empty line is added.
    {"CommentOf300Kept", kLong300 + "\r\n[S]\r\nA=1\r\n",
     [](CIniFile& s) { s.WriteString("S", "A", "2"); }, kLong300 + "\r\n[S]\r\nA=2\r\n"},
    {"LineOf254Kept", kLine254 + "\r\n", NoEdit, kLine254 + "\r\n"},
    {"LongValueAndCommentKept", kLongValue + "\r\n",
     [](CIniFile& s) { s.WriteString("S", "K", "1"); },
     "[S]\r\nK=1;" + std::string(300, 'n') + "\r\n"},
    // Line ends: CR LF, a lone LF and a lone CR end a line, saved files use CR LF throughout.
    {"LfOnlySavedAsCrLf", "[S]\nA=1\n;c\n", NoEdit, "[S]\r\nA=1\r\n;c\r\n"},
    {"MixedLineEnds", "[S]\r\nA=1\nB=2\r\n", [](CIniFile& s) { s.WriteString("S", "B", "3"); },
     "[S]\r\nA=1\r\nB=3\r\n"},
    {"NoLineEndAtEnd", "[S]\r\nA=1", [](CIniFile& s) { s.WriteString("S", "A", "2"); },
     "[S]\r\nA=2\r\n"},
    {"LoneCrEndsItsLine", "a\rb\n", NoEdit, "a\r\nb\r\n"},
    {"CrLinesOfAnOldEditor", "[S]\rk=1\r\rx\r", NoEdit, "[S]\r\nk=1\r\n\r\nx\r\n"},
    {"CrBeforeCrLf", "a\r\r\nb", NoEdit, "a\r\n\r\nb\r\n"},
    {"KeyOfACrFileWritten", "[S]\rRun_Number=4\r",
     [](CIniFile& s) { s.WriteInteger("S", "Run_Number", 5); }, "[S]\r\nRun_Number=5\r\n"},
    {"EmptyLinesOnly", "\n\r\n\n", NoEdit, "\r\n\r\n\r\n"},
    {"EmptyFile", "", NoEdit, ""},
    {"EmptyFileGetsSection", "", [](CIniFile& s) { s.WriteBool("S", "A", true); },
     "[S]\r\nA=1\r\n"},
};

class IniEdit : public ::testing::TestWithParam<EditCase> {
  protected:
    // Must be declared before dir, which is initialized from it. GoogleTest builds a new fixture
    // object for each case.
    test_files::TempDir temp{"ini"};
    std::filesystem::path dir = temp.Path();
};

TEST_P(IniEdit, SavesExactBytes) {
    const EditCase& c = GetParam();
    const std::string path = (dir / "Condition.ini").string();
    const bool exists = c.before != kMissing;
    if (exists) {
        WriteBytes(path, c.before);
    }
    CIniFile store;
    // Open gives 0 for a missing file, but the store stays usable: the edit and Save that follow
    // create the file.
    EXPECT_EQ(store.Open(path.c_str()), exists ? 1 : 0);
    c.edit(store);
    ASSERT_TRUE(store.Save(path.c_str())) << store.LastError();
    EXPECT_EQ(ReadBytes(path), c.after);
    // Nothing is left beside the file.
    int entries = 0;
    // Counted before Copy.ini is written, which would make it two. The count also relies on the
    // directory starting out empty.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // What was saved reads back as the same lines.
    CIniFile again;
    // Expects 1 even for the kMissing rows, since the first Save has created the file by now.
    ASSERT_EQ(again.Open(path.c_str()), 1);
    // A separate name, so that the bytes compared can only come from the second Save.
    const std::string copy = (dir / "Copy.ini").string();
    ASSERT_TRUE(again.Save(copy.c_str())) << again.LastError();
    // Saving is stable: "a\rb\n" becomes two CR LF lines the first time and gains no further line
    // ends the second time.
    EXPECT_EQ(ReadBytes(copy), c.after);
}

// The row's name becomes the last part of the test name, as in
// IniFixtures/IniEdit.SavesExactBytes/EmptyFile, so names must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(IniFixtures, IniEdit, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
