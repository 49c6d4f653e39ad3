#include "report/cli/Watch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "crate/MeasurementTable.h"
#include "guard/StandFileNames.h"
#include "guard/WriteGuard.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"
#include "platform/StopSignal.h"
#include "report/analysis/Criteria.h"
#include "report/cli/WatchPlan.h"
#include "report/page/ReportPage.h"
#include "report/page/RunPage.h"
#include "report/read/StandState.h"
#include "report/render/Plot.h"
#include "storage/ResultFormat.h"

namespace report {

std::string WholeLines(const std::string& text) {
    const std::size_t end = text.rfind('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string KeptPageName(const std::string& page, int run) {
    const std::filesystem::path path(page);
    std::filesystem::path kept = path;
    kept.replace_filename(path.stem().string() + "-" + std::to_string(run) +
                          path.extension().string());
    return kept.string();
}

namespace {

// The watcher follows runs through the state files they keep, which a build without the run
// record does not read: there it says so and nothing below is used.
#if defined(PELORIN_WITH_RECORD)

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : between) + part;
    }
    return text;
}

// What the watcher found of one file at one look.
struct Look {
    std::optional<ResultFile> rows;  // the whole rows on disk so far
    std::string state;               // said on the page
    bool missing = false;
};

// The whole rows of the file at reading (a partial file, or the final file), read without
// writing anything; the rows are named final, the file the run makes of them.
Look ReadRows(const std::string& reading, const std::string& final) {
    Look look;
    std::string text;
    std::string reason;
    const platform::ReadOutcome outcome =
        platform::ReadSmallFile(reading, kLargestResultFile, text, reason);
    if (outcome == platform::ReadOutcome::Missing) {
        look.missing = true;
        look.state = reading + ": not there";
        return look;
    }
    if (outcome != platform::ReadOutcome::Read) {
        look.state = reading + ": " + reason;
        return look;
    }
    const std::string whole = WholeLines(text);
    if (whole.empty()) {
        look.state = reading + ": no row yet";
        return look;
    }
    ResultFile file;
    if (!ParseResultText(whole, final, file, reason)) {
        look.state = reading + ": " + reason;
        return look;
    }
    look.state = reading + ": " + std::to_string(file.rows.size()) +
                 (file.rows.size() == 1 ? " row" : " rows");
    look.rows = std::move(file);
    return look;
}

// One slot file of a run as the watcher reads it, with its RMS file where it has one: the
// final names and the files their rows are read from now.
struct Watched {
    std::string final;
    std::string reading;
    std::string rmsFinal;
    std::string rmsReading;
    FileFacts facts;
};

// The analyses of the watched files' rows so far, judged when criteria are given (soFar: as
// a verdict so far, the run not ended); what was found of each file goes into states.
std::vector<AnalysedFile> AnalyseRows(const std::vector<Watched>& watched,
                                      const AnalysisSettings& settings, const Criteria* criteria,
                                      bool soFar, std::vector<std::string>& states) {
    std::vector<AnalysedFile> files;
    for (const Watched& each : watched) {
        Look look = ReadRows(each.reading, each.final);
        states.push_back(look.state);
        std::optional<ResultFile> rms;
        if (!each.rmsReading.empty()) {
            Look rmsLook = ReadRows(each.rmsReading, each.rmsFinal);
            states.push_back(rmsLook.state);
            if (!rmsLook.rows) {
                continue;
            }
            rms = std::move(rmsLook.rows);
        }
        if (!look.rows) {
            continue;
        }
        // The RMS file may lag its mean times by a row: both are read to the rows they share.
        if (rms) {
            const std::size_t shared = std::min(look.rows->rows.size(), rms->rows.size());
            look.rows->rows.resize(shared);
            rms->rows.resize(shared);
            if (shared == 0) {
                continue;
            }
        }
        AnalysedFile analysed;
        std::string reason;
        if (!AnalyseResult(std::move(*look.rows), std::move(rms), each.facts, settings, analysed,
                           reason)) {
            states.push_back(reason);
            continue;
        }
        if (criteria != nullptr) {
            Judge(analysed, *criteria, soFar);
        }
        files.push_back(std::move(analysed));
    }
    return files;
}

// What the watcher's pages are called in messages.
const char* const kWatchRole = "the page (-watch)";

