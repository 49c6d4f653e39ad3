// Saving: the condition file of a run, and saves that fail without harming the old file or
// the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ini/CIniFile.h"
#include "support/Permissions.h"
#include "support/TestFiles.h"

namespace {

using test_files::ReadBytes;
using test_files::WriteBytes;

// Runs the open, read, write and save cycle of a measurement and compares the file byte for byte,
// then makes saves fail in several ways. A failed save must return false, leave the target as it
// was and leave no extra file beside it. The fixture supports the failure tests: Fill loads a
// store with an edit that is not on disk yet, and ExpectIntact later saves that store elsewhere to
// show that no line was lost. ExpectIntact creates a file of its own for a moment, so the folder
// listings are compared before it is called.
const char* const kSection = "Current_Measurements_Parameters";

// The condition-file traffic of one run: open, the bookkeeping reads, then the write-back.
bool OneRun(const std::string& path, int& runNumber) {
    CIniFile store;
    // Only a file that could not be opened gets Calculation_Done=0; in an existing file that key
    // is left as it stands.
    if (store.Open(path.c_str()) == 0) {
        store.WriteBool(kSection, "Calculation_Done", false);
    }
    store.ReadInteger(kSection, "Condition_Number", 0);
    store.ReadInteger(kSection, "Slot_2", 2);
    store.ReadInteger(kSection, "Slot_1", 1);
    store.ReadInteger(kSection, "Chip_2_Number", 0);
    store.ReadInteger(kSection, "Chip_1_Number", 0);
    // With no number stored the default 0 makes the first run 1; a stored 7 makes this run 8.
    runNumber = store.ReadInteger(kSection, "Run_Number", 0) + 1;
    store.ReadString(kSection, "Raw_Del_Dirrectory", "");
    // The order of the writes shows in the file: a new key goes directly under the section header,
    // above those added earlier, so Test_Done, written last, comes first.
    store.WriteInteger(kSection, "Run_Number", runNumber);
    store.WriteBool(kSection, "Measurement_Done", true);
    store.WriteBool(kSection, "Test_Done", false);
    // Has to come before Close, which empties the store.
    const bool saved = store.Save(path.c_str());
    store.Close();
    return saved;
}

// The order of directory_iterator is unspecified and the names are not sorted, so the result suits
// comparison with a single name, as the tests here do.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Gives the tests a temporary folder and the two helpers around a failed save.
class IniSave : public ::testing::Test {
  protected:
    test_files::TempDir temp{"ini"};

    // A store holding an edited file, to check that a failed save leaves it whole.
    void Fill(CIniFile& store) {
        const std::string source = (dir / "source.ini").string();
        WriteBytes(source, "; kept\n[S]\nA=1\n");
        ASSERT_EQ(store.Open(source.c_str()), 1);
        // The store keeps its lines in memory, so the source can go; left there, it would appear
        // in the folder listings of the tests.
        std::filesystem::remove(source);
        // Memory now says 2 where the file said 1, so lines read afresh from disk could not pass
        // for the edited ones.
        store.WriteString("S", "A", "2");
    }
    // The store's lines must still be all there: saved elsewhere they give these bytes.
    void ExpectIntact(CIniFile& store) {
        EXPECT_STREQ(store.ReadString("S", "A", "gone"), "2");
        const std::string copy = (dir / "intact.ini").string();
        ASSERT_TRUE(store.Save(copy.c_str())) << store.LastError();
        // The source had bare LF line ends; a save writes CR LF throughout.
        EXPECT_EQ(ReadBytes(copy), "; kept\r\n[S]\r\nA=2\r\n");
        std::filesystem::remove(copy);
    }

