// A child for the tests of starting programs: it writes what it was given and how it saw
// the stop to a file, then ends as asked.
//
//     pelorin_test_child OUT MODE [ARGUMENT...]
//
// OUT gets one line per ARGUMENT, as its length, a colon and its bytes, so that an empty
// argument or one with a line end in it is seen as it came. MODE:
//   exit:N   end with status N;
//   signal   end by SIGKILL (POSIX; elsewhere status 99);
//   stop     take stops as the build's programs do, write "ready" to OUT.ready, wait up to
//            30 s for the first stop, write "stopped" to OUT (on POSIX after it "own group"
//            when it leads a process group of its own) and end with status 3 (status 4 when
//            no stop came).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/StopSignal.h"

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 98;
    }
    const std::string out = argv[1];
    const std::string mode = argv[2];
    std::string given;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        given += std::to_string(argument.size()) + ":" + argument + "\n";
    }
    if (mode == "stop") {
        static std::atomic<bool> stop{false};
        platform::InstallStopRequest(stop);
        if (!Write(out + ".ready", "ready\n")) {
            return 97;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop.load() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!stop.load()) {
            return 4;
        }
        std::string said = given + "stopped\n";
#if !defined(_WIN32)
        if (getpgrp() == getpid()) {
            said += "own group\n";
        }
#endif
        return Write(out, said) ? 3 : 97;
    }
    if (!Write(out, given)) {
        return 97;
    }
    if (mode == "signal") {
#if !defined(_WIN32)
        raise(SIGKILL);
#endif
        return 99;
    }
    if (mode.compare(0, 5, "exit:") == 0) {
        return std::atoi(mode.c_str() + 5);
    }
    return 98;
}