// Writes the page, as the write guard allows it, said on err when it cannot be. The guard
// keeps the files kept where the page goes as they are now, and the watcher's inputs: the
// folder is looked at afresh for every write, since the runs make files there meanwhile.
bool Write(const std::string& path, const PageContent& page, const ReportOptions& options,
           std::ostream& err) {
    guard::WriteGuard guard;
    KeepReportInputs(options, guard);
    std::string reason;
    if (!WritePage(path, page, guard, kWatchRole, reason)) {
        err << "pelorin-report: " << reason << std::endl;
        return false;
    }
    return true;
}

// Waits for the next look, in tenths, so that a stop ends the wait at once.
void Pause(const WatchTiming& timing, const std::function<bool()>& stopped) {
    const auto until = Clock::now() + timing.look;
    while (!stopped() && Clock::now() < until) {
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(100), until - Clock::now()));
    }
}

// "1 min", "2 s", "500 ms": a wait as said.
std::string Said(std::chrono::milliseconds span) {
    if (span < std::chrono::seconds(1)) {
        return std::to_string(span.count()) + " ms";
    }
    return Duration(std::chrono::duration<double>(span).count());
}

// A page that says only what the watcher waits for; it reloads itself.
PageContent WaitingPage(const std::string& title, const std::string& status) {
    PageContent page;
    page.title = title;
    page.status = status;
    page.refreshSeconds = kPageReloadSeconds;
    return page;
}

// Which of a run's files each is, where a record line (which does not say) was read: as in
// the state seen while the run ran, else by its place among the files.
void KnowFiles(RunStateRead& state, const std::vector<GrowingFile>& seen) {
    for (std::size_t i = 0; i < state.files.size(); ++i) {
        GrowingFile& file = state.files[i];
        for (const GrowingFile& earlier : seen) {
            if (file.file < 0 && platform::SameFile(earlier.path, file.path)) {
                file.file = earlier.file;
                if (file.partial.empty()) {
                    file.partial = earlier.partial;
                }
            }
        }
        if (file.file < 0) {
            file.file = static_cast<int>(i);
        }
    }
}

// The state's file that is file number i (0 to 3), if the run writes it.
const GrowingFile* FileNumber(const RunStateRead& state, int i) {
    for (const GrowingFile& file : state.files) {
        if (file.file == i) {
            return &file;
        }
    }
    return nullptr;
}

// The watched files of a run: its slot files, each with its RMS file where its measurement
// writes one; read from their partial files while the run runs (or where the run could not
// put them in place), from the final files once written. The measurement and pulses are
// the run's, unless the command line gave them.
std::vector<Watched> WatchedOf(const RunStateRead& state, const ReportOptions& options) {
    const stand_crate::MeasurementRow* row =
        stand_crate::FindMeasurement(state.measurement.c_str());
    const bool spreads = row != nullptr && row->additionalFiles == stand_crate::Results::kSpreads;
    const auto reading = [&](const GrowingFile& file) {
        return state.running || !file.written ? file.partial : file.path;
    };
    std::optional<Measurement> measurement = MeasurementNamed(state.measurement);
    std::optional<long long> pulses;
    if (state.pulses > 0) {
        pulses = state.pulses;
    }
    if (!options.inputs.empty()) {
        measurement = options.inputs.front().facts.measurement
                          ? options.inputs.front().facts.measurement
                          : measurement;
        pulses = options.inputs.front().facts.pulses ? options.inputs.front().facts.pulses : pulses;
    }
    std::vector<Watched> watched;
    for (int slot = 0; slot < 2; ++slot) {
        const GrowingFile* file = FileNumber(state, slot);
        if (file == nullptr || reading(*file).empty()) {
            continue;
        }
        Watched each;
        each.final = file->path;
        each.reading = reading(*file);
        each.facts.measurement = measurement;
        each.facts.pulses = pulses;
        const GrowingFile* rms = spreads ? FileNumber(state, slot + 2) : nullptr;
        if (rms != nullptr && !reading(*rms).empty()) {
            each.rmsFinal = rms->path;
            each.rmsReading = reading(*rms);
            each.facts.rmsPath = rms->path;
        }
        watched.push_back(each);
    }
    return watched;
}

// The page's facts of the run, from its state: chips, slots, run, date and settings.
std::vector<PageFact> StateFacts(const StandLook& look, const std::vector<Watched>& watched) {
    RecordedRun facts;
    facts.run = look.state.record;
    facts.record = look.statePath;
    std::vector<std::pair<std::string, RecordedRun>> runs;
    runs.reserve(watched.size());
    for (const Watched& each : watched) {
        runs.emplace_back(each.final, facts);
    }
    if (runs.empty()) {
        runs.emplace_back("run", facts);
    }
    return FactsOfRuns(runs);
}

