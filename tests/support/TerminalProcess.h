// The program started as a person starts it at a terminal (POSIX systems only): a child
// process whose standard input, output and error are a new pseudo-terminal, or whose
// standard error goes to a file instead; the terminal's output is collected as it comes.
// The child gets the default answers to SIGINT and SIGTERM, as from a shell.
#pragma once

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_files {

class TerminalProcess {
  public:
    struct Setup {
        std::filesystem::path program;
        std::filesystem::path work;  // the folder it runs in
        std::vector<std::string> args;
        std::string sim;                  // settings of the simulated stand; empty: defaults
        std::filesystem::path errorFile;  // empty: standard error is the terminal too
        int columns = 120;
    };

    explicit TerminalProcess(const Setup& setup) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const std::string slaveName = ptsname(master);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(setup.columns);
        ioctl(master, TIOCSWINSZ, &size);

        std::vector<std::string> words{setup.program.string()};
        words.insert(words.end(), setup.args.begin(), setup.args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);

        child = fork();
        if (child < 0) {
            throw std::runtime_error("fork failed");
        }
        if (child == 0) {
            // A session of its own with the terminal as its controlling terminal, and the
            // default answers to the stop signals, as a shell gives them.
            setsid();
            const int slave = open(slaveName.c_str(), O_RDWR);
            if (slave < 0) {
                _exit(126);
            }
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            if (!setup.errorFile.empty()) {
                const int file = open(setup.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file < 0) {
                    _exit(126);
                }
                dup2(file, STDERR_FILENO);
                close(file);
            }
            if (slave > STDERR_FILENO) {
                close(slave);
            }
            close(master);
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (setup.sim.empty()) {
                unsetenv("PELORIN_SIM");
            } else {
                setenv("PELORIN_SIM", setup.sim.c_str(), 1);
            }
            if (chdir(setup.work.c_str()) != 0) {
                _exit(126);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    ~TerminalProcess() {
        if (child > 0 && status == kRunning) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) {
            close(master);
        }
    }
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads the terminal until its output holds text; false when it does not within the
    // time or the program ended first.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end || !Read(20)) {
                return output.find(text) != std::string::npos;
            }
        }
        return true;
    }

    // Sends the program a signal, as Ctrl-C at the terminal or kill would.
    void Signal(int number) { kill(child, number); }

    // Types keys at the terminal: "\x03" is Ctrl-C, which the terminal turns into SIGINT to
    // every process of its foreground group, as a person's Ctrl-C does.
    void Type(const std::string& keys) { (void)!write(master, keys.data(), keys.size()); }

    // Holds the terminal's output as Ctrl-S does, so that the program's next write to it
    // waits, and returns once the terminal has stopped (told by the terminal itself, in
    // packet mode); false when it has not within the time. Output read meanwhile is kept.
    bool HoldOutput(std::chrono::milliseconds timeout) {
        int on = 1;
        if (ioctl(master, TIOCPKT, &on) != 0) {
            return false;
        }
        (void)!write(master, "\x13", 1);
        const auto end = std::chrono::steady_clock::now() + timeout;
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < end) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            // Each read is one packet: a status byte, or 0 followed by the terminal's output.
            if (buffer[0] == TIOCPKT_DATA) {
                output.append(buffer + 1, static_cast<std::size_t>(count - 1));
            } else if ((buffer[0] & TIOCPKT_STOP) != 0) {
                held = true;
            }
        }
        int off = 0;
        ioctl(master, TIOCPKT, &off);
        return held;
    }

    // Lets the held output go on, as Ctrl-Q does.
    void ReleaseOutput() { (void)!write(master, "\x11", 1); }

    // Waits for the program to end, reading its output to the last byte. Returns its exit
    // status, -signal when a signal ended it, or kRunning when it still runs after the time.
    int Finish(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Reap(), status == kRunning) {
            if (std::chrono::steady_clock::now() >= end) {
                return kRunning;
            }
            Read(20);
        }
        while (Read(100)) {
        }
        return status;
    }

    // Everything the terminal received so far.
    const std::string& Output() const { return output; }

    static constexpr int kRunning = -1000;

  private:
    // Waits up to the time for output and reads what there is. False once the terminal
    // gives no more (every writer gone, or nothing within the time after the end).
    bool Read(int milliseconds) {
        pollfd ready{master, POLLIN, 0};
        const int result = poll(&ready, 1, milliseconds);
        if (result <= 0) {
            return result == 0 && status == kRunning;
        }
        char buffer[4096];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
            return true;
        }
        // EIO: the last writer closed the terminal.
        return count < 0 && errno == EINTR;
    }

    void Reap() {
        if (status != kRunning) {
            return;
        }
        int raw = 0;
        if (waitpid(child, &raw, WNOHANG) == child) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        }
    }

    int master = -1;
    pid_t child = -1;
    int status = kRunning;
    std::string output;
};

}  // namespace test_files

#endif
