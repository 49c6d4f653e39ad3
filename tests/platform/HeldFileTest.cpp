// A file one process keeps while it runs: it appears under its name whole and already held,
// is rewritten in place, and a reader tells whether its maker still runs without holding
// the maker up, also when the maker was killed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/HeldFile.h"
#include "platform/SmallFile.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using platform::HeldFile;
using platform::Holder;
using platform::HolderOf;
using test_files::Names;
using test_files::ReadBytes;
using test_files::WriteBytes;

class Held : public ::testing::Test {
  protected:
    test_files::TempDir temp{"held"};
    fs::path dir = temp.Path();
    std::string file = (dir / "Condition.ini.state.json").string();
    std::string reason;
};

TEST_F(Held, ItReplacesAnEarlierFileWholeAndIsHeldUntilClosed) {
    EXPECT_EQ(HolderOf(file, reason), Holder::Missing);
    // What an earlier holder left: its file, not held, and a temporary file it did not rename.
    WriteBytes(file, "the earlier run's state");
    WriteBytes(platform::TemporaryNameFor(file), "half");
    EXPECT_EQ(HolderOf(file, reason), Holder::Gone) << reason;

    HeldFile held;
    ASSERT_TRUE(held.Create(file, "{\"points_done\":    7}\n", reason)) << reason;
    EXPECT_TRUE(held.IsOpen());
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini.state.json"});
    EXPECT_EQ(ReadBytes(file), "{\"points_done\":    7}\n");
    EXPECT_EQ(HolderOf(file, reason), Holder::Running) << reason;
    // Asking again takes nothing away from the holder: it is still held, and still written.
    EXPECT_EQ(HolderOf(file, reason), Holder::Running) << reason;

    ASSERT_TRUE(held.WriteAt(15, "  123", reason)) << reason;
    EXPECT_EQ(ReadBytes(file), "{\"points_done\":  123}\n");
    ASSERT_TRUE(held.Rewrite("{}\n", reason)) << reason;
    EXPECT_EQ(ReadBytes(file), "{}\n");
    EXPECT_EQ(HolderOf(file, reason), Holder::Running) << reason;

    held.Close();
    EXPECT_FALSE(held.IsOpen());
    EXPECT_EQ(HolderOf(file, reason), Holder::Gone) << reason;
    EXPECT_EQ(ReadBytes(file), "{}\n");
    EXPECT_FALSE(held.WriteAt(0, "x", reason));
}

#if !defined(_WIN32)
// (Windows renames nothing onto a file that is open; there the former holder has ended.)
TEST_F(Held, ANextHolderTakesOverTheNameWhileTheFormerIsStillOpen) {
    HeldFile first;
    ASSERT_TRUE(first.Create(file, "first\n", reason)) << reason;
    HeldFile second;
    ASSERT_TRUE(second.Create(file, "second\n", reason)) << reason;
    EXPECT_EQ(ReadBytes(file), "second\n");
    first.Close();
    // The name is the second's, and it is held.
    EXPECT_EQ(HolderOf(file, reason), Holder::Running) << reason;
    second.Close();
    EXPECT_EQ(HolderOf(file, reason), Holder::Gone) << reason;
}
#endif

TEST_F(Held, NothingIsHeldWhereTheFileCannotBeMade) {
    HeldFile held;
    EXPECT_FALSE(held.Create((dir / "no such folder" / "x.state.json").string(), "x", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(held.IsOpen());
}

#if !defined(_WIN32)
TEST_F(Held, AKilledHoldersFileIsFoundGone) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeldFile held;
        std::string why;
        const char answer = held.Create(file, "running\n", why) ? 'H' : 'F';
        if (::write(ready[1], &answer, 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'H');
    EXPECT_EQ(HolderOf(file, reason), Holder::Running) << reason;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(HolderOf(file, reason), Holder::Gone) << reason;
    EXPECT_EQ(ReadBytes(file), "running\n");
}
#endif

}  // namespace
