// The operator's stop requests, each in a process of its own: the first sets the flag and
// the program goes on, the second ends the process at once with status 130.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/StopSignal.h"

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>

namespace {

std::atomic<bool> stop{false};

// In the child: the first signal must set the flag and return (the child then says so on
// standard error); the second must not return. Status 1: the first did not set the flag,
// or the request is not remembered once the flag is cleared; 2: the second came back.
[[noreturn]] void TwoRequests(int first, int second) {
    platform::InstallStopRequest(stop);
    if (platform::StopWasRequested()) {
        _exit(1);
    }
    raise(first);
    if (!stop.load()) {
        _exit(1);
    }
    stop.store(false);
    if (!platform::StopWasRequested()) {
        _exit(1);
    }
    const char wentOn[] = "went on after the first\n";
    (void)!write(STDERR_FILENO, wentOn, sizeof wentOn - 1);
    raise(second);
    _exit(2);
}

TEST(StopSignalDeathTest, TheSecondRequestOfEitherKindEndsTheProcessWith130) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int first;
        int second;
    } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGINT, SIGTERM}, {SIGTERM, SIGINT},
                 {SIGHUP, SIGHUP}, {SIGHUP, SIGINT},   {SIGTERM, SIGHUP}};
    for (const auto& c : cases) {
        EXPECT_EXIT(TwoRequests(c.first, c.second), ::testing::ExitedWithCode(130),
                    "went on after the first")
            << "signals " << c.first << " then " << c.second;
    }
}

// In the child: ignored was ignored when the program started; two of it must change
// nothing (status 1 otherwise), SIGTERM must still set the flag (status 2 otherwise).
[[noreturn]] void IgnoredAtStart(int ignored) {
    signal(ignored, SIG_IGN);
    platform::InstallStopRequest(stop);
    raise(ignored);
    raise(ignored);
    if (stop.load()) {
        _exit(1);
    }
    raise(SIGTERM);
    _exit(stop.load() ? 0 : 2);
}

TEST(StopSignalDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A script's background job starts with SIGINT ignored: Ctrl-C at the script's terminal
    // is not meant for it. A run started with nohup ignores SIGHUP and keeps on measuring
    // when its terminal closes. SIGTERM still stops either.
    for (const int ignored : {SIGINT, SIGHUP}) {
        EXPECT_EXIT(IgnoredAtStart(ignored), ::testing::ExitedWithCode(0), "")
            << "signal " << ignored;
    }
}

}  // namespace
#endif
