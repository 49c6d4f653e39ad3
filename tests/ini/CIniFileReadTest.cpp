// Reading values: how sections and keys are found and how values convert to integers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ini/CIniFile.h"
#include "support/TestFiles.h"

namespace {

// Checks how CIniFile finds sections and keys and turns values into integers, mostly on this one
// text, which gathers the odd cases. The fixture writes it to a temporary folder and opens it
// before each test; the tests then look values up, write in memory, or put other bytes on disk and
// open again. Some expectations are line numbers counted from 1, so a line added near the top
// shifts the 24, 26 and 28 they name.
const char kFile[] =
    "; condition file\r\n"
    "[Current_Measurements_Parameters]\r\n"
    "Run_Number=12 ; last run\r\n"
    "run_lower=7\n"
    "Empty=\r\n"
    "Digits=42abc\r\n"
    "Spaced=  -17\r\n"
    "Plus=+5\r\n"
    "Letters=abc\r\n"
    "SignBlank=- 5\r\n"
    "Max=2147483647\r\n"
    "Min=-2147483648\r\n"
    "Over=99999999999999999999\r\n"
    "Under=-2147483649\r\n"
    "Blank =3\r\n"
    "Equals=b=c\r\n"
    "Tab=\t9\r\n"
    " \tAround \t=\t 41 \t; typed by hand\r\n"
    "Inner= a b \r\n"
    "Inner Key=5\r\n"
    "OnlyBlanks=  \t\r\n"
    "[Other]\r\n"
    "Only_Other=5\r\n"
    "Header=[x]\r\n"
    "Hidden=6\r\n"
    "[Twice]\r\n"
    "K=first\r\n"
    "[Twice]\r\n"
    "K=second\r\n"
    "L=second\r\n"
    "[Commented] ;c\r\n"
    "M=1\r\n";

// One lookup, asked both as text and as an integer. Section and key must not be null, since the
// loop builds its trace text from them; null arguments have a test of their own.
struct ReadCase {
    const char* section;
    const char* key;
    const char* text;  // expected ReadString result; null: the default pointer
    // The 99 comes back only where the key is not found: Empty is found, so it gives 0.
    int number;        // expected ReadInteger result with default 99
};

const char* const kCmp = "Current_Measurements_Parameters";

// Header=[x] reads as a section header and so ends [Other]: Only_Other before it is found, Hidden
// after it is not. The second [Twice] ends the first in the same way, which leaves K=first and no
// L.
const ReadCase kReadCases[] = {
    {kCmp, "Run_Number", "12", 12},
    {"current_measurements_parameters", "RUN_NUMBER", "12", 12},
    {kCmp, "Run_Lower", "7", 7},
    {kCmp, "Empty", "", 0},
    {kCmp, "Digits", "42abc", 42},
    {kCmp, "Spaced", "-17", -17},
    {kCmp, "Plus", "+5", 5},
    {kCmp, "Letters", "abc", 0},
    {kCmp, "SignBlank", "- 5", 0},
    {kCmp, "Max", "2147483647", INT_MAX},
    {kCmp, "Min", "-2147483648", INT_MIN},
    {kCmp, "Over", "99999999999999999999", INT_MAX},
    {kCmp, "Under", "-2147483649", INT_MIN},
    // Blanks around a name, around "=" and at the ends of a value belong to neither.
    {kCmp, "Blank", "3", 3},
    {kCmp, " Blank\t", "3", 3},
    {kCmp, "Around", "41", 41},
    {kCmp, "Inner", "a b", 0},
    {kCmp, "Inner Key", "5", 5},
    {kCmp, "InnerKey", nullptr, 99},
    {kCmp, "OnlyBlanks", "", 0},
    {kCmp, "Equals", "b=c", 0},
    {kCmp, "Tab", "9", 9},
    {kCmp, "Only_Other", nullptr, 99},
    {kCmp, "Missing", nullptr, 99},
    {"Other", "Only_Other", "5", 5},
    {"Other", "Header", nullptr, 99},
    {"Other", "Hidden", nullptr, 99},
    {"Twice", "K", "first", 0},
    {"Twice", "L", nullptr, 99},
    {"Commented", "M", nullptr, 99},
    {"NoSuchSection", "K", nullptr, 99},
    {"", "K", nullptr, 99},
};

// Members are built in the order they stand: dir takes its path from temp, so temp must stay ahead
// of it.
class IniRead : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (dir / "Condition.ini").string();
        test_files::WriteBytes(path, kFile);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // store that did not open.
        ASSERT_EQ(store.Open(path.c_str()), 1);
    }
    test_files::TempDir temp{"ini"};
    std::filesystem::path dir = temp.Path();
    std::string path;
    CIniFile store;
};

