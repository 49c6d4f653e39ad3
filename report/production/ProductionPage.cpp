/*
 * Builds the content of two pages, one for a whole production and one for a single chip's history,
 * as PageContent values. Both take the same path: facts and verdict first, then tables, then
 * pictures that gnuplot draws into a scratch folder. The pictures are read back into memory and
 * the folder is deleted before the page is returned, so the page holds image bytes and no paths to
 * them. A picture that cannot be had leaves an entry with a sentence saying why, so a page is
 * returned in that case too.
 */
#include "report/production/ProductionPage.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/SmallFile.h"
#include "report/production/ProductionPictures.h"
#include "report/read/ResultFile.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// An empty whole gives "-" instead of a division by zero. The factor 100.0 makes the arithmetic
// floating point: 7 of 8 becomes 87.5, where integers would drop the half.
std::string Percent(int part, int whole) {
    return whole > 0 ? Fixed(100.0 * part / whole, 1) + " %" : "-";
}

// Any state other than a pass or a fail reads as "not judged".
const char* VerdictWord(CellState state) {
    return state == CellState::kPass ? "pass" : state == CellState::kFail ? "fail" : "not judged";
}

// A folder of its own in the system's temporary folder, for the page's pictures.
fs::path ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int n = 0; n < 1000; ++n) {
        fs::path folder =
            base / ("pelorin-production-" + std::to_string(stamp) + "-" + std::to_string(n));
        // create_directory returns true only when it made the folder itself; a name already taken
        // gives false and the next n is tried. The folder is therefore new and holds nothing of
        // anyone else's, which matters because Embedded later removes it with all its contents.
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    // An empty path stands for failure; both page builders test for it before they draw.
    return {};
}

// The drawn pictures as pictures of the page, read back from folder, which is removed.
std::vector<PagePicture> Embedded(const std::vector<DrawnPicture>& drawn,
                                  const std::vector<std::string>& reasons, const fs::path& folder) {
    std::vector<PagePicture> pictures;
    for (const DrawnPicture& each : drawn) {
        std::string bytes;
        std::string why;
        // Clearing bytes after an unsuccessful read makes the entry below carry a reason text in
        // place of image data, so a partly read picture does not reach the page.
        if (platform::ReadSmallFile(each.picture, kLargestResultFile, bytes, why) !=
            platform::ReadOutcome::Read) {
            bytes.clear();
        }
        pictures.push_back({each.caption, bytes, "image/svg+xml",
                            bytes.empty() ? "gnuplot drew an empty picture." : ""});
    }
    for (const std::string& reason : reasons) {
        pictures.push_back({"", "", "", "A picture could not be drawn: " + reason});
    }
    // The folder goes last, once the pictures are in memory; the scripts beside them go with it.
    // With the error code a failed removal does not throw, and the page is still made.
    std::error_code error;
    fs::remove_all(folder, error);
    return pictures;
}

const char* const kNeedsGnuplot =
    "The pictures need gnuplot, which is not on the PATH of the computer that made this page.";

}  // namespace

// Takes trend.points as ordered oldest first: the verdict uses the last point of each measurement,
// and the table prints the points as they come.
PageContent ChipPage(const ChipTrend& trend, const std::optional<std::string>& gnuplot) {
    PageContent page;
    page.title = "Pelorin chip " + std::to_string(trend.chip) + ": its history";
    std::string records;
    for (const std::string& record : trend.records) {
        records += (records.empty() ? "" : ", ") + record;
    }
    page.facts.push_back({"records", records});
    page.facts.push_back({"criteria", trend.criteria ? trend.criteria->path : "none given"});
    // The newest run of each measurement decides.
    std::string newest;
    // A failure outweighs everything, and one unjudged newest run is enough to prevent a pass.
    // Newest runs of pass, fail and unjudged give FAIL; pass and unjudged give NOT JUDGED; passes
    // alone give PASS.
    bool failed = false;
    bool judged = true;
    for (const Measurement m : Measurements()) {
        // Each later point of the measurement replaces the one before, so last ends at the newest
        // run. It stays null for a measurement the chip never had, which then has no say in the
        // verdict.
        const TrendPoint* last = nullptr;
        for (const TrendPoint& p : trend.points) {
            last = p.measurement == m ? &p : last;
        }
        if (last != nullptr) {
            newest += (newest.empty() ? "" : "; ") + std::string(MeasurementName(m)) + " run " +
                      std::to_string(last->run) + ": " + last->why;
            failed = failed || last->state == CellState::kFail;
            judged = judged && (last->state == CellState::kPass || last->state == CellState::kFail);
        }
    }
    // Without any points there is nothing to judge, and verdict and passed keep the values
    // PageContent starts with.
    if (!newest.empty()) {
        page.verdict = std::string(failed   ? "FAIL"
                                   : judged ? "PASS"
                                            : "NOT JUDGED") +
                       " by its " + "newest runs: " + newest;
        page.passed = !failed && judged;
    }
    PageSection runs;
    runs.title = "Runs, oldest first";
    PageTable table;
    table.table.header = {"run", "date", "slot", "measurement", "file", "verdict"};
    for (const TrendPoint& p : trend.points) {
        table.table.rows.push_back({std::to_string(p.run), p.start, std::to_string(p.slot),
                                    MeasurementName(p.measurement), p.file, p.why});
        // One mark per row, in the same order as the rows; a row added without its mark would
        // shift the marks after it.
        table.marked.push_back(p.state == CellState::kFail);
    }
    runs.tables.push_back(table);
    runs.wide = true;
    page.sections.push_back(runs);
    PageSection pictures;
    pictures.title = "Key figures against the runs' dates";
    // No folder is made without gnuplot, so that branch has nothing to remove.
    const fs::path folder = gnuplot ? ScratchFolder() : fs::path();
    if (!gnuplot || folder.empty()) {
        pictures.pictures.push_back(
            {"trend", "", "",
             gnuplot ? "No scratch folder for the pictures could be made." : kNeedsGnuplot});
    } else {
        std::vector<std::string> reasons;
        guard::WriteGuard guard;
        // DrawTrend must finish first: it fills reasons, and Embedded then reads the pictures and
        // deletes the folder they lie in.
        const std::vector<DrawnPicture> drawn =
            DrawTrend(trend, folder.string(), ".svg", gnuplot, guard, reasons);
        pictures.pictures = Embedded(drawn, reasons, folder);
    }
    page.sections.push_back(pictures);
    return page;
}

