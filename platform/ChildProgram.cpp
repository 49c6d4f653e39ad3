/*
 * Finds a program on the PATH and runs one as a child until it ends. RunProgram turns away an
 * empty program name and leaves the rest to Run, which has a Windows and a POSIX version. Both
 * start the child, then loop: look at the stop flag, pass a stop on once, look for the child's
 * end. Without a stop flag the wait blocks; with one it comes back about every 20 ms to look
 * again. ProgramEnd is reset only once the child has started.
 */
#include "platform/ChildProgram.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/StopSignal.h"
#include "platform/WindowsApi.h"

#if !defined(_WIN32)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char** environ;
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// How often a wait that passes stops on looks at the stop flag.
constexpr int kStopPollMilliseconds = 20;

#if defined(_WIN32)
constexpr char kPathListSeparator = ';';
constexpr const char* kExecutableSuffix = ".exe";
#else
constexpr char kPathListSeparator = ':';
constexpr const char* kExecutableSuffix = "";
#endif

// The error_code overload makes a candidate that is missing or cannot be examined count as not
// executable instead of throwing.
bool Executable(const fs::path& candidate) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) {
        return false;
    }
#if !defined(_WIN32)
    // Folders carry the execute permission too, so this test alone would accept one; the plain
    // file test above rules that out.
    if (access(candidate.c_str(), X_OK) != 0) {
        return false;
    }
#endif
    return true;
}

bool StopAsked(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load();
}

#if defined(_WIN32)

// One argument as the C runtime of the started program splits it again: in double quotes,
// backslashes doubled where a quote follows them.
std::string WindowsArgument(const std::string& text) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A backslash directly before a quote comes out as three and then the quote: two stand for
        // the backslash, the third escapes the quote. Backslashes before any other character stay
        // as they are.
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += "\"";
    return quoted;
}

// An inheritable copy of one of this program's standard handles for the child; the handle
// itself when it cannot be copied (none, or not a handle that can be).
HANDLE InheritableCopy(DWORD which, bool& copied) {
    const HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    copied = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
             DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                             DUPLICATE_SAME_ACCESS) != 0;
    return copied ? copy : handle;
}

bool Run(const std::vector<std::string>& arguments, ProgramEnd& end, std::string& reason,
         const std::atomic<bool>* stop) {
    const std::string& program = arguments.front();
    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) {
            commandLine += ' ';
        }
        commandLine += WindowsArgument(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    bool copied[3] = {};
    startup.hStdInput = InheritableCopy(STD_INPUT_HANDLE, copied[0]);
    startup.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE, copied[1]);
    startup.hStdError = InheritableCopy(STD_ERROR_HANDLE, copied[2]);
    PROCESS_INFORMATION child{};
    // The new group's id is the child's process id, which is what GenerateConsoleCtrlEvent is
    // given below.
    const DWORD flags = stop != nullptr ? CREATE_NEW_PROCESS_GROUP : 0;
    const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        flags, nullptr, nullptr, &startup, &child);
    // Taken before the CloseHandle calls, which may change the last error.
    const DWORD startError = GetLastError();
    const HANDLE copies[] = {startup.hStdInput, startup.hStdOutput, startup.hStdError};
    // The child holds its own inherited handles by now. Only real copies are closed; a handle
    // passed on as it was is still this program's own.
    for (int i = 0; i < 3; ++i) {
        if (copied[i]) {
            CloseHandle(copies[i]);
        }
    }
    if (started == 0) {
        reason = "cannot start " + program + ": " + WindowsErrorText(startError);
        return false;
    }
    CloseHandle(child.hThread);
    end = ProgramEnd{};
    bool passing = false;
    for (;;) {
        // Set even when the event cannot be sent, so a failed attempt is not repeated at every
        // poll; stopPassed alone tells whether it got through.
        if (!passing && StopAsked(stop)) {
            // The event reaches the child's group only through the console they share. A
            // Ctrl-Break key or the console's closing reached the child as it reached this
            // program: passed on again, it would be the child's second stop, which ends it at
            // once without its files.
            passing = true;
            end.stopPassed = StopReachedTheWholeConsole() ||
                             GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId) != 0;
        }
        const DWORD waited = WaitForSingleObject(
            child.hProcess, stop != nullptr ? static_cast<DWORD>(kStopPollMilliseconds) : INFINITE);
        if (waited == WAIT_OBJECT_0) {
            break;
        }
        if (waited != WAIT_TIMEOUT) {
            reason = "cannot wait for " + program + ": " + WindowsErrorText(GetLastError());
            CloseHandle(child.hProcess);
            return false;
        }
    }
    DWORD status = 0;
    const BOOL read = GetExitCodeProcess(child.hProcess, &status);
    const DWORD readError = GetLastError();
    CloseHandle(child.hProcess);
    if (read == 0) {
        reason = "cannot wait for " + program + ": " + WindowsErrorText(readError);
        return false;
    }
    end.status = static_cast<int>(status);
    return true;
}

