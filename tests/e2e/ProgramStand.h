// The built program started as an operator starts it, in a folder of its own, against the
// simulated stand: its exit status, its console text and the files it leaves.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace e2e {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

inline fs::path Executable() {
    return (fs::path(PELORIN_TEST_EXE_DIR) / PELORIN_EXE_FILE).make_preferred();
}

inline std::string Quoted(const fs::path& path) {
    return "\"" + fs::path(path).make_preferred().string() + "\"";
}

// Console text with the line ends of the system turned into '\n'.
inline std::string ConsoleText(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        text += bytes[i];
    }
    return text;
}

struct Started {
    int status;
    std::string out;
    std::string err;
};

// A test's folders: the program runs in work/, its console goes to files beside work/, so
// work/ holds only what the program writes.
class Stand {
  public:
    explicit Stand(const std::string& tag) : root(tag) { fs::create_directory(Work()); }

    fs::path Work() const { return root / "work"; }
    fs::path Root() const { return root.Path(); }

    // Runs the program in work/ with the arguments (simple words only), standard input at
    // its end. sim, when given, goes to the simulated stand through its environment setting.
    Started Run(const std::string& args, const char* sim = nullptr,
                const fs::path& program = Executable()) const {
        SetSim(sim);
        const Started started = Launch(args, program, "std");
        SetSim(nullptr);
        return started;
    }

    // Runs the program as Run does, and once the file watched holds a whole row (a partial
    // file: the scan is under way), does what is to happen while the scan runs. The scan
    // must last long enough for that (a few seconds of pulses).
    template <typename During>
    Started RunWhileScanning(const std::string& args, const fs::path& watched, During during,
                             bool& seen) const {
        Started started{};
        std::thread run([&] { started = Launch(args, Executable(), "std"); });
        seen = false;
        for (int i = 0; i < 3000 && !seen; ++i) {
            seen = ReadBytes(watched).find('\n') != std::string::npos;
            if (!seen) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (seen) {
            during();
        }
        run.join();
        return started;
    }

    // Runs the program as Run does, its console in files of the name's own (so that several
    // runs can go at once, each from a thread of its own), the stand's settings untouched.
    Started RunAs(const std::string& name, const std::string& args,
                  const fs::path& program = Executable()) const {
        return Launch(args, program, name + "-");
    }

    // The simulated stand's settings for every program started while it lives, RunAs's from
    // other threads included: made before those threads start, ended after they are joined.
    class Settings {
      public:
        explicit Settings(const char* sim) { SetSim(sim); }
        ~Settings() { SetSim(nullptr); }
        Settings(const Settings&) = delete;
        Settings& operator=(const Settings&) = delete;
    };

  private:
    Started Launch(const std::string& args, const fs::path& program, const std::string& tag) const {
        const fs::path out = root / (tag + "out.txt");
        const fs::path err = root / (tag + "err.txt");
        // Standard input at its end: the system's empty device. (No file is written here:
        // a program started by another thread meanwhile would inherit the open file, and a
        // Windows command interpreter then cannot open it for this one.)
#if defined(_WIN32)
        const std::string in = "NUL";
#else
        const std::string in = "/dev/null";
#endif
#if defined(_WIN32)
        const std::string change = "cd /d ";
#else
        const std::string change = "cd ";
#endif
        const std::string command = change + Quoted(Work()) + " && " + Quoted(program) + " " +
                                    args + " > " + Quoted(out) + " 2> " + Quoted(err) + " < " + in;
        const int result = std::system(command.c_str());
        return {ExitStatus(result), ConsoleText(out), ConsoleText(err)};
    }

    static void SetSim(const char* settings) {
#if defined(_WIN32)
        const std::string assignment = std::string("PELORIN_SIM=") + (settings ? settings : "");
        _putenv(assignment.c_str());
#else
        if (settings != nullptr) {
            setenv("PELORIN_SIM", settings, 1);
        } else {
            unsetenv("PELORIN_SIM");
        }
#endif
    }

    static int ExitStatus(int result) {
#if defined(_WIN32)
        return result;
#else
        return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
#endif
    }

    TempDir root;
};

}  // namespace e2e
