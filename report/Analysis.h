// One input file analysed: which measurement it holds, the per-channel results, and the
// table rows that the report prints for it.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/Measurement.h"
#include "report/ResultFile.h"
#include "report/SCurveFit.h"
#include "report/Summaries.h"

namespace report {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

struct AnalysedFile {
    ResultFile file;
    Measurement measurement = Measurement::kCountVsDac;
    bool measurementGiven = false;    // from the facts, not guessed from the file's content
    std::string recordedBy;           // what the run record gave (FileFacts)
    std::optional<ResultFile> rms;    // the RMS file of a time scan, when there is one
    std::optional<long long> pulses;  // given or known: per scan point
    double referencePulses = 0;       // what count flags are judged against
    std::array<SCurveFit, 16> fits{};
    std::array<CountFlags, 16> flags{};
    std::array<DelayLine, 16> lines{};
    Table table;
};

struct AnalysisSettings {
    double nearNs = 10;  // histogram: hits this close to the peak belong to it
};

// Reads path (and the RMS file the facts name) and analyses it. False, with reason, when a
// file cannot be read, is not a result file, or does not hold what the facts say.
bool AnalyseFile(const std::string& path, const FileFacts& facts, const AnalysisSettings& settings,
                 AnalysedFile& out, std::string& reason);
// The same for a file (and its RMS file) already read: a partial file's whole lines, say.
bool AnalyseResult(ResultFile file, std::optional<ResultFile> rms, const FileFacts& facts,
                   const AnalysisSettings& settings, AnalysedFile& out, std::string& reason);

// Fills the per-channel results and the table of out from its file (and RMS file), as its
// measurement reads them; the file's content must be the measurement's.
void Summarise(AnalysedFile& out, const AnalysisSettings& settings);

// One line saying what the file is: "1_1.txt: CountVsDac, 16 codes 0 to 15, 200 pulses".
std::string Describe(const AnalysedFile& analysed);

// The tables as aligned columns, one block per file with its description above it.
void PrintAligned(std::ostream& out, const std::vector<AnalysedFile>& files);
// The tables as TAB-separated lines; a header line before the first row and again wherever
// the columns change (files of different measurements).
void PrintTsv(std::ostream& out, const std::vector<AnalysedFile>& files);

// A number with the given decimals, "-" for none.
std::string Fixed(std::optional<double> value, int decimals);

}  // namespace report
