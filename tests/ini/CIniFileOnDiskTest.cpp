// What the condition file is on disk: only a plain file of a sane size is read; a save keeps
// its mode, group and symbolic links, never writes through a name that exists, and the merged
// save keeps what another program changed while a run was measuring.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ini/CIniFile.h"
#include "platform/SmallFile.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_files::Names;
using test_files::ReadBytes;
using test_files::WriteBytes;

const char* const kSection = "Current_Measurements_Parameters";

class IniOnDisk : public ::testing::Test {
  protected:
    test_files::TempDir temp{"ini-disk"};
    fs::path dir = temp.Path();
    std::string path = (dir / "Condition.ini").string();
};

// Opens the file on another thread and gives up after a few seconds, so that a store that
// would wait forever fails the test instead of hanging it.
int OpenWithin(CIniFile& store, const std::string& path, bool& returned) {
    auto opening =
        std::async(std::launch::async, [&store, &path] { return store.Open(path.c_str()); });
    returned = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    return returned ? opening.get() : -1;
}

TEST_F(IniOnDisk, OnlyAPlainFileOfAtMostOneMebibyteIsRead) {
    // Exactly the limit is read; one byte more is refused unread.
    WriteBytes(path, std::string(CIniFile::kLargestFile, '\n'));
    CIniFile store;
    ASSERT_EQ(store.Open(path.c_str()), 1) << store.LastError();
    store.Close();
    WriteBytes(path, std::string(CIniFile::kLargestFile + 1, '\n'));
    EXPECT_EQ(store.Open(path.c_str()), 0);
    EXPECT_FALSE(store.FileMissing());
    EXPECT_EQ(store.LastError(), "it holds 1048577 bytes; at most 1048576 are read");
    EXPECT_EQ(store.FirstLine(), nullptr);

    EXPECT_EQ(store.Open(dir.string().c_str()), 0);
    EXPECT_FALSE(store.FileMissing());
    EXPECT_EQ(store.LastError(), "it is a directory, not a file");

    EXPECT_EQ(store.Open((dir / "none.ini").string().c_str()), 0);
    EXPECT_TRUE(store.FileMissing());
    EXPECT_FALSE(store.LastError().empty());

#if defined(_WIN32)
    const char* const device = "NUL";
#else
    const char* const device = "/dev/zero";
#endif
    bool returned = false;
    EXPECT_EQ(OpenWithin(store, device, returned), 0);
    ASSERT_TRUE(returned) << "reading a device did not end";
    EXPECT_FALSE(store.FileMissing());
    EXPECT_EQ(store.LastError(), "it is a device, not a file");
}