// The page of a run that is running: what it is, how far, the time left, its rows so far,
// every verdict marked as one so far.
PageContent RunningPage(const StandLook& look, const ReportOptions& options,
                        const Criteria* criteria, const std::optional<std::string>& gnuplot) {
    const RunStateRead& state = look.state;
    const std::vector<Watched> watched = WatchedOf(state, options);
    std::vector<std::string> states;
    const std::vector<AnalysedFile> files =
        AnalyseRows(watched, options.settings, criteria, true, states);
    PageContent page = PageOf(files, StateFacts(look, watched), gnuplot);
    const std::string howFar = HowFar(state);
    MarkSoFar(page, howFar);
    AddPlan(page, options.conditionFile, state, criteria, options.settings);
    page.title = "Pelorin: run " + std::to_string(state.run) + " running, " + state.measurement;
    page.refreshSeconds = kPageReloadSeconds;
    const std::string left = TimeLeft(state);
    page.status = "Run " + std::to_string(state.run) + " is running: " + howFar +
                  (left.empty() ? "" : ", " + left) + ". This page reloads itself every " +
                  std::to_string(kPageReloadSeconds) + " s. " + Joined(states, "; ") + ".";
    return page;
}

// What the end of the run left for the page besides its rows: the files not written and
// where their rows are, and the stand's messages.
std::vector<std::string> EndNotes(const RunStateRead& state) {
    std::vector<std::string> notes;
    for (const GrowingFile& file : state.files) {
        if (file.written || state.running) {
            continue;
        }
        std::string note = file.path + " was not written: " +
                           (file.why.empty() ? std::string("the run did not say why") : file.why);
        if (!file.partial.empty() && file.rows > 0) {
            note += "; its " + std::to_string(file.rows) + " rows are in " + file.partial;
        }
        if (file.rowsLost > 0) {
            note += "; " + std::to_string(file.rowsLost) + " rows are lost";
        }
        notes.push_back(note);
    }
    for (const std::string& message : state.messages) {
        notes.push_back(message);
    }
    return notes;
}

// Whether every slot file (and RMS file) of the run was written.
bool AllWritten(const RunStateRead& state) {
    if (state.running) {
        return false;
    }
    for (const GrowingFile& file : state.files) {
        if (!file.written && file.why.rfind("no row", 0) != 0) {
            return false;
        }
    }
    return true;
}

// The final page of a run that has ended or is gone. With every file in place it is the
// page -html makes of the final files (inputs: those the operator named, else the run's),
// with how the run ended; otherwise the page of what its files and partial files hold.
// complete: the page is of the run's final files.
PageContent FinalPage(const StandLook& look, bool gone, const ReportOptions& options,
                      const Criteria* criteria, const std::optional<std::string>& gnuplot,
                      bool& complete, std::ostream& err) {
    const RunStateRead& state = look.state;
    const std::vector<Watched> watched = WatchedOf(state, options);
    PageContent page;
    complete = !gone && AllWritten(state);
    bool made = false;
    if (complete) {
        ReportOptions final = options;
        if (final.inputs.empty()) {
            for (const Watched& each : watched) {
                ReportInput input;
                input.path = each.final;
                input.facts.rmsPath = each.rmsFinal;
                final.inputs.push_back(input);
            }
        }
        TakeRecordedFacts(final, err);
        std::vector<AnalysedFile> files;
        std::ostringstream said;
        made = AnalyseInputs(final, files, said);
        if (made) {
            page =
                PageOf(files, RecordedFacts(final.inputs), gnuplot, RecordedOrigins(final.inputs));
        } else {
            // The files changed since the run wrote them: their rows as they are now.
            err << said.str();
            complete = false;
        }
    }
    std::vector<std::string> states;
    if (!made) {
        // A run gone before its end has no verdict: what its rows hold is one so far.
        const std::vector<AnalysedFile> files =
            AnalyseRows(watched, options.settings, criteria, gone, states);
        page = PageOf(files, StateFacts(look, watched), gnuplot);
        if (gone) {
            MarkSoFar(page, HowFar(state));
        }
    }
    std::string status = Capitalized(HowItEnded(state, gone)) + ".";
    if (gone) {
        status += " The page shows the rows of its partial files.";
    }
    for (const std::string& note : EndNotes(state)) {
        status += " " + note + (note.empty() || note.back() == '.' ? "" : ".");
    }
    if (!states.empty()) {
        status += " " + Joined(states, "; ") + ".";
    }
    page.status = status;
    AddPlan(page, options.conditionFile, state, criteria, options.settings);
    return page;
}

