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

std::string Percent(int part, int whole) {
    return whole > 0 ? Fixed(100.0 * part / whole, 1) + " %" : "-";
}

const char* VerdictWord(CellState state) {
    return state == CellState::kPass ? "pass" : state == CellState::kFail ? "fail" : "not judged";
}

// A folder of its own in the system's temporary folder, for the page's pictures.
fs::path ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int n = 0; n < 1000; ++n) {
        const fs::path folder =
            base / ("pelorin-production-" + std::to_string(stamp) + "-" + std::to_string(n));
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    return {};
}

}  // namespace

PageContent ProductionPage(const Production& p, const std::optional<std::string>& gnuplot) {
    PageContent page;
    page.title = "Pelorin production: " + std::to_string(p.chips.size()) +
                 (p.chips.size() == 1 ? " chip" : " chips");
    page.verdict = YieldLine(p);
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
             gnuplot ? "No scratch folder for the pictures could be made."
                     : "The pictures need gnuplot, which is not on the PATH of the computer "
                       "that made this page."});
    } else {
        std::vector<std::string> reasons;
        for (const DrawnPicture& drawn :
             DrawDistributions(p, folder.string(), ".svg", gnuplot, reasons)) {
            std::string bytes;
            std::string why;
            if (platform::ReadSmallFile(drawn.picture, kLargestResultFile, bytes, why) !=
                platform::ReadOutcome::Read) {
                bytes.clear();
            }
            spread.pictures.push_back({drawn.caption, bytes, "image/svg+xml",
                                       bytes.empty() ? "gnuplot drew an empty picture." : ""});
        }
        for (const std::string& reason : reasons) {
            spread.pictures.push_back({"", "", "", "A picture could not be drawn: " + reason});
        }
        std::error_code error;
        fs::remove_all(folder, error);
    }
    page.sections.push_back(spread);

    PageSection chips;
    chips.title = "Chips";
    PageTable rows;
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
            figures += (figures.empty() ? "" : "; ") + std::string(MeasurementName(m.measurement)) +
                       ": " + (some.empty() ? "-" : some);
        }
        const std::size_t colon = chip.line.find(": ");
        rows.table.rows.push_back(
            {std::to_string(chip.chip), std::to_string(chip.slot), chip.start, runs,
             chip.plan.empty() ? "-" : chip.plan, VerdictWord(chip.state),
             colon == std::string::npos ? "" : chip.line.substr(colon + 2), figures});
        rows.marked.push_back(chip.state == CellState::kFail);
    }
    chips.tables.push_back(rows);
    page.sections.push_back(chips);
    return page;
}

}  // namespace report
