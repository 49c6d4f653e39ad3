// A result file whose disk fills up while it grows: it holds whole rows only, the rows that
// did not get in are tried again, and a disk that gets space back loses nothing. The full
// disk is this process's file size limit, which fails a write past it as a full disk does.
#include <gtest/gtest.h>

#include <string>

#include "run_control/ResultFile.h"
#include "storage/Storage.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <csignal>

#include <sys/resource.h>
#endif

namespace {

using test_files::Names;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

using Rows = storage_block::Storage<int, int>;

#if !defined(_WIN32)

// Writes past limit bytes fail (EFBIG) until the object goes or Lift is called.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &before);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        Lift();
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void Lift() { setrlimit(RLIMIT_FSIZE, &before); }

  private:
    rlimit before{};
    void (*previousHandler)(int) = nullptr;
};

void AddRows(Rows& rows, int count) {
    for (int i = 0; i < count; ++i) {
        const int key = static_cast<int>(rows.rows.size());
        const int values[16] = {key * 1000, 7, key, 123456};
        rows.Append(key, values);
    }
}

// The bytes of the first count rows as the file writes them.
std::string Text(const Rows& rows, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        storage_block::AppendRow(text, rows.rows[i], rows.precision);
    }
    return text;
}

class FullDisk : public ::testing::Test {
  protected:
    TempDir dir{"full-disk"};
    std::string path = (dir / "x.txt").string();
    Rows rows;
    std::string reason;
};

TEST_F(FullDisk, ARowThatDoesNotFitIsCutAndTriedAgainUntilSpaceIsBack) {
    ResultFile file(path, rows);
    ASSERT_TRUE(file.Create(3, reason)) << reason;
    AddRows(rows, 10);
    ASSERT_TRUE(file.AppendNew(reason)) << reason;
    const std::size_t rowBytes = Text(rows, 10).size() / 10;
    {
        // Room for 10 more whole rows and part of one.
        FileSizeLimit limit(Text(rows, 10).size() + 10 * rowBytes + rowBytes / 2);
        AddRows(rows, 30);
        EXPECT_FALSE(file.AppendNew(reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_GE(file.RowsInFile(), 15U);
        EXPECT_LT(file.RowsInFile(), 40U);
        EXPECT_EQ(ReadBytes(file.PartialPath()), Text(rows, file.RowsInFile()));
        // Still full at the next point: nothing torn, nothing lost.
        AddRows(rows, 5);
        const std::size_t before = file.RowsInFile();
        EXPECT_FALSE(file.AppendNew(reason));
        EXPECT_EQ(file.RowsInFile(), before);
        EXPECT_EQ(ReadBytes(file.PartialPath()), Text(rows, before));
        limit.Lift();
        AddRows(rows, 5);
        ASSERT_TRUE(file.AppendNew(reason)) << reason;
        EXPECT_EQ(file.RowsInFile(), 50U);
    }
    EXPECT_EQ(ReadBytes(file.PartialPath()), Text(rows, 50));
    ASSERT_TRUE(file.Finish(reason)) << reason;
    EXPECT_EQ(ReadBytes(path), Text(rows, 50));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"x.txt"});
}

// A limit that falls exactly where a row ends: that row is whole in the file, and counted.
TEST_F(FullDisk, ARowThatEndsExactlyAtTheLimitIsCounted) {
    ResultFile file(path, rows);
    ASSERT_TRUE(file.Create(3, reason)) << reason;
    AddRows(rows, 20);
    {
        FileSizeLimit limit(Text(rows, 12).size());
        EXPECT_FALSE(file.AppendNew(reason));
        EXPECT_EQ(file.RowsInFile(), 12U);
        EXPECT_EQ(ReadBytes(file.PartialPath()), Text(rows, 12));
    }
    ASSERT_TRUE(file.Finish(reason)) << reason;
    EXPECT_EQ(ReadBytes(path), Text(rows, 20));
}

// Space that comes back only at the end of the run still gets every row in.
TEST_F(FullDisk, TheEndOfTheRunTriesOnceMore) {
    ResultFile file(path, rows);
    ASSERT_TRUE(file.Create(3, reason)) << reason;
    {
        FileSizeLimit limit(100);
        AddRows(rows, 20);
        EXPECT_FALSE(file.AppendNew(reason));
        EXPECT_EQ(ReadBytes(file.PartialPath()), Text(rows, file.RowsInFile()));
    }
    ASSERT_TRUE(file.Finish(reason)) << reason;
    EXPECT_EQ(ReadBytes(path), Text(rows, 20));
}

// A disk still full at the end: the final name keeps the earlier run's file, the partial
// file holds whole rows and says how many; one that holds none goes.
TEST_F(FullDisk, ADiskStillFullAtTheEndLeavesWholeRowsInThePartialFile) {
    WriteBytes(path, "earlier\r\n");
    struct Case {
        const char* what;
        rlim_t limit;
        bool partialKept;
    };
    for (const Case& c :
         {Case{"part of the rows fit", 300, true}, Case{"not one row fits", 20, false}}) {
        SCOPED_TRACE(c.what);
        Rows some;
        ResultFile file(path, some);
        ASSERT_TRUE(file.Create(4, reason)) << reason;
        const std::string partial = file.PartialPath();
        {
            FileSizeLimit limit(c.limit);
            AddRows(some, 20);
            EXPECT_FALSE(file.AppendNew(reason));
            EXPECT_FALSE(file.Finish(reason));
        }
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(ReadBytes(path), "earlier\r\n");
        EXPECT_EQ(file.Rows(), 20U);
        if (c.partialKept) {
            EXPECT_GT(file.RowsInFile(), 0U);
            EXPECT_LT(file.RowsInFile(), 20U);
            EXPECT_EQ(ReadBytes(partial), Text(some, file.RowsInFile()));
        } else {
            EXPECT_EQ(file.RowsInFile(), 0U);
        }
        EXPECT_EQ(test_files::fs::exists(partial), c.partialKept);
        test_files::fs::remove(partial);
    }
}

#endif

}  // namespace