    std::filesystem::path dir = temp.Path();
};

TEST_F(IniSave, FirstRunCreatesTheConditionFileAndTheSecondCountsOn) {
    const std::string path = (dir / "Condition.ini").string();
    int run = 0;
    ASSERT_TRUE(OneRun(path, run));
    EXPECT_EQ(run, 1);
    EXPECT_EQ(ReadBytes(path),
              "[Current_Measurements_Parameters]\r\n"
              "Test_Done=0\r\n"
              "Measurement_Done=1\r\n"
              "Run_Number=1\r\n"
              "Calculation_Done=0\r\n");
    ASSERT_TRUE(OneRun(path, run));
    EXPECT_EQ(run, 2);
    // Keys that exist are changed in place, so the order stays the same and only the run number
    // moves from 1 to 2.
    EXPECT_EQ(ReadBytes(path),
              "[Current_Measurements_Parameters]\r\n"
              "Test_Done=0\r\n"
              "Measurement_Done=1\r\n"
              "Run_Number=2\r\n"
              "Calculation_Done=0\r\n");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Condition.ini"});
}

TEST_F(IniSave, RunKeepsAnEditedFileInPlace) {
    const std::string path = (dir / "Condition.ini").string();
    WriteBytes(path,
               "; stand B\n"
               "[CURRENT_MEASUREMENTS_PARAMETERS]\n"
               "Condition_Number=3\n"
               "run_number=7 ; counted by every run\n"
               "Raw_Del_Dirrectory=D:\\data\n");
    int run = 0;
    ASSERT_TRUE(OneRun(path, run));
    EXPECT_EQ(run, 8);
    // The header and run_number keep the spelling of the file, although the run writes them in
    // another case. Replacing 7 by 8 also takes the blank before the semicolon but keeps the
    // comment. There is no Calculation_Done line, because the open succeeded.
    EXPECT_EQ(ReadBytes(path),
              "; stand B\r\n"
              "[CURRENT_MEASUREMENTS_PARAMETERS]\r\n"
              "Test_Done=0\r\n"
              "Measurement_Done=1\r\n"
              "Condition_Number=3\r\n"
              "run_number=8; counted by every run\r\n"
              "Raw_Del_Dirrectory=D:\\data\r\n");
}

TEST_F(IniSave, FailedSaveLeavesOldFileAndStore) {
    // A name of 252 bytes fits, the temporary name beside it (4 more) does not fit the 255
    // of the file system: the new contents cannot be written, and the old file must stay.
    const std::string old = "[S]\r\nA=old\r\n";
    const std::filesystem::path path = dir / std::string(252, 'c');
    WriteBytes(path, old);
    // Reading the bytes back shows whether the long name was accepted at all; without this a
    // refused name would look like a failed save.
    if (ReadBytes(path) != old) {
        GTEST_SKIP() << "this file system takes no name of 252 characters here";
    }
    CIniFile store;
    Fill(store);
    EXPECT_FALSE(store.Save(path.string().c_str()));
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{path.filename().string()});
    ExpectIntact(store);
}

TEST_F(IniSave, FailedReplaceRemovesTheTemporaryFile) {
    // The temporary file is written, but a directory stands where the file should go.
    const std::filesystem::path path = dir / "Condition.ini";
    std::filesystem::create_directory(path);
    // Gives the directory contents, so that the check below can show that the failed save did not
    // touch them.
    WriteBytes(path / "inside", "x");
    CIniFile store;
    Fill(store);
    EXPECT_FALSE(store.Save(path.string().c_str()));
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Condition.ini"});
    EXPECT_EQ(ReadBytes(path / "inside"), "x");
    ExpectIntact(store);
}

TEST_F(IniSave, MissingDirectoryFails) {
    const std::filesystem::path path = dir / "no such dir" / "Condition.ini";
    CIniFile store;
    Fill(store);
    EXPECT_FALSE(store.Save(path.string().c_str()));
    EXPECT_FALSE(store.LastError().empty());
    // Save does not create missing folders on the way to its target.
    EXPECT_FALSE(std::filesystem::exists(dir / "no such dir"));
    EXPECT_FALSE(store.Save(""));
    EXPECT_FALSE(store.Save(nullptr));
    ExpectIntact(store);
}

#if !defined(_WIN32)
TEST_F(IniSave, ReadOnlyFileAndDirectoryStayUntouched) {
    // The test relies on mode bits to refuse the writes, and on POSIX systems they do not hold
    // back root.
    PELORIN_SKIP_UNLESS_PERMISSIONS_HOLD();
    const std::string old = "[S]\r\nA=old\r\n";
    const std::filesystem::path file = dir / "ReadOnly.ini";
    WriteBytes(file, old);
    // On POSIX, renaming over a file needs write permission on its folder, not on the file, and
    // this folder is writable. The refusal must therefore come from the file's own mode being
    // respected.
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    CIniFile store;
    Fill(store);
    EXPECT_FALSE(store.Save(file.string().c_str()));
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"ReadOnly.ini"});

    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directory(locked);
    WriteBytes(locked / "Condition.ini", old);
    // Now the folder is what refuses: without its write bit no name can be added or replaced in
    // it. Read and execute stay, so the old file can still be read back below.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(store.Save((locked / "Condition.ini").string().c_str()));
    EXPECT_EQ(ReadBytes(locked / "Condition.ini"), old);
    // Entries of a folder without write permission cannot be deleted, so the rights are given back
    // here. The checks above do not stop the test when they fail, so this line is still reached.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(Entries(locked), std::vector<std::string>{"Condition.ini"});
    ExpectIntact(store);
}
#endif

}  // namespace
