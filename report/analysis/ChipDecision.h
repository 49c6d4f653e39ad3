// The decision over a chip pair: for each chip and each measurement whether it passed, failed,
// was not judged (and why), ended with a stand fault or was stopped, or (on a plan's page) was
// not measured; each failure in one line that names the measurement, the channel, the limit,
// the run and its date; and one line per chip, as the terminal report ends and the first
// sheet of the page says it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"
#include "report/analysis/Measurement.h"

namespace report {

// What the run record says of the run that wrote one result file: whose chip it holds and how
// the run ended. Nothing known (known false): the file's chip is unknown and the file stands
// alone, under its own name.
struct FileOrigin {
    bool known = false;
    std::optional<std::int64_t> chip;  // the chip in the file's slot, when the record tells
    std::int64_t slot = 0;             // the slot number the condition file gave it
    std::int64_t run = 0;
    std::string date;  // the run's start, "2027-01-02 10:15 UTC"
    int status = 0;    // the run's exit status
    bool stopped = false;
    std::int64_t pointsDone = 0;
    std::int64_t points = 0;
};

// Exit status of a run whose stand did not answer as it should (a stand fault).
constexpr int kStandFaultStatus = 4;

enum class CellState { kPass, kFail, kNotJudged, kStandFault, kStopped, kNotMeasured };

// The word of a state as the grid and the chip lines write it: "pass", "FAIL", ...
const char* StateWord(CellState state);

// One chip and one measurement: what its files say.
struct DecisionCell {
    Measurement measurement = Measurement::kCountVsDac;
    CellState state = CellState::kNotMeasured;  // until a file of it is found
    bool planned = false;  // the plan was to take it: without a file it is "not measured"
    std::string text;      // the grid's cell: "FAIL: ch 5 dead"
    std::vector<std::string> failures;  // one line each, measurement, limit, run and date
    std::vector<std::string> files;
    std::vector<std::int64_t> runs;
};

struct ChipRow {
    std::string name;  // "chip 102 (slot 2)", or the file's name when its chip is unknown
    std::optional<std::int64_t> chip;
    std::int64_t slot = 0;
    std::vector<DecisionCell> cells;          // one per column of the decision, in its order
    CellState state = CellState::kNotJudged;  // pass, fail or not judged over the whole chip
    std::string line;                         // "chip 102 (slot 2): FAIL: CountVsDac ch 5 dead"
};

struct Decision {
    std::vector<Measurement> columns;  // the measurements of the files (and the plan's)
    std::vector<ChipRow> chips;
    int files = 0;                      // the slot files given
    int judged = 0;                     // of them judged against the criteria
    bool criteria = false;              // criteria were given
    std::vector<std::string> unjudged;  // each file not judged, with why
    std::vector<std::string> failures;  // every failure line of every chip
    std::string banner;                 // the page's first line and the verdict over the pair
    bool passed = false;                // every chip passed
};

// The decision over the files, with the origin of each (same order, or empty: none known) and,
// for a plan's page, the measurements the plan was to take (each one a chip has no file of is
// "not measured").
Decision Decide(const std::vector<AnalysedFile>& files, const std::vector<FileOrigin>& origins,
                const std::vector<Measurement>& planned = {});

// The chip lines as rows of their own for the TAB-separated output: chip, slot, verdict,
// measurements judged, why.
Table DecisionTable(const Decision& decision);

}  // namespace report
