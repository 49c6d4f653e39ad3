// Whether standard error is a terminal, and its width, with standard error pointed at a
// file and (where there are pseudo-terminals) at a terminal of a known width.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Terminal.h"
#include "support/TestFiles.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

TEST(Terminal, AFileIsNoTerminal) {
    test_files::TempDir dir("terminal");
    const std::string path = (dir / "stderr.txt").string();
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE before = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    const bool terminal = platform::StandardErrorIsTerminal();
    const int columns = platform::StandardErrorColumns();
    SetStdHandle(STD_ERROR_HANDLE, before);
    CloseHandle(file);
    EXPECT_FALSE(terminal);
    EXPECT_EQ(columns, 0);
}

#else

// Points standard error at another descriptor for the life of the object.
class StandardErrorTo {
  public:
    explicit StandardErrorTo(int descriptor) : saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(descriptor, STDERR_FILENO);
    }
    ~StandardErrorTo() {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

  private:
    int saved;
};

struct Seen {
    bool terminal;
    int columns;
};

// What the program sees with standard error on the descriptor.
Seen WithStandardErrorOn(int descriptor) {
    StandardErrorTo redirected(descriptor);
    return {platform::StandardErrorIsTerminal(), platform::StandardErrorColumns()};
}

TEST(Terminal, AFileIsNoTerminal) {
    test_files::TempDir dir("terminal");
    const int file = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const Seen seen = WithStandardErrorOn(file);
    close(file);
    EXPECT_FALSE(seen.terminal);
    EXPECT_EQ(seen.columns, 0);
}

TEST(Terminal, APseudoTerminalIsATerminalOfItsWidth) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 123;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    const Seen seen = WithStandardErrorOn(slave);
    close(slave);
    close(master);
    EXPECT_TRUE(seen.terminal);
    EXPECT_EQ(seen.columns, 123);
}

#endif

}  // namespace
