// Replacing a file in one step while another program reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/ReplaceFile.h"
#include "support/TestFiles.h"

namespace {

using test_files::ReadBytes;
using test_files::WriteBytes;

// On Windows a file that a reader holds open cannot be replaced until the reader lets go
// (on other systems it can at any time): the replacement waits for it, briefly.
TEST(ReplaceFile, AFileThatAReaderHoldsForAMomentIsReplacedWhenItLetsGo) {
    const test_files::TempDir dir("replace");
    WriteBytes(dir / "Condition.ini", "old");
    WriteBytes(dir / "new.tmp", "new");
    auto reader = std::make_unique<std::ifstream>(dir / "Condition.ini", std::ios::binary);
    ASSERT_TRUE(reader->is_open());
    std::thread letGo([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.reset();
    });
    std::string reason;
    const bool replaced = platform::ReplaceExistingFile((dir / "new.tmp").string(),
                                                        (dir / "Condition.ini").string(), reason);
    letGo.join();
    EXPECT_TRUE(replaced) << reason;
    EXPECT_EQ(ReadBytes(dir / "Condition.ini"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.tmp"));
}

}  // namespace
