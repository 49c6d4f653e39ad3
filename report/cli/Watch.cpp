#include "report/cli/Watch.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"
#include "report/analysis/Criteria.h"
#include "report/page/ReportPage.h"
#include "report/render/Plot.h"

namespace report {
namespace {

namespace fs = std::filesystem;

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether name is "<stem>.<run>.partial" or "<stem>.<run>-<n>.partial".
bool IsPartialOf(const std::string& name, const std::string& stem) {
    const std::string suffix = ".partial";
    if (name.size() <= stem.size() + 1 + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string middle =
        name.substr(stem.size() + 1, name.size() - stem.size() - 1 - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string::npos) {
        return AllDigits(middle);
    }
    return AllDigits(middle.substr(0, dash)) && AllDigits(middle.substr(dash + 1));
}

}  // namespace

std::optional<std::string> FindPartialFile(const std::string& finalPath) {
    const fs::path final(finalPath);
    const fs::path folder = final.has_parent_path() ? final.parent_path() : fs::path(".");
    const std::string stem = final.filename().string();
    std::error_code error;
    std::optional<std::string> newest;
    fs::file_time_type newestTime{};
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsPartialOf(name, stem) || !it->is_regular_file(error)) {
            continue;
        }
        const fs::file_time_type time = it->last_write_time(error);
        if (error) {
            error.clear();
            continue;
        }
        if (!newest || time > newestTime) {
            newestTime = time;
            newest = (final.has_parent_path() ? (folder / name) : fs::path(name)).string();
        }
    }
    return newest;
}

std::string WholeLines(const std::string& text) {
    const std::size_t end = text.rfind('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

namespace {

// What the watcher found of one file at one look.
struct Look {
    bool final = false;              // the run has written the final file
    std::optional<ResultFile> rows;  // the whole rows on disk so far
    std::string state;               // said on the page
};

// The whole rows of the file's partial file (or its final file once the run has put it in
// place), read without writing anything.
Look LookAt(const std::string& path) {
    Look look;
    const std::optional<std::string> partial = FindPartialFile(path);
    std::string reading = partial ? *partial : path;
    if (!partial) {
        if (!platform::FileExists(path)) {
            look.state = path + ": waiting for the run to make its partial file";
            return look;
        }
        look.final = true;
    }
    std::string text;
    std::string reason;
    if (platform::ReadSmallFile(reading, kLargestResultFile, text, reason) !=
        platform::ReadOutcome::Read) {
        look.state = reading + ": " + (reason.empty() ? "gone" : reason);
        return look;
    }
    ResultFile file;
    const std::string whole = WholeLines(text);
    if (whole.empty()) {
        look.state = reading + ": no row yet";
        return look;
    }
    if (!ParseResultText(whole, path, file, reason)) {
        look.state = reading + ": " + reason;
        return look;
    }
    look.state = reading + ": " + std::to_string(file.rows.size()) +
                 (file.rows.size() == 1 ? " row" : " rows");
    look.rows = std::move(file);
    return look;
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : between) + part;
    }
    return text;
}

// The final page: the page -html writes of the final files, the run record's facts taken as
// it takes them.
int FinalPage(const ReportOptions& options, std::ostream& err) {
    ReportOptions final = options;
#if defined(PELORIN_WITH_RECORD)
    TakeRecordedFacts(final, err);
#endif
    std::vector<AnalysedFile> files;
    if (!AnalyseInputs(final, files, err)) {
        return kReportBadInput;
    }
    std::string reason;
    if (!WritePage(*options.watchPage,
                   PageOf(files, RecordedFacts(final.inputs), FindGnuplot(),
                          RecordedOrigins(final.inputs)),
                   reason)) {
        err << "pelorin-report: " << reason << std::endl;
        return kReportPlotFailed;
    }
    err << "pelorin-report: the run has written its final files; " << *options.watchPage
        << " is the final page" << std::endl;
    return kReportDone;
}

}  // namespace

int WatchScan(const ReportOptions& options, std::ostream& err) {
    std::vector<std::string> names;
    for (const ReportInput& input : options.inputs) {
        names.push_back(input.path);
        if (!input.facts.rmsPath.empty()) {
            names.push_back(input.facts.rmsPath);
        }
    }
    err << "pelorin-report: watching " << Joined(names, ", ") << " (the run's partial files, every "
        << kWatchSeconds << " s) into " << *options.watchPage
        << ", until the run has written its final files" << std::endl;
    Criteria criteria;
    if (options.criteria) {
        std::string reason;
        if (!ReadCriteria(*options.criteria, criteria, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportBadInput;
        }
    }
    const std::optional<std::string> gnuplot = FindGnuplot();
    for (;;) {
        bool finished = true;
        std::vector<std::string> states;
        std::vector<AnalysedFile> files;
        for (const ReportInput& input : options.inputs) {
            Look look = LookAt(input.path);
            std::optional<ResultFile> rms;
            bool rmsReady = true;
            if (!input.facts.rmsPath.empty()) {
                Look rmsLook = LookAt(input.facts.rmsPath);
                finished = finished && rmsLook.final;
                states.push_back(rmsLook.state);
                rms = std::move(rmsLook.rows);
                rmsReady = rms.has_value();
            }
            finished = finished && look.final;
            states.push_back(look.state);
            if (!look.rows || !rmsReady) {
                continue;
            }
            // The RMS file may lag its mean times by a row: both are read to the rows they
            // share.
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
            if (AnalyseResult(std::move(*look.rows), std::move(rms), input.facts, options.settings,
                              analysed, reason)) {
                if (options.criteria) {
                    Judge(analysed, criteria);
                }
                files.push_back(std::move(analysed));
            } else {
                states.push_back(reason);
            }
        }
        if (finished) {
            return FinalPage(options, err);
        }
        PageContent page = PageOf(files, {}, gnuplot);
        page.refreshSeconds = kPageReloadSeconds;
        page.status = "The scan is running; this page follows it. " + Joined(states, "; ") + ".";
        std::string reason;
        if (!WritePage(*options.watchPage, page, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportPlotFailed;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kWatchSeconds));
    }
}

}  // namespace report