#else

// nanosleep writes the time left back into pause, so an interrupted sleep goes on with the
// remainder. 20 ms becomes 0 s and 20000000 ns.
void Pause(int milliseconds) {
    timespec pause{};
    pause.tv_sec = milliseconds / 1000;
    pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
    }
}

// Starts the child; its own process group when stops are passed on to it.
int Spawn(const std::vector<std::string>& arguments, bool ownGroup, pid_t& child) {
    // posix_spawn wants writable char pointers, so argv points into these copies, which must stay
    // unchanged until the call returns. The list ends with a null pointer.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) {
        return error;
    }
    if (ownGroup) {
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (error == 0) {
            // Group 0 means a new group whose id is the child's own process id.
            error = posix_spawnattr_setpgroup(&attributes, 0);
        }
    }
    if (error == 0) {
        error = posix_spawn(&child, arguments.front().c_str(), nullptr, &attributes, argv.data(),
                            environ);
    }
    // Reached whether or not the spawn worked. The functions return their error number, which the
    // caller turns into text, rather than setting errno.
    posix_spawnattr_destroy(&attributes);
    return error;
}

bool Run(const std::vector<std::string>& arguments, ProgramEnd& end, std::string& reason,
         const std::atomic<bool>* stop) {
    const std::string& program = arguments.front();
    pid_t child = 0;
    const int started = Spawn(arguments, stop != nullptr, child);
    if (started != 0) {
        reason = "cannot start " + program + ": " + std::strerror(started);
        return false;
    }
    end = ProgramEnd{};
    int status = 0;
    for (;;) {
        if (!end.stopPassed && StopAsked(stop)) {
            // The child has not been waited for yet, so its process id cannot have been given to
            // another process. The signal goes to the child alone, not to its group.
            kill(child, SIGINT);
            end.stopPassed = true;
        }
        const pid_t waited = waitpid(child, &status, stop != nullptr ? WNOHANG : 0);
        if (waited == child) {
            break;
        }
        if (waited == 0) {
            Pause(kStopPollMilliseconds);
            continue;
        }
        // An interrupted wait goes round again, which also looks at the stop flag at once.
        if (errno != EINTR) {
            reason = "cannot wait for " + program + ": " + std::strerror(errno);
            return false;
        }
    }
    // Without WUNTRACED, waitpid reports only a child that has ended, so one not ended by a signal
    // has an exit status.
    if (WIFSIGNALED(status)) {
        end.signalled = true;
        end.signal = WTERMSIG(status);
    } else {
        end.status = WEXITSTATUS(status);
    }
    return true;
}

#endif

}  // namespace

std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::string file = name + kExecutableSuffix;
    const std::string list = path;
    std::size_t start = 0;
    // With "/a::/b" the folders are "/a", an empty one that is skipped, and "/b". After the last,
    // start is one past the list's size, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(kPathListSeparator, start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) {
            continue;
        }
        const fs::path candidate = fs::path(folder) / file;
        if (Executable(candidate)) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

bool RunProgram(const std::vector<std::string>& arguments, ProgramEnd& end, std::string& reason,
                const std::atomic<bool>* stop) {
    // Run takes arguments.front() unchecked, so an empty list must stop here.
    if (arguments.empty() || arguments.front().empty()) {
        reason = "cannot start a program without a name";
        return false;
    }
    return Run(arguments, end, reason, stop);
}

}  // namespace platform
