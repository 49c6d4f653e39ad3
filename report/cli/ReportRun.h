// The report's command line and its run: read the files, print the tables, draw the plots.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "guard/WriteGuard.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/ChipDecision.h"
#include "report/analysis/Measurement.h"
#include "report/page/HtmlPage.h"
#include "report/read/RecordedRun.h"

namespace report {

// Exit statuses of pelorin-report.
constexpr int kReportDone = 0;
constexpr int kReportBadInput = 2;    // an option or an input file is not usable; nothing printed
constexpr int kReportPlotFailed = 3;  // the tables were printed, a plot could not be made
constexpr int kReportChipFailed = 5;  // the tables were printed, a chip failed its criteria
// -watch of named files: the run ended without its final files (it was killed, or could
// not write one); the page shows what its partial files held.
constexpr int kReportRunIncomplete = 6;

struct ReportInput {
    std::string path;
    FileFacts facts;
};

struct ReportOptions {
    bool help = false;
    bool tsv = false;
    std::optional<std::string> plotFolder;
    std::optional<std::string> htmlPage;   // the page of the files (-html)
    std::optional<std::string> watchPage;  // the page of a running scan (-watch)
    std::optional<std::string> criteria;   // the criteria file (-criteria)
    // The condition file whose runs -watch follows (-ini); Condition.ini when not given.
    std::string conditionFile = "Condition.ini";
    std::optional<long long> chip;  // -chip: the chip whose runs to list
    bool production = false;        // -production: every chip of the records
    AnalysisSettings settings;
    std::vector<ReportInput> inputs;
};

// Reads the arguments (without the program's name). False, with reason, for an unknown
// option, a value that is missing or does not fit, or no file at all.
bool ParseReportOptions(const std::vector<std::string>& arguments, ReportOptions& options,
                        std::string& reason);

#if defined(PELORIN_WITH_RECORD)
// Where the command line left an input's measurement or pulse count open ("-measurement" and
// "-pulses" hold for every file when given), takes it from the run record's line of the run
// that wrote the file (FindRecordedRun: pelorin-runs.jsonl beside the file, in its
// parent folder or in the current folder). A line that names the file but no longer
// describes it is said on err as a warning, and the file is read without it.
void TakeRecordedFacts(ReportOptions& options, std::ostream& err);
#endif

// The page's facts of the files' runs from the run records: chips, slots, runs, dates and
// settings; none without the record.
std::vector<PageFact> RecordedFacts(const std::vector<ReportInput>& inputs);
// The same facts of files and the record's lines of their runs (the file, its run).
std::vector<PageFact> FactsOfRuns(const std::vector<std::pair<std::string, RecordedRun>>& runs);

// Whose chip each input holds and how its run ended, from the run records (in the inputs'
// order; an input no record names has an origin not known).
std::vector<FileOrigin> RecordedOrigins(const std::vector<ReportInput>& inputs);

// Analyses the files of the inputs and judges them against the criteria file when there is
// one, as RunReport does, without printing. False, with the reasons said on err, when the
// criteria file or a result file is not usable.
bool AnalyseInputs(const ReportOptions& options, std::vector<AnalysedFile>& files,
                   std::ostream& err);
// Whether a chip (slot file) was judged and failed.
bool AnyChipFailed(const std::vector<AnalysedFile>& files);

// Keeps the report's inputs in guard (result files, RMS files, the criteria file), so that no
// page or plot file replaces one of them.
void KeepReportInputs(const ReportOptions& options, guard::WriteGuard& guard);

// The usage text.
void PrintReportHelp(std::ostream& out);

// Analyses every input, prints the tables on out, and with a plot folder writes the plots
// and renders them when gnuplot is on the PATH. Messages go to err. Returns the exit status.
int RunReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace report
