// The production at a glance ("-production"): every chip that the records of one or more
// stands name, with its last test (date, runs, plan), its verdict, its key figures per
// measurement (the slot's mean of each figure of its channels), the yield overall and per
// week, and each figure's spread over all chips.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"
#include "report/analysis/ChipDecision.h"
#include "report/analysis/Criteria.h"
#include "report/analysis/SlotSummary.h"

namespace report {

// What the chip's last test says of one measurement.
struct MeasurementTest {
    Measurement measurement = Measurement::kCountVsDac;
    std::int64_t run = 0;
    std::string start;  // the run's start as the record has it (UTC, ISO 8601)
    std::string file;
    CellState state = CellState::kNotJudged;
    std::string why;  // the grid's words: "FAIL: ch 5 dead", "not judged: ..."
    std::vector<KeyFigure> figures;
};

struct ChipTest {
    std::int64_t chip = 0;
    std::int64_t slot = 0;
    std::string start;  // the start of its last run
    std::vector<std::int64_t> runs;
    std::string plan;    // the plan of its last test; empty: runs outside a plan
    std::string record;  // the record it was found in
    CellState state = CellState::kNotJudged;
    std::string line;  // "chip 102 (slot 2): FAIL: CountVsDac ch 5 dead"
    std::vector<MeasurementTest> measurements;
};

// Chips passed of chips judged in one ISO week ("2027-W01") of their last test.
struct WeekYield {
    std::string week;
    int judged = 0;
    int passed = 0;
};

struct Production {
    std::vector<std::string> records;  // the records read
    std::vector<ChipTest> chips;       // by chip number
    int judged = 0;
    int passed = 0;
    std::vector<WeekYield> weeks;    // oldest first
    int filesAnalysed = 0;           // result files read (runs outside a plan, or -criteria)
    int plans = 0;                   // chips whose last test is a plan\'s verdict
    std::vector<std::string> notes;  // said on standard error: files gone or changed, ...
    std::optional<Criteria> criteria;
};

// The run records to read (each with the record of plans beside it): a record named as such
// (pelorin-runs.jsonl; a pelorin-plans.jsonl named stands for the run record beside it), or a
// folder's; none given: the current folder's. Each once.
std::vector<std::string> ProductionRecords(const std::vector<std::string>& arguments);

// Gathers the production from the records: each chip's last test, judged against the criteria
// when given. False, with reason, when a record cannot be read or none is found.
bool GatherProduction(const std::vector<std::string>& records,
                      const std::optional<Criteria>& criteria, const AnalysisSettings& settings,
                      Production& production, std::string& reason);

// Seconds since 1970-01-01 UTC of a time "2027-01-02T19:31:05.123Z" (to the second); false
// when it is no such time.
bool EpochSeconds(const std::string& time, double& seconds);

// The ISO week of a date "2027-01-02..." ("2026-W53"); empty when it is no date.
std::string IsoWeek(const std::string& date);

// The production's figures as rows of chip, slot, run, date, measurement, figure, value, unit
// and verdict, for a production database.
Table ProductionTable(const Production& production);

// The line of the yield: "yield: 9 of 10 chips judged passed (90.0 %); 1 not judged".
std::string YieldLine(const Production& production);

// The production as the terminal shows it: a line per chip, then the yield overall and per
// week, then each figure's spread over the chips.
void PrintProduction(std::ostream& out, const Production& production);

// The values of every key figure over the chips, by measurement and figure.
struct FigureDistribution {
    Measurement measurement = Measurement::kCountVsDac;
    std::string figure;       // "half_code_mean"
    std::string limitFigure;  // the channel figure whose limits hold: "half_code"
    std::string unit;
    int decimals = 2;
    std::vector<double> values;
    std::vector<std::int64_t> chips;  // whose value each is
    std::vector<bool> failed;         // the chip failed that measurement
};
std::vector<FigureDistribution> Distributions(const Production& production);

}  // namespace report