// The run's final page written to PAGE (reloading itself and saying what follows, in the
// watch of the stand) and kept beside it; said on err.
void KeepFinalPage(const StandLook& look, bool gone, const ReportOptions& options,
                   const Criteria* criteria, const std::optional<std::string>& gnuplot,
                   const std::string& next, std::ostream& err) {
    bool complete = false;
    PageContent page = FinalPage(look, gone, options, criteria, gnuplot, complete, err);
    const std::string kept = KeptPageName(*options.watchPage, look.state.run);
    Write(kept, page, options, err);
    page.refreshSeconds = kPageReloadSeconds;
    page.status += " " + next;
    Write(*options.watchPage, page, options, err);
    err << "pelorin-report: " << HowItEnded(look.state, gone) << "; " << kept << " is its page"
        << std::endl;
}

// Every run of the condition file, until stopped.
int WatchStand(const ReportOptions& options, std::ostream& err, const WatchTiming& timing,
               const std::function<bool()>& stopped, const Criteria* criteria) {
    const std::string& condition = options.conditionFile;
    const std::string& pageName = *options.watchPage;
    const std::optional<std::string> gnuplot = FindGnuplot();
    err << "pelorin-report: watching the runs of " << condition << " (its runs' state file "
        << guard::RunStatePathFor(condition) << ", every " << Said(timing.look) << ") into "
        << pageName << ", until Ctrl-C" << std::endl;
    std::optional<int32_t> shown;           // the last run whose final page is written
    std::optional<RunStateRead> following;  // the run shown running
    auto waitingSince = Clock::now();
    bool saidWaiting = false;
    std::string lastReason;
    std::string pendingReason;  // what the last look found the state file to be, if unreadable
    const std::string waitNext = "Waiting for the next run of " + condition + ".";
    bool wrotePage = false;
    bool firstLook = true;
    while (!stopped()) {
        StandLook look = LookAtStand(condition);
        // Watched from before any state file: every run from now on is shown, also one that
        // begins and ends before the next look; those the record has already are not.
        if (firstLook && look.seen == RunSeen::kNone) {
            shown = LastRecordedRun(condition);
        }
        firstLook = false;
        if (look.seen == RunSeen::kUnreadable) {
            // Said when two looks in a row find it so: a run rewrites its state file in place
            // when it ends, and a look at that moment reads it half old, half new.
            if (look.reason == pendingReason && look.reason != lastReason) {
                err << "pelorin-report: " << look.reason << "; looked at again every "
                    << Said(timing.look) << std::endl;
                lastReason = look.reason;
            }
            pendingReason = look.reason;
            Pause(timing, stopped);
            continue;
        }
        pendingReason.clear();
        lastReason.clear();
        const bool known = look.seen != RunSeen::kNone;
        // The run shown running has ended unseen: a next run took its place between two
        // looks. Its end is in the run record.
        if (following && (!known || look.state.run != following->run)) {
            StandLook ended = look;
            std::string reason;
            const bool recorded = FindRunInRecord(condition, following->run, ended.state, reason);
            if (!recorded) {
                ended.state = *following;
            } else {
                KnowFiles(ended.state, following->files);
            }
            KeepFinalPage(ended, !recorded, options, criteria, gnuplot, waitNext, err);
            shown = following->run;
            following.reset();
            wrotePage = true;
        }
        // Runs that began and ended between two looks, while a later one took their place:
        // their ends are in the run record.
        if (known && shown) {
            for (int32_t missed = *shown + 1; missed < look.state.run && !stopped(); ++missed) {
                StandLook ended = look;
                std::string reason;
                if (FindRunInRecord(condition, missed, ended.state, reason)) {
                    KnowFiles(ended.state, {});
                    KeepFinalPage(ended, false, options, criteria, gnuplot, waitNext, err);
                    shown = missed;
                }
            }
        }
        if (look.seen == RunSeen::kRunning) {
            if (!following || following->run != look.state.run) {
                err << "pelorin-report: run " << look.state.run
                    << " has begun: " << look.state.measurement << ", " << HowFar(look.state)
                    << std::endl;
            }
            following = look.state;
            Write(pageName, RunningPage(look, options, criteria, gnuplot), options, err);
            wrotePage = true;
            waitingSince = Clock::now();
            saidWaiting = false;
        } else if (known && shown != look.state.run) {
            KeepFinalPage(look, look.seen == RunSeen::kGone, options, criteria, gnuplot, waitNext,
                          err);
            shown = look.state.run;
            following.reset();
            wrotePage = true;
            waitingSince = Clock::now();
        } else if (!wrotePage) {
            Write(pageName,
                  WaitingPage("Pelorin: waiting for a run of " + condition,
                              "No run of " + condition + " has begun yet; this page shows the " +
                                  "next one when it does."),
                  options, err);
            wrotePage = true;
        }
        if (look.seen != RunSeen::kRunning && !saidWaiting &&
            Clock::now() - waitingSince >= timing.patience) {
            const std::string note = "no run of " + condition + " has begun for " +
                                     Said(timing.patience) +
                                     " (-ini names the condition file the runs use); still waiting";
            err << "pelorin-report: " << note << std::endl;
            saidWaiting = true;
            if (!known) {
                Write(pageName,
                      WaitingPage("Pelorin: waiting for a run of " + condition,
                                  Capitalized(note) + "."),
                      options, err);
            }
        }
        Pause(timing, stopped);
    }
    err << "pelorin-report: the watch has ended; " << pageName << " stays as it is" << std::endl;
    return kReportDone;
}

