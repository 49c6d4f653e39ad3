// Appending to a file in one call: the bytes go to the end of what is there, a name that is
// not a file is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/AppendFile.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

TEST(AppendFile, CreatesTheFileAndAddsToItsEnd) {
    const TempDir dir("append");
    const fs::path file = dir / "runs.jsonl";
    std::string reason;
    ASSERT_TRUE(platform::AppendToFile(file.string(), "{\"run\":1}\n", reason)) << reason;
    ASSERT_TRUE(platform::AppendToFile(file.string(), "{\"run\":2}\n", reason)) << reason;
    EXPECT_EQ(ReadBytes(file), "{\"run\":1}\n{\"run\":2}\n");

    // What another program wrote stays, byte for byte, also without a line end of its own.
    const fs::path edited = dir / "edited.jsonl";
    WriteBytes(edited, std::string("note\r\n\0x", 8));
    ASSERT_TRUE(platform::AppendToFile(edited.string(), "line\n", reason)) << reason;
    EXPECT_EQ(ReadBytes(edited), std::string("note\r\n\0xline\n", 13));
}

TEST(AppendFile, ANameThatIsNoFileIsReported) {
    const TempDir dir("append-fail");
    const fs::path folder = dir / "runs.jsonl";
    fs::create_directory(folder);
    std::string reason;
    EXPECT_FALSE(platform::AppendToFile(folder.string(), "{}\n", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    reason.clear();
    EXPECT_FALSE(platform::AppendToFile((dir / "nosuch" / "runs.jsonl").string(), "{}\n", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(dir / "nosuch"));
}

}  // namespace
