// A chip's history ("-chip N"): every run that the run records name with chip N in one of
// its slots, oldest first, with its date, run, slot, measurement and files, and the summary
// of each of the chip's files that still holds the rows that run wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"
#include "report/analysis/ChipDecision.h"
#include "report/analysis/Criteria.h"
#include "report/analysis/SlotSummary.h"

namespace report {

// The run records to read: each argument that names a run record (a file called
// pelorin-runs.jsonl) is one; for each other argument (a result file or a folder) the
// record beside it and in the folder above it; with no argument, the current folder's.
// Each record once.
std::vector<std::string> RecordsFor(const std::vector<std::string>& arguments);

// One run of the chip in its trend: the run, its date, its measurement, its verdict (with
// criteria) and the key figures of the chip's file.
struct TrendPoint {
    std::int64_t run = 0;
    std::int64_t slot = 0;
    std::string start;  // as the record has it (UTC, ISO 8601)
    Measurement measurement = Measurement::kCountVsDac;
    CellState state = CellState::kNotJudged;
    std::string why;  // the verdict's words: "pass", "FAIL: ch 5 dead", "not judged: ..."
    std::string file;
    std::vector<KeyFigure> figures;
};

// What the history found: the chip's runs whose files could be summarised, oldest first.
struct ChipTrend {
    std::int64_t chip = 0;
    std::vector<std::string> records;
    std::optional<Criteria> criteria;
    std::vector<TrendPoint> points;
    // The record lines that name the chip without the keys a run has, left out: each as
    // "pelorin-runs.jsonl line 3 names chip 101 but not run, start: ...".
    std::vector<std::string> skipped;
};

// Prints the history of chip on out, from the records: with criteria each file's verdict,
// and at the end the chip's trend, per measurement a line per run with its verdict and key
// figures; the trend goes into trend. False, with reason, when no record can be read (none
// found, or this build reads no run record); a line that is not a whole record is passed
// over.
bool PrintChipHistory(std::int64_t chip, const std::vector<std::string>& records,
                      const AnalysisSettings& settings, const std::optional<Criteria>& criteria,
                      std::ostream& out, ChipTrend& trend, std::string& reason);

// The trend as rows of chip, slot, run, date, measurement, figure, value, unit and verdict (as
// the production's rows).
Table TrendTable(const ChipTrend& trend);

}  // namespace report