// Whether the run's state lists one of the files named.
bool WritesOneOf(const RunStateRead& state, const std::vector<std::string>& names) {
    for (const GrowingFile& file : state.files) {
        for (const std::string& name : names) {
            if (platform::SameFile(file.path, name)) {
                return true;
            }
        }
    }
    return false;
}

// The partial files on disk of the result file at path.
std::vector<std::string> PartialFilesOf(const std::string& path) {
    const fs::path final(path);
    const fs::path folder = final.has_parent_path() ? final.parent_path() : fs::path(".");
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (storage_block::IsPartialName(name, final.filename().string())) {
            found.push_back((final.has_parent_path() ? folder / name : fs::path(name)).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The run that writes the files named, until it has ended.
int WatchFiles(const ReportOptions& options, std::ostream& err, const WatchTiming& timing,
               const std::function<bool()>& stopped, const Criteria* criteria) {
    const std::string& condition = options.conditionFile;
    const std::string& pageName = *options.watchPage;
    std::vector<std::string> names;
    for (const ReportInput& input : options.inputs) {
        names.push_back(input.path);
        if (!input.facts.rmsPath.empty()) {
            names.push_back(input.facts.rmsPath);
        }
    }
    const std::string listed = Joined(names, ", ");
    const std::optional<std::string> gnuplot = FindGnuplot();
    err << "pelorin-report: watching " << listed << " into " << pageName << ": the run of "
        << condition << " that writes them, from its state file "
        << guard::RunStatePathFor(condition) << " every " << Said(timing.look)
        << ", until that run has ended" << std::endl;
    std::optional<RunStateRead> followed;
    std::set<std::string> said;
    const auto sayOnce = [&](const std::string& text) {
        if (said.insert(text).second) {
            err << "pelorin-report: " << text << std::endl;
        }
    };
    const auto since = Clock::now();
    std::string waiting;
    std::string pendingReason;
    while (!stopped()) {
        StandLook look = LookAtStand(condition);
        if (look.seen == RunSeen::kUnreadable) {
            // Said when two looks in a row find it so (see the watch of the stand).
            if (look.reason == pendingReason) {
                sayOnce(look.reason);
            }
            pendingReason = look.reason;
            Pause(timing, stopped);
            continue;
        }
        pendingReason.clear();
        const bool known = look.seen != RunSeen::kNone;
        if (followed) {
            if (look.seen == RunSeen::kRunning && look.state.run == followed->run) {
                followed = look.state;
                for (const GrowingFile& file : look.state.files) {
                    if (!platform::FileExists(file.partial)) {
                        sayOnce(file.partial + ", the partial file that run " +
                                std::to_string(followed->run) + " writes " + file.path +
                                " in, is gone (removed while the run runs): its rows cannot be " +
                                "shown; the watch goes on until the run ends");
                    }
                }
                Write(pageName, RunningPage(look, options, criteria, gnuplot), options, err);
                Pause(timing, stopped);
                continue;
            }
            // The run has ended, or is gone.
            StandLook ended = look;
            bool gone = look.seen == RunSeen::kGone;
            if (!known || look.state.run != followed->run) {
                // A next run took its place between two looks: its end is in the record.
                std::string reason;
                gone = !FindRunInRecord(condition, followed->run, ended.state, reason);
                if (gone) {
                    ended.state = *followed;
                } else {
                    KnowFiles(ended.state, followed->files);
                }
            }
            bool complete = false;
            PageContent page = FinalPage(ended, gone, options, criteria, gnuplot, complete, err);
            if (!Write(pageName, page, options, err)) {
                return kReportPlotFailed;
            }
            if (complete) {
                err << "pelorin-report: " << HowItEnded(ended.state, false)
                    << "; it has written its final files; " << pageName << " is the final page"
                    << std::endl;
                return kReportDone;
            }
            err << "pelorin-report: " << HowItEnded(ended.state, gone)
                << ", without all its final files; " << pageName
                << " shows what its files and partial files hold" << std::endl;
            return kReportRunIncomplete;
        }
        if (look.seen == RunSeen::kRunning && WritesOneOf(look.state, names)) {
            followed = look.state;
            err << "pelorin-report: run " << look.state.run << " writes " << listed
                << "; following it" << std::endl;
            Write(pageName, RunningPage(look, options, criteria, gnuplot), options, err);
            Pause(timing, stopped);
            continue;
        }
        // Nothing to follow yet: why, said once each.
        for (const std::string& name : names) {
            for (const std::string& partial : PartialFilesOf(name)) {
                bool live = false;
                if (look.seen == RunSeen::kRunning) {
                    for (const GrowingFile& file : look.state.files) {
                        live = live || platform::SameFile(file.partial, partial);
                    }
                }
                if (!live) {
                    sayOnce(partial + " is a partial file that no running run writes (what a " +
                            "run that was killed left): it is not followed");
                }
            }
        }
        if (known && look.seen != RunSeen::kRunning && WritesOneOf(look.state, names)) {
            sayOnce("the last run that wrote " + listed + ", run " +
                    std::to_string(look.state.run) +
                    ", has ended; waiting for a run that writes them again");
        }
        std::string status = "Waiting for a run of " + condition;
        status += " that writes " + listed + ".";
        if (Clock::now() - since >= timing.patience) {
            std::string note = "No run of " + condition;
            note += " has written " + listed;
            note += " for " + Said(timing.patience);
            note += " (-ini names the condition file the run uses); still waiting";
            sayOnce(note);
            status += " " + note + ".";
        }
        if (status != waiting) {
            Write(pageName, WaitingPage("Pelorin: waiting for " + listed, status), options, err);
            waiting = status;
        }
        Pause(timing, stopped);
    }
    err << "pelorin-report: the watch was stopped before the run of " << listed << " ended; "
        << pageName << " stays as it is" << std::endl;
    return platform::kStoppedStatus;
}

#endif

}  // namespace

int WatchScan(const ReportOptions& options, std::ostream& err, const WatchTiming& timing,
              const std::function<bool()>& stopped) {
#if defined(PELORIN_WITH_RECORD)
    Criteria criteria;
    if (options.criteria) {
        std::string reason;
        if (!ReadCriteria(*options.criteria, criteria, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportBadInput;
        }
    }
    const Criteria* judged = options.criteria ? &criteria : nullptr;
    // A page name forgotten (-watch 1_1.txt 1_2.txt) names one of the run's files as the
    // page: refused before the first look.
    {
        guard::WriteGuard guard;
        KeepReportInputs(options, guard);
        std::string refused;
        if (!PageMayBeWritten(*options.watchPage, guard, kWatchRole, refused)) {
            err << "pelorin-report: " << refused << std::endl;
            return kReportBadInput;
        }
    }
    if (options.inputs.empty()) {
        return WatchStand(options, err, timing, stopped, judged);
    }
    return WatchFiles(options, err, timing, stopped, judged);
#else
    (void)timing;
    (void)stopped;
    err << "pelorin-report: -watch follows the runs from the state file they keep, which this "
           "build does not read (it was built without the run record, nlohmann-json3-dev)"
        << std::endl;
    (void)options;
    return kReportBadInput;
#endif
}

int WatchScan(const ReportOptions& options, std::ostream& err) {
    // The first Ctrl-C ends the watch at its next look; the page stays as it is.
    static std::atomic<bool> stop{false};
    platform::InstallStopRequest(stop);
    return WatchScan(options, err, WatchTiming{}, [] { return platform::StopWasRequested(); });
}

}  // namespace report