PageContent ProductionPage(const Production& p, const std::optional<std::string>& gnuplot) {
    PageContent page;
    page.title = "Pelorin production: " + std::to_string(p.chips.size()) +
                 (p.chips.size() == 1 ? " chip" : " chips");
    page.verdict = YieldLine(p);
    // Chips that were not judged do not count against the production: 8 passed of 8 judged is a
    // pass even among 10 chips. With no chip judged the page does not pass, although 0 equals 0.
    page.passed = p.judged > 0 && p.passed == p.judged;
    std::string records;
    for (const std::string& record : p.records) {
        records += (records.empty() ? "" : ", ") + record;
    }
    page.facts.push_back({"records", records});
    page.facts.push_back(
        {"criteria", p.criteria ? p.criteria->path : "none given: the verdicts of the plans"});

    PageSection yield;
    yield.title = "Yield per week of the chips' last tests";
    PageTable weeks;
    weeks.table.header = {"week", "judged", "passed", "yield"};
    for (const WeekYield& week : p.weeks) {
        weeks.table.rows.push_back({week.week.empty() ? "no date" : week.week,
                                    std::to_string(week.judged), std::to_string(week.passed),
                                    Percent(week.passed, week.judged)});
    }
    yield.tables.push_back(weeks);
    page.sections.push_back(yield);

    PageSection spread;
    spread.title = "Key figures over the chips";
    const fs::path folder = gnuplot ? ScratchFolder() : fs::path();
    if (!gnuplot || folder.empty()) {
        spread.pictures.push_back(
            {"distributions", "", "",
             gnuplot ? "No scratch folder for the pictures could be made." : kNeedsGnuplot});
    } else {
        std::vector<std::string> reasons;
        guard::WriteGuard guard;
        const std::vector<DrawnPicture> drawn =
            DrawDistributions(p, folder.string(), ".svg", gnuplot, guard, reasons);
        spread.pictures = Embedded(drawn, reasons, folder);
    }
    page.sections.push_back(spread);

    PageSection chips;
    chips.title = "Chips";
    PageTable rows;
    // The eight headings must stay in step with the eight cells pushed per chip below.
    rows.table.header = {"chip", "slot",    "last test", "runs",
                         "plan", "verdict", "why",       "key figures"};
    for (const ChipTest& chip : p.chips) {
        std::string runs;
        for (const std::int64_t run : chip.runs) {
            runs += (runs.empty() ? "" : ", ") + std::to_string(run);
        }
        std::string figures;
        for (const MeasurementTest& m : chip.measurements) {
            std::string some;
            for (const KeyFigure& f : m.figures) {
                some += (some.empty() ? "" : ", ") + f.name + " " + Fixed(f.value, f.decimals);
            }
            // Measurements are parted by semicolons and their figures by commas; a measurement
            // without figures is still listed, with "-".
            figures += (figures.empty() ? "" : "; ") + std::string(MeasurementName(m.measurement)) +
                       ": " + (some.empty() ? "-" : some);
        }
        // The reason is what follows the first ": " of the chip's line, so "a: b: c" gives "b: c".
        // A line without that separator leaves the cell empty.
        const std::size_t colon = chip.line.find(": ");
        rows.table.rows.push_back(
            {std::to_string(chip.chip), std::to_string(chip.slot), chip.start, runs,
             chip.plan.empty() ? "-" : chip.plan, VerdictWord(chip.state),
             colon == std::string::npos ? "" : chip.line.substr(colon + 2), figures});
        rows.marked.push_back(chip.state == CellState::kFail);
    }
    chips.tables.push_back(rows);
    chips.wide = true;
    page.sections.push_back(chips);
    return page;
}

}  // namespace report
