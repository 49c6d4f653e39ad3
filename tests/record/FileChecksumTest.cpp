#include <gtest/gtest.h>

#include <string>

#include "record/FileChecksum.h"
#include "support/TestFiles.h"

#if defined(PELORIN_WITH_RECORD)

namespace {

using test_files::TempDir;
using test_files::WriteBytes;

std::string ChecksumOf(const std::string& bytes) {
    TempDir dir("checksum");
    WriteBytes(dir / "f.txt", bytes);
    std::string checksum;
    std::string reason;
    EXPECT_TRUE(FileChecksum((dir / "f.txt").string(), checksum, reason)) << reason;
    return checksum;
}

// The CRC-32 every implementation agrees on, and what a same-size edit of a result file does
// to it; a file read in more than one block is checked as a whole.
TEST(FileChecksum, IsTheCrc32OfTheFilesBytes) {
    EXPECT_EQ(ChecksumOf("123456789"), "cbf43926");
    EXPECT_EQ(ChecksumOf(""), "00000000");
    const std::string row = "0\t500\t500\t\r\n";
    std::string edited = row;
    edited.replace(2, 3, "100");
    EXPECT_EQ(edited.size(), row.size());
    EXPECT_NE(ChecksumOf(edited), ChecksumOf(row));
    const std::string large(200000, 'x');
    EXPECT_NE(ChecksumOf(large), ChecksumOf(large.substr(0, 199999) + "y"));
    EXPECT_EQ(ChecksumOf(large).size(), 8U);

    std::string checksum;
    std::string reason;
    EXPECT_FALSE(FileChecksum("no/such/file.txt", checksum, reason));
    EXPECT_FALSE(reason.empty());
}

}  // namespace

#endif
