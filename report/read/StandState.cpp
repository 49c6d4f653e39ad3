/*
 * Judges the latest run of a condition file by two things: whether its state file is held, and
 * what the file says. LookAtStand asks for the holder, reads until two readings in a row agree,
 * parses the text and passes its paths through FromRunFolder; the state and the holder together
 * then choose the RunSeen. Without PELORIN_WITH_RECORD the text is read but not parsed, and a
 * readable file is still reported as kUnreadable.
 */
#include "report/read/StandState.h"

#include <filesystem>
#include <system_error>

#include "guard/StandFileNames.h"
#include "platform/HeldFile.h"
#include "platform/SmallFile.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// A state file is a few kilobytes; one far larger is no state file.
constexpr std::size_t kLargestState = std::size_t{1} << 20;

// How often a state that changes while it is read is read again.
constexpr int kReadings = 5;

}  // namespace

// Works on the path's text alone, so the file need not exist and links are not resolved. With
// "out/a.txt" and run folder "/stand/run", a process in "/stand" gets "run/out/a.txt" and one in
// "/home" gets "/stand/run/out/a.txt".
std::string FromRunFolder(const std::string& path, const std::string& runFolder) {
    fs::path found(path);
    if (found.is_relative() && !runFolder.empty()) {
        found = fs::path(runFolder) / found;
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (!error && found.is_absolute()) {
        const fs::path below = found.lexically_normal().lexically_relative(current);
        if (!below.empty() && *below.begin() != "..") {
            return below.string();
        }
    }
    return found.string();
}

StandLook LookAtStand(const std::string& conditionFile) {
    StandLook look;
    look.statePath = guard::RunStatePathFor(conditionFile);
    std::string reason;
    const platform::Holder holder = platform::HolderOf(look.statePath, reason);
    if (holder == platform::Holder::Missing) {
        look.seen = RunSeen::kNone;
        return look;
    }
    if (holder == platform::Holder::Unknown) {
        look.seen = RunSeen::kUnreadable;
        look.reason = look.statePath + ": " + reason;
        return look;
    }
    std::string text;
    std::string again;
    bool agreed = false;
    // The swap keeps the previous reading in text and leaves the newest in again. The first
    // reading never counts as agreed, or an empty file would match the still empty text.
    for (int reading = 0; reading < kReadings && !agreed; ++reading) {
        text.swap(again);
        const platform::ReadOutcome outcome =
            platform::ReadSmallFile(look.statePath, kLargestState, again, reason);
        if (outcome == platform::ReadOutcome::Missing) {
            look.seen = RunSeen::kNone;
            return look;
        }
        if (outcome != platform::ReadOutcome::Read) {
            look.seen = RunSeen::kUnreadable;
            look.reason = look.statePath + ": " + reason;
            return look;
        }
        agreed = reading > 0 && text == again;
    }
#if defined(PELORIN_WITH_RECORD)
    if (!agreed || !ParseRunState(again, look.state, reason)) {
        look.seen = RunSeen::kUnreadable;
        look.reason = look.statePath + ": " + (agreed ? reason : "it changes as it is read");
        return look;
    }
    for (GrowingFile& file : look.state.files) {
        file.path = FromRunFolder(file.path, look.state.workingDirectory);
        // An empty partial must stay empty: joined to the run's folder it would become the path of
        // that folder.
        if (!file.partial.empty()) {
            file.partial = FromRunFolder(file.partial, look.state.workingDirectory);
        }
    }
    // An end written in the file outweighs the holder: a run that has said so counts as ended even
    // while it still holds the file.
    if (!look.state.running) {
        look.seen = RunSeen::kEnded;
    } else if (holder == platform::Holder::Running ||
               platform::HolderOf(look.statePath, reason) == platform::Holder::Running) {
        // (Asked again: a next run may have put its own file in place, held before it got
        // the name, after the first question and before the reading.)
        look.seen = RunSeen::kRunning;
    } else {
        look.seen = RunSeen::kGone;
    }
#else
    (void)agreed;
    look.seen = RunSeen::kUnreadable;
    look.reason = look.statePath +
                  ": this build reads no state file (it was built without the run record, "
                  "nlohmann-json3-dev)";
#endif
    return look;
}

}  // namespace report