TEST_F(IniRead, FindsValuesByTheRules) {
    const char* const fallback = "default";
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        const char* text = store.ReadString(c.section, c.key, fallback);
        if (c.text == nullptr) {
            EXPECT_EQ(text, fallback);  // the default pointer itself
        } else {
            // Compares addresses, not text: a key that is found must not give the fallback
            // pointer, even when its value is empty, as for OnlyBlanks.
            ASSERT_NE(text, fallback);
            EXPECT_STREQ(text, c.text);
        }
        EXPECT_EQ(store.ReadInteger(c.section, c.key, 99), c.number);
    }
}

TEST_F(IniRead, NullArgumentsGiveTheDefault) {
    const char* const fallback = "d";
    EXPECT_EQ(store.ReadString(nullptr, "Run_Number", fallback), fallback);
    EXPECT_EQ(store.ReadString(kCmp, nullptr, fallback), fallback);
    // Run_Number is there with the value 12, yet a null default gives null back, so null from this
    // call does not mean that the key is missing.
    EXPECT_EQ(store.ReadString(kCmp, "Run_Number", nullptr), nullptr);
    EXPECT_EQ(store.ReadInteger(nullptr, "Run_Number", -3), -3);
    EXPECT_EQ(store.ReadInteger(kCmp, nullptr, INT_MIN), INT_MIN);
}

TEST_F(IniRead, WrittenValuesReadBack) {
    store.WriteInteger(kCmp, "Run_Number", INT_MIN);
    // The file has no section New: the write has to create it, and the read below finds it as NEW
    // / flag, whatever the case.
    store.WriteBool("New", "Flag", true);
    store.WriteString(kCmp, "Added", "text ; not a comment");
    EXPECT_EQ(store.ReadInteger(kCmp, "Run_Number", 0), INT_MIN);
    EXPECT_STREQ(store.ReadString(kCmp, "Run_Number", "d"), "-2147483648");
    EXPECT_STREQ(store.ReadString("NEW", "flag", "d"), "1");
    // From ";" on the text counts as a comment when it is read, and the blank before it goes too,
    // so a written value with a semicolon does not come back whole.
    EXPECT_STREQ(store.ReadString(kCmp, "Added", "d"), "text");
}

TEST_F(IniRead, LongValueReadWhole) {
    const std::string value(1000, '7');
    store.WriteString("Long", "V", value.c_str());
    EXPECT_EQ(store.ReadString("Long", "V", "d"), value);
    EXPECT_EQ(store.ReadInteger("Long", "V", 0), INT_MAX);
}

TEST_F(IniRead, OpenReplacesAndCloseEmpties) {
    const std::string other = (dir / "Other.ini").string();
    test_files::WriteBytes(other, "[A]\nB=1\n");
    ASSERT_EQ(store.Open(other.c_str()), 1);
    EXPECT_EQ(store.ReadInteger(kCmp, "Run_Number", -1), -1);
    EXPECT_EQ(store.ReadInteger("A", "B", -1), 1);

    // A failed open leaves the store empty.
    EXPECT_EQ(store.Open((dir / "none.ini").string().c_str()), 0);
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(store.FirstLine(), nullptr);
    // B was 1 before the failed open, so the default here shows that the old lines are gone.
    EXPECT_EQ(store.ReadInteger("A", "B", -1), -1);
    EXPECT_EQ(store.Open(nullptr), 0);

    // Opened again because the failed opens left nothing for Close to empty.
    ASSERT_EQ(store.Open(other.c_str()), 1);
    store.Close();
    EXPECT_EQ(store.FirstLine(), nullptr);
    EXPECT_EQ(store.ReadInteger("A", "B", -1), -1);
}

