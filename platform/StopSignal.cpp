#include "platform/StopSignal.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <signal.h>
#include <unistd.h>

#include <initializer_list>
#endif

namespace platform {

namespace {

// Both are touched from a signal handler (on Windows from the thread the system starts for
// a console event), so they must not take a lock.
static_assert(std::atomic<bool>::is_always_lock_free, "a stop flag must be lock-free");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the stop flag's address must be lock-free");

std::atomic<std::atomic<bool>*> stopFlag{nullptr};
// Set by the first request: the next one ends the process.
std::atomic<bool> requested{false};
#if !defined(_WIN32)
// Standard error is a terminal: a process ended at once leaves the terminal on a new line,
// not in the middle of the progress line, where the shell's prompt would follow.
std::atomic<bool> endLineAtExit{false};
#endif

// The first stop came as a console event that every program of the console receives.
std::atomic<bool> wholeConsole{false};

// The first request sets the flag and the program goes on; any later one ends the process.
// toWholeConsole: the request is an event that every program of the console receives.
void Request(bool toWholeConsole) {
    if (requested.exchange(true)) {
#if defined(_WIN32)
        // At once, as _exit does: no exit handlers and no library detach code, which could
        // wait for a lock that the interrupted scan holds.
        TerminateProcess(GetCurrentProcess(), kStoppedStatus);
#else
        if (endLineAtExit.load()) {
            (void)!write(STDERR_FILENO, "\n", 1);
        }
        _exit(kStoppedStatus);
#endif
    }
    wholeConsole.store(toWholeConsole);
    std::atomic<bool>* const flag = stopFlag.load();
    if (flag != nullptr) {
        flag->store(true);
    }
}

#if defined(_WIN32)

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            // A program in a process group of its own does not receive this one.
            Request(false);
            return TRUE;
        case CTRL_BREAK_EVENT:
            // The key's event reaches every program of the console, whatever its group.
            Request(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            Request(true);
            // The system ends the process as soon as this returns, or after its grace time
            // of a few seconds: waiting here leaves the scan that time to stop and write its
            // files; the program's own end then ends this thread too.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

#else

extern "C" void OnStopSignal(int /*signal*/) {
    // A child in a process group of its own gets a stop signal only when it is passed on.
    Request(false);
}

#endif

}  // namespace

bool StopWasRequested() {
    return requested.load();
}

bool StopReachedTheWholeConsole() {
    return requested.load() && wholeConsole.load();
}

void InstallStopRequest(std::atomic<bool>& stop) {
    stopFlag.store(&stop);
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    endLineAtExit.store(isatty(STDERR_FILENO) == 1);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Restarted system calls: a request in the middle of a file write does not fail it.
    action.sa_flags = SA_RESTART;
    // One request at a time: the other stop signals wait until the handler has returned.
    // SIGHUP (the terminal window closed, the ssh connection dropped) is the twin of the
    // Windows console's close event: the overnight run stops cleanly instead of dying with
    // its rows left in partial files.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal, &action, nullptr);
    }
#endif
}

}  // namespace platform
