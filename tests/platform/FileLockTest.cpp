// The lock that keeps a second run off a condition file: exclusive, taken without waiting,
// shared by every name of the file, let go by the system when its process is killed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "platform/SmallFile.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using platform::FileLock;
using platform::LockOutcome;
using test_files::Names;
using test_files::WriteBytes;

class Lock : public ::testing::Test {
  protected:
    test_files::TempDir temp{"lock"};
    fs::path dir = temp.Path();
    std::string file = (dir / "Condition.ini").string();
    std::string reason;
};

TEST_F(Lock, OneHolderAtATimeAndNothingLeftAfterIt) {
    FileLock first;
    ASSERT_EQ(first.TryLock(file, reason), LockOutcome::Locked) << reason;
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(first.LockFileName(), file + ".lock");
    // The condition file itself need not exist, and is not made.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini.lock"});

    FileLock second;
    EXPECT_EQ(second.TryLock(file, reason), LockOutcome::Busy);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.TryLock(file, reason), LockOutcome::Busy);

    first.Unlock();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(Names(dir).empty());
    ASSERT_EQ(second.TryLock(file, reason), LockOutcome::Locked) << reason;
    EXPECT_EQ(first.TryLock(file, reason), LockOutcome::Busy);
    {
        FileLock third;
        EXPECT_EQ(third.TryLock(file, reason), LockOutcome::Busy);
    }
    second.Unlock();
    second.Unlock();  // not held: nothing happens
    EXPECT_TRUE(Names(dir).empty());
}

TEST_F(Lock, LeftoversOfAKilledRunAreTakenOverAndCleared) {
    // The lock file and the half-written temporary file of a save that was killed.
    WriteBytes(file, "[S]\r\nA=1\r\n");
    WriteBytes(file + ".lock", "");
    WriteBytes(platform::TemporaryNameFor(file), "[S]\r\nA=");
    {
        FileLock lock;
        ASSERT_EQ(lock.TryLock(file, reason), LockOutcome::Locked) << reason;
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"Condition.ini", "Condition.ini.lock"}));
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini"});
    EXPECT_EQ(test_files::ReadBytes(file), "[S]\r\nA=1\r\n");
}

TEST_F(Lock, NoLockWhereNoLockFileCanBeMade) {
    FileLock lock;
    EXPECT_EQ(lock.TryLock((dir / "no such folder" / "Condition.ini").string(), reason),
              LockOutcome::Failed);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(lock.Held());
}

#if !defined(_WIN32)
TEST_F(Lock, EveryNameOfTheFileSharesOneLock) {
    WriteBytes(file, "");
    fs::create_symlink("Condition.ini", dir / "Link.ini");
    FileLock byLink;
    ASSERT_EQ(byLink.TryLock((dir / "Link.ini").string(), reason), LockOutcome::Locked) << reason;
    EXPECT_EQ(byLink.LockFileName(), file + ".lock");
    FileLock byName;
    EXPECT_EQ(byName.TryLock(file, reason), LockOutcome::Busy);
}

// A lock file that someone planted as a symbolic link is not followed: the lock fails with
// the system's reason, and nothing is made where the link points.
TEST_F(Lock, ALockFilePlantedAsALinkIsRefusedAndItsTargetNotMade) {
    fs::create_symlink("elsewhere.txt", dir / "Condition.ini.lock");
    FileLock lock;
    EXPECT_EQ(lock.TryLock(file, reason), LockOutcome::Failed);
    EXPECT_EQ(reason, std::strerror(ELOOP));
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini.lock"});
}

// Between one run's open of the lock file and its lock, another run takes the lock and lets
// go of it (removing the lock file), and a third takes it anew: the first must not hold a
// lock on the removed file beside the third's.
struct Overtaking {
    std::string file;
    bool done = false;
    FileLock second;
    FileLock third;
    LockOutcome secondOutcome = LockOutcome::Failed;
    LockOutcome thirdOutcome = LockOutcome::Failed;
};

void Overtake(void* context) {
    auto& o = *static_cast<Overtaking*>(context);
    if (o.done) {
        return;
    }
    o.done = true;
    std::string why;
    o.secondOutcome = o.second.TryLock(o.file, why);
    o.second.Unlock();
    o.thirdOutcome = o.third.TryLock(o.file, why);
}

TEST_F(Lock, RunsRacingBetweenOpenAndLockNeverBothHoldIt) {
    Overtaking o;
    o.file = file;
    platform::SetLockFileOpenedHook(&Overtake, &o);
    FileLock first;
    const LockOutcome outcome = first.TryLock(file, reason);
    platform::SetLockFileOpenedHook(nullptr, nullptr);
    ASSERT_TRUE(o.done);
    EXPECT_EQ(o.secondOutcome, LockOutcome::Locked);
    ASSERT_EQ(o.thirdOutcome, LockOutcome::Locked);
    EXPECT_EQ(outcome, LockOutcome::Busy);
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(o.third.Held());
    o.third.Unlock();
    EXPECT_TRUE(Names(dir).empty());
}

TEST_F(Lock, TheSystemLetsGoOfTheLockOfAKilledProcess) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileLock held;
        std::string why;
        const char answer = held.TryLock(file, why) == LockOutcome::Locked ? 'L' : 'F';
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
    EXPECT_EQ(answer, 'L');
    FileLock lock;
    EXPECT_EQ(lock.TryLock(file, reason), LockOutcome::Busy);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The killed holder's lock file is still there, but no longer locked.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"Condition.ini.lock"});
    ASSERT_EQ(lock.TryLock(file, reason), LockOutcome::Locked) << reason;
    lock.Unlock();
    EXPECT_TRUE(Names(dir).empty());
}
#endif

}  // namespace