TEST_F(IniRead, ByteOrderMarkIsNoPartOfTheFirstLine) {
    // As a Windows editor saves the condition file in UTF-8.
    test_files::WriteBytes(path,
                           "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\nRun_Number=41\r\n");
    ASSERT_EQ(store.Open(path.c_str()), 1);
    ASSERT_NE(store.FirstLine(), nullptr);
    EXPECT_EQ(store.FirstLine()->text, "[Current_Measurements_Parameters]");
    EXPECT_EQ(store.ReadInteger(kCmp, "Run_Number", 0), 41);
    // Only at the very start of the file is it a mark.
    test_files::WriteBytes(
        path, "\r\n\xEF\xBB\xBF[Current_Measurements_Parameters]\r\nRun_Number=41\r\n");
    ASSERT_EQ(store.Open(path.c_str()), 1);
    // The mark now begins the second line and is kept as part of it, so the section is not found
    // by its name and the default 0 comes back.
    EXPECT_EQ(store.ReadInteger(kCmp, "Run_Number", 0), 0);
}

// The brackets count in either order, but only outside a comment: "]x[ ;" and "B=[y]" are headers,
// while "A=1 ; [x]" stays a key.
TEST_F(IniRead, LinesAreClassified) {
    // A lone "]" or "[" makes no header: both brackets do.
    test_files::WriteBytes(path,
                           "[S]\r\nA=1 ; [x]\r\nRun_Number=41 ]\r\nD=[2\r\nB=[y]\r\n;C=1\r\n"
                           "plain\r\n]x[ ;\r\n");
    ASSERT_EQ(store.Open(path.c_str()), 1);
    const std::uint8_t expected[] = {kIniSection, kIniKey,   kIniKey,   kIniKey,
                                     kIniSection, kIniOther, kIniOther, kIniSection};
    const IniLine* line = store.FirstLine();
    const IniLine* previous = nullptr;
    for (std::uint8_t kind : expected) {
        // Stops before a null line is read if the list is too short; the null check after the loop
        // catches one too long, such as an empty line made from the last line end.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->kind, kind) << line->text;
        EXPECT_EQ(line->previous, previous);
        previous = line;
        line = line->next;
    }
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(store.ReadInteger("S", "Run_Number", 0), 41);
    EXPECT_STREQ(store.ReadString("S", "D", ""), "[2");
}

// What the reading rules make of a line is seldom what was meant when a key's value holds a
// bracketed note (the line reads as a header), or when a section is written twice (only the
// first is read): both are found by their line numbers.
TEST_F(IniRead, HeadersWithAnEqualsSignAndRepeatedSectionsAreFound) {
    const auto headers = store.HeadersWithEquals();
    ASSERT_EQ(headers.size(), 1U);
    EXPECT_EQ(headers[0].number, 24);
    EXPECT_EQ(headers[0].text, "Header=[x]");
    EXPECT_EQ(store.SectionLines("Twice"), (std::vector<int>{26, 28}));
    EXPECT_EQ(store.SectionLines("TWICE"), (std::vector<int>{26, 28}));
    EXPECT_EQ(store.SectionLines(kCmp), (std::vector<int>{2}));
    EXPECT_TRUE(store.SectionLines("NoSuchSection").empty());
    // "[x]=1" is a header as it stands ("[" first); a bracket after ";" makes none.
    test_files::WriteBytes(path, "[x]=1\r\nChip_1_Number=101 [batch 7]\rA=1 ;[n]\r\n");
    ASSERT_EQ(store.Open(path.c_str()), 1);
    const auto cr = store.HeadersWithEquals();
    ASSERT_EQ(cr.size(), 1U);
    EXPECT_EQ(cr[0].number, 2);
    EXPECT_EQ(cr[0].text, "Chip_1_Number=101 [batch 7]");
}

}  // namespace