// Whatever a save writes, Open reads again: a save that would go past the limit is refused
// and leaves the file as it was.
TEST_F(IniOnDisk, ASaveNeverWritesAFileTooLargeToReadAgain) {
    const std::string key = "[" + std::string(kSection) + "]\r\nRun_Number=9\r\n";
    struct Case {
        const char* what;
        std::string bytes;  // the file before the save
        bool saved;
    };
    const Case cases[] = {
        // LF line ends come back as CR LF: one byte more per line.
        {"LF lines at the limit", std::string(CIniFile::kLargestFile, '\n'), false},
        // 9 becomes 10.
        {"CR LF at the limit, a digit more",
         key + std::string(CIniFile::kLargestFile - key.size() - 2, ';') + "\r\n", false},
        {"CR LF a byte under the limit, a digit more",
         key + std::string(CIniFile::kLargestFile - key.size() - 3, ';') + "\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        CIniFile store;
        ASSERT_EQ(store.Open(path.c_str()), 1) << store.LastError();
        store.WriteInteger(kSection, "Run_Number", 10);
        EXPECT_EQ(store.SaveMerged(path.c_str()), c.saved);
        if (c.saved) {
            EXPECT_EQ(fs::file_size(path), CIniFile::kLargestFile);
            CIniFile again;
            EXPECT_EQ(again.Open(path.c_str()), 1) << again.LastError();
            EXPECT_EQ(again.ReadInteger(kSection, "Run_Number", 0), 10);
        } else {
            EXPECT_EQ(ReadBytes(path), c.bytes);
            EXPECT_NE(store.LastError().find("; at most 1048576 are read"), std::string::npos)
                << store.LastError();
            EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini"});
        }
    }
}

#if !defined(_WIN32)
TEST_F(IniOnDisk, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = (dir / "fifo.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CIniFile store;
    bool returned = false;
    const int opened = OpenWithin(store, fifo, returned);
    if (!returned) {
        // Let the waiting open go, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
    }
    ASSERT_TRUE(returned) << "the open waited for a writer";
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(store.LastError(), "it is a FIFO, not a file");
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST_F(IniOnDisk, SaveKeepsTheModeOwnerAndGroup) {
    WriteBytes(path, "[S]\r\nA=1\r\n");
    // A file two operators share through their group, which the umask would never give.
    // Root saves a file of another user (who must be able to write it again afterwards),
    // and the bits must let root without its override of them write it.
    const bool root = ::geteuid() == 0;
    const mode_t mode = root ? 0666 : 0660;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const mode_t oldMask = ::umask(022);
    // A group of this user other than its own: root may give any, others a group they
    // belong to.
    gid_t group = static_cast<gid_t>(-1);
    if (root) {
        group = 1;
        ASSERT_EQ(::chown(path.c_str(), 1, group), 0);
    } else {
        std::vector<gid_t> groups(64);
        const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
        for (int i = 0; i < count; ++i) {
            if (groups[i] != ::getegid() && ::chown(path.c_str(), -1, groups[i]) == 0) {
                group = groups[i];
                break;
            }
        }
    }
    CIniFile store;
    ASSERT_EQ(store.Open(path.c_str()), 1);
    store.WriteString("S", "A", "2");
    ASSERT_TRUE(store.Save(path.c_str())) << store.LastError();
    ::umask(oldMask);
    EXPECT_EQ(ReadBytes(path), "[S]\r\nA=2\r\n");
    EXPECT_EQ(ModeOf(path), mode);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    if (group != static_cast<gid_t>(-1)) {
        EXPECT_EQ(status.st_gid, group);
    }
    if (root) {
        EXPECT_EQ(status.st_uid, 1U);
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini"});
}

TEST_F(IniOnDisk, ASymbolicLinkStaysALinkAndItsTargetIsSaved) {
    // Condition.ini -> stand/link.ini -> real.ini, both links relative to their folders;
    // and a link that leads nowhere yet, which the save creates at its end.
    fs::create_directory(dir / "stand");
    WriteBytes(dir / "stand" / "real.ini", "[S]\r\nA=1\r\n");
    fs::create_symlink("real.ini", dir / "stand" / "link.ini");
    fs::create_symlink("stand/link.ini", path);
    fs::create_symlink("stand/new.ini", dir / "New.ini");
    struct Case {
        fs::path name;
        fs::path target;
        int opened;
    };
    const Case cases[] = {{path, dir / "stand" / "real.ini", 1},
                          {dir / "New.ini", dir / "stand" / "new.ini", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.string());
        CIniFile store;
        EXPECT_EQ(store.Open(c.name.string().c_str()), c.opened);
        EXPECT_EQ(store.FileMissing(), c.opened == 0);
        store.WriteString("S", "A", "2");
        ASSERT_TRUE(store.Save(c.name.string().c_str())) << store.LastError();
        EXPECT_TRUE(fs::is_symlink(c.name));
        EXPECT_EQ(ReadBytes(c.target), "[S]\r\nA=2\r\n");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "stand" / "link.ini"));
    EXPECT_EQ(Names(dir / "stand"), (std::vector<std::string>{"link.ini", "new.ini", "real.ini"}));
}
#endif

TEST_F(IniOnDisk, TheTemporaryFileIsNeverWrittenThroughANameInUse) {
    const std::string temporary = platform::TemporaryNameFor(path);
    WriteBytes(path, "[S]\r\nA=1\r\n");
    struct Case {
        const char* what;
        bool link;
    };
    std::vector<Case> cases = {{"someone's file", false}};
#if !defined(_WIN32)
    // A link at the temporary name that leads to a file that does not exist yet.
    cases.push_back({"a dangling link", true});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(temporary);
        if (c.link) {
            fs::create_symlink(dir / "elsewhere.ini", temporary);
        } else {
            WriteBytes(temporary, "someone else's");
        }
        CIniFile store;
        ASSERT_EQ(store.Open(path.c_str()), 1);
        store.WriteString("S", "A", c.link ? "3" : "2");
        ASSERT_TRUE(store.Save(path.c_str())) << store.LastError();
        EXPECT_EQ(ReadBytes(path), c.link ? "[S]\r\nA=3\r\n" : "[S]\r\nA=2\r\n");
        EXPECT_FALSE(fs::exists(dir / "elsewhere.ini"));
        EXPECT_EQ(fs::is_symlink(temporary), c.link);
        if (!c.link) {
            EXPECT_EQ(ReadBytes(temporary), "someone else's");
        }
        EXPECT_EQ(Names(dir).size(), 2U);
    }
}

TEST_F(IniOnDisk, MergedSaveKeepsWhatChangedMeanwhile) {
    WriteBytes(path,
               "[Current_Measurements_Parameters]\r\n"
               "Chip_1_Number=101\r\n"
               "Run_Number=41\r\n"
               "Calculation_Done=1\r\n");
    CIniFile store;
    ASSERT_EQ(store.Open(path.c_str()), 1);
    const int run = store.ReadInteger(kSection, "Run_Number", 0) + 1;
    store.WriteInteger(kSection, "Run_Number", run);
    store.WriteBool(kSection, "Measurement_Done", false);
    ASSERT_TRUE(store.SaveMerged(path.c_str())) << store.LastError();

    // While the scan runs, the operator enters the next chip in an editor that saves with
    // a byte order mark, and adds a comment.
    WriteBytes(path,
               "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\n"
               "Measurement_Done=0\r\n"
               "Chip_1_Number = 102 ; next chip\r\n"
               "Run_Number=42\r\n"
               "Calculation_Done=1\r\n"
               "; edited during run 42\r\n");
    store.WriteBool(kSection, "Measurement_Done", true);
    store.WriteBool(kSection, "Test_Done", false);
    ASSERT_TRUE(store.SaveMerged(path.c_str())) << store.LastError();
    const std::string merged =
        "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\n"
        "Test_Done=0\r\n"
        "Measurement_Done=1\r\n"
        "Chip_1_Number = 102 ; next chip\r\n"
        "Run_Number=42\r\n"
        "Calculation_Done=1\r\n"
        "; edited during run 42\r\n";
    EXPECT_EQ(ReadBytes(path), merged);
    // The store holds what was saved.
    EXPECT_EQ(store.ReadInteger(kSection, "Chip_1_Number", 0), 102);
    const std::string copy = (dir / "copy.ini").string();
    ASSERT_TRUE(store.Save(copy.c_str()));
    EXPECT_EQ(ReadBytes(copy), merged);
    fs::remove(copy);

    // Gone meanwhile: the store's own lines are saved, so nothing of the numbering is lost.
    fs::remove(path);
    store.WriteInteger(kSection, "Run_Number", 43);
    ASSERT_TRUE(store.SaveMerged(path.c_str())) << store.LastError();
    EXPECT_EQ(ReadBytes(path),
              "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\n"
              "Test_Done=0\r\n"
              "Measurement_Done=1\r\n"
              "Chip_1_Number = 102 ; next chip\r\n"
              "Run_Number=43\r\n"
              "Calculation_Done=1\r\n"
              "; edited during run 42\r\n");

    // Something that is no file any more is not saved over.
    fs::remove(path);
    fs::create_directory(path);
    store.WriteInteger(kSection, "Run_Number", 44);
    EXPECT_FALSE(store.SaveMerged(path.c_str()));
    EXPECT_EQ(store.LastError(), "it is a directory, not a file");
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(store.ReadInteger(kSection, "Run_Number", 0), 44);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini"});
}

TEST_F(IniOnDisk, MergedSaveOfANewFile) {
    CIniFile store;
    EXPECT_EQ(store.Open(path.c_str()), 0);
    ASSERT_TRUE(store.FileMissing());
    store.WriteBool(kSection, "Calculation_Done", false);
    store.WriteInteger(kSection, "Run_Number", 1);
    ASSERT_TRUE(store.SaveMerged(path.c_str())) << store.LastError();
    EXPECT_EQ(ReadBytes(path),
              "[Current_Measurements_Parameters]\r\nRun_Number=1\r\n"
              "Calculation_Done=0\r\n");
    // Once saved, only later writes are made again: an edit of an earlier key stays.
    WriteBytes(path, "[Current_Measurements_Parameters]\r\nRun_Number=1\r\nCalculation_Done=1\r\n");
    store.WriteBool(kSection, "Measurement_Done", true);
    ASSERT_TRUE(store.SaveMerged(path.c_str())) << store.LastError();
    EXPECT_EQ(ReadBytes(path),
              "[Current_Measurements_Parameters]\r\nMeasurement_Done=1\r\n"
              "Run_Number=1\r\nCalculation_Done=1\r\n");
}

}  // namespace
