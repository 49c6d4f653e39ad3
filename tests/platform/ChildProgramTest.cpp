// Starting a program: its arguments as a list that no shell sees, its end given back, and
// the operator's stop passed on to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProgram.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#else
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string Child() {
    return (fs::path(PELORIN_TEST_EXE_DIR) / PELORIN_TEST_CHILD_FILE).string();
}

// What the child writes for the arguments it was given.
std::string AsTheChildWritesThem(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += std::to_string(argument.size()) + ":" + argument + "\n";
    }
    return text;
}

void SetPath(const char* value) {
#if defined(_WIN32)
    _putenv_s("PATH", value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        unsetenv("PATH");
    } else {
        setenv("PATH", value, 1);
    }
#endif
}

// The PATH of the test, put back when the object goes.
class PathSaved {
  public:
    PathSaved() {
        const char* path = std::getenv("PATH");
        saved = path != nullptr ? path : "";
    }
    ~PathSaved() { SetPath(saved.c_str()); }
    PathSaved(const PathSaved&) = delete;
    PathSaved& operator=(const PathSaved&) = delete;

  private:
    std::string saved;
};

TEST(ChildProgram, EveryArgumentReachesTheChildAsGivenAndNoShellSeesIt) {
    test_files::TempDir dir("child-arguments");
    const std::string out = (dir / "given.txt").string();
    // What a shell or the Windows command line would split, expand or take as a command.
    const std::vector<std::string> arguments = {
        "plain",        "two words",      "",
        "\"quoted\"",   "a\\\"b",         "ends in \\",
        "ends in \\\\", "$HOME",          "%PATH%",
        "a;rm x",       "a && b | c > d", "*",
        "'single'",     "tab\there",      "C:\\Program Files\\x",
    };
    std::vector<std::string> command = {Child(), out, "exit:0"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::atomic<bool> stop{false};
    for (const std::atomic<bool>* flag : {static_cast<const std::atomic<bool>*>(nullptr),
                                          static_cast<const std::atomic<bool>*>(&stop)}) {
        platform::ProgramEnd end;
        std::string reason;
        ASSERT_TRUE(platform::RunProgram(command, end, reason, flag)) << reason;
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(end.stopPassed) << "no stop was asked for";
        EXPECT_EQ(test_files::ReadBytes(out), AsTheChildWritesThem(arguments))
            << (flag != nullptr ? "with" : "without") << " a stop flag";
    }
}

TEST(ChildProgram, TheChildsExitStatusOrSignalIsGivenBack) {
    test_files::TempDir dir("child-status");
    for (const int status : {0, 1, 3, 130}) {
        platform::ProgramEnd end;
        std::string reason;
        ASSERT_TRUE(platform::RunProgram(
            {Child(), (dir / "out.txt").string(), "exit:" + std::to_string(status)}, end, reason))
            << reason;
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.status, status);
    }
#if !defined(_WIN32)
    platform::ProgramEnd end;
    std::string reason;
    ASSERT_TRUE(platform::RunProgram({Child(), (dir / "out.txt").string(), "signal"}, end, reason))
        << reason;
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.signal, SIGKILL);
#endif
}

TEST(ChildProgram, AProgramThatCannotBeStartedIsSaidWithWhy) {
    test_files::TempDir dir("child-missing");
    const std::string missing = (dir / "no-such-program").string();
    const struct {
        std::vector<std::string> command;
        std::string reasonStart;
    } cases[] = {
        {{missing, "argument"}, "cannot start " + missing + ": "},
        {{dir.Path().string()}, "cannot start " + dir.Path().string() + ": "},
        {{}, "cannot start a program without a name"},
    };
    for (const auto& c : cases) {
        platform::ProgramEnd end;
        std::string reason;
        EXPECT_FALSE(platform::RunProgram(c.command, end, reason));
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        EXPECT_GT(reason.size(), c.reasonStart.size() - (c.command.empty() ? 1 : 0)) << reason;
    }
}

TEST(ChildProgram, AStopIsPassedOnToTheChildWhichEndsAsItsOwnStopSays) {
    test_files::TempDir dir("child-stop");
    const std::string out = (dir / "stopped.txt").string();
#if defined(_WIN32)
    // The Ctrl-Break event travels through the console: an emulator that runs the test
    // without one cannot pass it on.
    if (GetConsoleWindow() == nullptr) {
        GTEST_SKIP() << "no console to pass the stop through";
    }
#endif
    std::atomic<bool> stop{false};
    // The operator's stop, once the child takes stops: before that a stop would end it as
    // it ends any program that has not yet set up its handlers.
    std::thread operatorAtTheKeyboard([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(out + ".ready") && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop.store(true);
    });
    platform::ProgramEnd end;
    std::string reason;
    const bool ran = platform::RunProgram({Child(), out, "stop", "step 1"}, end, reason, &stop);
    operatorAtTheKeyboard.join();
    ASSERT_TRUE(ran) << reason;
    EXPECT_TRUE(end.stopPassed);
    EXPECT_FALSE(end.signalled) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 3) << "3: the child took the stop; 4: none reached it";
    // A Ctrl-C at the terminal reaches the process group in front: the child, in a group of
    // its own, gets the one stop passed on and never a second one that would end it at once.
#if defined(_WIN32)
    const std::string group;
#else
    const std::string group = "own group\n";
#endif
    EXPECT_EQ(test_files::ReadBytes(out), AsTheChildWritesThem({"step 1"}) + "stopped\n" + group);
}

TEST(ChildProgram, TheProgramIsFoundInTheFirstFolderOfThePathThatHoldsItRunnable) {
    test_files::TempDir dir("child-path");
#if defined(_WIN32)
    const char separator = ';';
    const std::string file = "tool.exe";
#else
    const char separator = ':';
    const std::string file = "tool";
#endif
    const fs::path first = dir.Path() / "first";
    const fs::path second = dir.Path() / "second";
    const fs::path third = dir.Path() / "third";
    for (const fs::path& folder : {first, second, third}) {
        fs::create_directories(folder);
    }
    // A folder of that name is no program; neither is a file this user may not run.
    fs::create_directories(first / file);
    std::ofstream(second / file) << "not runnable\n";
    std::ofstream(third / file) << "runnable\n";
#if !defined(_WIN32)
    chmod((second / file).c_str(), 0644);
    chmod((third / file).c_str(), 0755);
    const fs::path expected = third / file;
#else
    const fs::path expected = second / file;
#endif
    PathSaved saved;
    const std::string path = std::string(1, separator) + first.string() + separator +
                             second.string() + separator + separator + third.string();
    SetPath(path.c_str());
    const std::optional<std::string> found = platform::FindOnPath("tool");
    ASSERT_TRUE(found.has_value()) << path;
    EXPECT_TRUE(fs::equivalent(*found, expected)) << *found;
    EXPECT_FALSE(platform::FindOnPath("no-such-tool").has_value());
    SetPath(first.string().c_str());
    EXPECT_FALSE(platform::FindOnPath("tool").has_value()) << "a folder is no program";
#if !defined(_WIN32)
    SetPath(nullptr);
    EXPECT_FALSE(platform::FindOnPath("tool").has_value()) << "no PATH at all";
#endif
}

}  // namespace
