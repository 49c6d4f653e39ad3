/*
 * Builds the content of the report's HTML page from analysed result files and saves it. For each
 * file PageOf has PagePictures draw the pictures and passes them on to SectionOf, which turns the
 * analysis into tables, alerts and notes. The verdict over all files is set before the sections
 * are added. For a run still going, MarkSoFar rewords a PageContent in place, so it belongs
 * between PageOf and WritePage. WritePage asks the write guard first and only then renders and
 * saves.
 */
#include "report/page/ReportPage.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/SmallFile.h"
#include "report/analysis/SlotSummary.h"
#include "report/render/Plot.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Gives the first match, or -1 when no header has the name; callers must test for that before
// casting to an index.
int ColumnNamed(const Table& table, const std::string& name) {
    for (std::size_t i = 0; i < table.header.size(); ++i) {
        if (table.header[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The picture gnuplot drew; empty when it cannot be read.
std::string ReadPicture(const std::string& path) {
    std::string bytes;
    std::string reason;
    // Any outcome but Read drops what was read, so the caller only has to test for empty bytes.
    if (platform::ReadSmallFile(path, kLargestResultFile, bytes, reason) !=
        platform::ReadOutcome::Read) {
        bytes.clear();
    }
    return bytes;
}

// A folder of its own in the system's temporary folder, for one file's pictures.
fs::path ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int n = 0; n < 1000; ++n) {
        const fs::path folder =
            base / ("pelorin-page-" + std::to_string(stamp) + "-" + std::to_string(n));
        // create_directory is true only when it made the folder itself. A name already taken gives
        // false and the next n is tried, so two reports never share a folder; after 1000 tries the
        // path comes back empty.
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    return {};
}

const char* const kNeedsGnuplot =
    "The pictures need gnuplot, which is not on the PATH of the computer that made this page.";

}  // namespace

PageSection SectionOf(const AnalysedFile& analysed, std::vector<PagePicture> pictures) {
    PageSection section;
    section.title = Describe(analysed);
    // A file not judged keeps passed at true with an empty verdict, so passed means something only
    // beside a verdict text.
    const bool judged = analysed.verdict && analysed.verdict->judged;
    if (judged) {
        section.passed = analysed.verdict->pass;
        section.verdict = VerdictLine(analysed);
        for (const std::string& failure : analysed.verdict->failures) {
            section.alerts.push_back(failure);
        }
    }

    PageTable channels;
    channels.caption = "Channels";
    // A copy, as columns are taken out of it below. It is built first because its rows feed the
    // alerts, though it is shown last.
    channels.table = analysed.table;
    // The file's name heads the section; the rows leave it out.
    if (!channels.table.header.empty() && channels.table.header[0] == "file") {
        // Header and rows lose the same column, and before the lookups below: with "file", "ch",
        // "verdict" the verdict moves from index 2 to 1.
        channels.table.header.erase(channels.table.header.begin());
        for (auto& row : channels.table.rows) {
            row.erase(row.begin());
        }
    }
    // A channel stands out when it failed the criteria or, without criteria, when it has a
    // flag.
    const int markColumn = ColumnNamed(channels.table, judged ? "verdict" : "flags");
    // A channel within its criteria: its cell as the verdict writes it (so far, while the run
    // runs).
    const std::string unmarked =
        judged ? (analysed.verdict->soFar ? "so far within" : "pass") : "ok";
    const int channelColumn = ColumnNamed(channels.table, "ch");
    for (const auto& row : channels.table.rows) {
        const bool marked =
            markColumn >= 0 && row[static_cast<std::size_t>(markColumn)] != unmarked;
        // One entry for each row, marked or not, keeps marked in step with the rows.
        channels.marked.push_back(marked);
        if (marked) {
            // A marked row implies that markColumn was found, so its cast holds. Without a "ch"
            // column the alert begins "channel ?".
            section.alerts.push_back(
                "channel " +
                (channelColumn >= 0 ? row[static_cast<std::size_t>(channelColumn)] : "?") + ": " +
                row[static_cast<std::size_t>(markColumn)]);
        }
    }

    PageTable summary;
    summary.caption = "Summary of the slot";
    summary.table.header = {"figure", "unit", "channels", "mean", "spread", "lowest", "highest"};
    for (const ChannelFigure& figure : analysed.figures) {
        const std::optional<FigureSpread> spread = SpreadOf(figure);
        const std::string words = figure.words + " (" + figure.name + ")";
        // A figure without a spread keeps its row, with 0 channels and dashes, rather than
        // vanishing from the summary.
        if (!spread) {
            summary.table.rows.push_back({words, figure.unit, "0", "-", "-", "-", "-"});
            continue;
        }
        summary.table.rows.push_back({words, figure.unit, std::to_string(spread->channels),
                                      Fixed(spread->mean, figure.decimals),
                                      Fixed(spread->spread, figure.decimals),
                                      Fixed(spread->lowest, figure.decimals) + " (ch " +
                                          std::to_string(spread->lowestChannel) + ")",
                                      Fixed(spread->highest, figure.decimals) + " (ch " +
                                          std::to_string(spread->highestChannel) + ")"});
    }
    PageTable counts;
    counts.caption = "Counts of the slot";
    counts.table.header = {"count", "value"};
    for (const SlotCount& count : analysed.counts) {
        counts.table.rows.push_back(
            {count.words + " (" + count.name + ")", std::to_string(count.value)});
        // Channels that carry a flag stand out.
        counts.marked.push_back(count.flag && count.value > 0);
    }
    // The order of these pushes is the order of the tables: summary, counts, channels. The first
    // two are left out when they have no rows.
    if (!summary.table.rows.empty()) {
        section.tables.push_back(std::move(summary));
    }
    if (!counts.table.rows.empty()) {
        section.tables.push_back(std::move(counts));
    }
    section.notes = analysed.notes;
    section.tables.push_back(std::move(channels));
    section.pictures = std::move(pictures);
    return section;
}

std::vector<PagePicture> PagePictures(const AnalysedFile& analysed,
                                      const std::optional<std::string>& gnuplot) {
    const std::string name = fs::path(analysed.file.path).filename().string();
    std::vector<PagePicture> pictures;
    if (!gnuplot) {
        // Caption, bytes, type, missing: with no picture drawn, the result file's name serves as
        // the caption.
        pictures.push_back({name, "", "", kNeedsGnuplot});
        return pictures;
    }
    const fs::path folder = ScratchFolder();
    if (folder.empty()) {
        pictures.push_back({name, "", "", "No scratch folder for the pictures could be made."});
        return pictures;
    }
    // The plot helpers take a list of files, hence a list of one. The guard is local to this call
    // and learns of the result file through KeepInputs before it is used to choose names.
    std::vector<AnalysedFile> one{analysed};
    guard::WriteGuard guard;
    KeepInputs(one, guard);
    std::string reason;
    const std::vector<PlotFiles> names = PlotNames(one, folder.string(), guard, reason, ".svg");
    // Without names, files stays empty and the chain below stops at its first test, keeping the
    // reason PlotNames gave. Otherwise the script has to be written before gnuplot is started on
    // it.
    const PlotFiles files = names.empty() ? PlotFiles{} : names.front();
    // The pictures gnuplot is told to draw are asked about again just before it starts.
    const bool drawn = !names.empty() && WritePlotFiles(analysed, files, reason) &&
                       PlotFilesFree(files, guard, reason) == guard::Verdict::kWrite &&
                       RunGnuplot(*gnuplot, files.script, reason);
    if (!drawn) {
        pictures.push_back({name, "", "", "The picture could not be drawn: " + reason});
    } else {
        // Either name may be empty, which means that there is no such picture.
        for (const std::string& picture : {files.picture, files.second}) {
            if (picture.empty()) {
                continue;
            }
            // The bytes are taken into memory here because the folder is removed at the end.
            std::string bytes = ReadPicture(picture);
            const bool svg = fs::path(picture).extension() == ".svg";
            pictures.push_back({fs::path(picture).filename().string(), bytes,
                                svg ? "image/svg+xml" : "image/png",
                                bytes.empty() ? "gnuplot drew an empty picture." : ""});
        }
    }
    std::error_code error;
    // Drawn or not, the folder goes. The error is ignored, so a folder that cannot be removed does
    // not cost the page its pictures.
    fs::remove_all(folder, error);
    return pictures;
}

PageContent PageOf(const std::vector<AnalysedFile>& files, const std::vector<PageFact>& facts,
                   const std::optional<std::string>& gnuplot,
                   const std::optional<std::vector<FileOrigin>>& origins,
                   const std::vector<Measurement>& planned) {
    PageContent page;
    page.title = "Pelorin report";
    // A fact "chips" of "101 (slot 1), 7 (slot 2)" gives the title "Pelorin report: chips 101
    // (slot 1), 7 (slot 2)".
    for (const PageFact& fact : facts) {
        if (fact.name == "chips") {
            page.title += ": chips " + fact.value;
        }
    }
    page.facts = facts;
    int judged = 0;
    std::vector<std::string> failed;
    for (const AnalysedFile& analysed : files) {
        if (analysed.verdict && analysed.verdict->judged) {
            ++judged;
            if (!analysed.verdict->pass) {
                failed.push_back(fs::path(analysed.file.path).filename().string());
            }
        }
    }
    // With no file judged the verdict stays empty, which the page takes as no verdict, whatever
    // passed says.
    if (judged > 0) {
        page.passed = failed.empty();
        // With 4 files judged and 1 failed this is "3 of 4"; files not judged count on neither
        // side.
        const std::string of = std::to_string(judged - static_cast<int>(failed.size())) + " of " +
                               std::to_string(judged);
        if (page.passed) {
            page.verdict =
                judged == 1 ? "PASS: the chip passed its criteria"
                            : "PASS: every chip passed its criteria (" + of + " slot files judged)";
        } else {
            std::string names;
            for (const std::string& name : failed) {
                names += (names.empty() ? "" : ", ") + name;
            }
            page.verdict =
                "FAIL: " + names + " did not pass the criteria (" + of + " slot files passed)";
        }
    }
    // Comes after the count over the files because the decision, when there is one, replaces both
    // passed and verdict.
    if (origins) {
        page.decision = Decide(files, *origins, planned);
        page.passed = page.decision->passed;
        page.verdict = page.decision->banner;
    }
    for (const AnalysedFile& analysed : files) {
        // Each file has its own scratch folder and gnuplot run, one after another.
        page.sections.push_back(SectionOf(analysed, PagePictures(analysed, gnuplot)));
    }
    return page;
}

// Call it once per page: it puts its words before the verdicts already there, so a second call
// would prefix them again. passed stays as it was; provisional tells the page not to draw it as
// final.
void MarkSoFar(PageContent& page, const std::string& howFar) {
    const std::string until = "no verdict before the run has ended";
    if (!page.verdict.empty()) {
        page.provisional = true;
        const std::string failed = "FAIL: ";
        if (page.passed) {
            page.verdict =
                "So far, at " + howFar + ": no chip has failed its criteria (" + until + ")";
        } else {
            // rfind from position 0 matches only at the start. "FAIL: 3_1.txt did not pass..."
            // goes on as "3_1.txt did not pass...", while a verdict that begins otherwise is kept
            // whole.
            const std::string what = page.verdict.rfind(failed, 0) == 0
                                         ? page.verdict.substr(failed.size())
                                         : page.verdict;
            page.verdict = "So far, at " + howFar + ": " + what + " (" + until + ")";
        }
    }
    for (PageSection& section : page.sections) {
        // A section that was not judged has nothing to reword and does not become provisional.
        if (section.verdict.empty()) {
            continue;
        }
        section.provisional = true;
        // A pass loses its old text altogether, so the word cannot remain; a failure keeps its
        // text behind the prefix.
        section.verdict = section.passed
                              ? "so far, at " + howFar + ": within its criteria (" + until + ")"
                              : "so far, at " + howFar + ", " + section.verdict;
    }
}

bool PageMayBeWritten(const std::string& path, guard::WriteGuard& guard, const std::string& role,
                      std::string& reason) {
    guard::Write write;
    write.writer = guard::Writer::kPage;
    write.path = path;
    write.role = role;
    return guard.Allows(write, reason);
}

bool WritePage(const std::string& path, const PageContent& page, guard::WriteGuard& guard,
               const std::string& role, std::string& reason) {
    // Asked on every write, even if the caller has asked before, since the file at path may have
    // changed in between. On refusal reason is the guard's own.
    if (!PageMayBeWritten(path, guard, role, reason)) {
        return false;
    }
    // The condition file's save: a reader sees the old page or the new one, never half.
    if (!platform::SaveSmallFile(path, HtmlPage(page), reason)) {
        reason = "cannot write the page " + path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace report
