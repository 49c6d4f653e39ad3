// One input file analysed: which measurement it holds, the per-channel results, and the
// table rows that the report prints for it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/analysis/Measurement.h"
#include "report/analysis/SCurveFit.h"
#include "report/analysis/Summaries.h"
#include "report/read/ResultFile.h"

namespace report {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// One figure of every channel of a slot, named as in the table and the criteria file: the
// 50 % point, the width, the time walk, ... with its unit in the stand's terms. A channel
// without the figure (dead, stuck, hot, no fit, no hits) has none.
struct ChannelFigure {
    std::string name;   // "half_code"
    std::string words;  // "50 % point"
    std::string unit;   // "DAC code"
    int decimals = 2;
    std::array<std::optional<double>, 16> values{};
};

// A number of channels (or points) of a slot with something to say: dead channels, ...
// A flag's count holds the channels that carry it (a dead channel, one without hits): each
// of them fails the criteria, and the slot fails unless the criteria allow that many.
struct SlotCount {
    std::string name;   // "dead_channels"
    std::string words;  // "dead channels (never half the pulses)"
    int value = 0;
    bool flag = false;
    std::array<bool, 16> channels{};  // the channels a flag's count holds
};

// What the operator's criteria (-criteria) said of a slot.
struct Verdict {
    bool judged = false;  // the criteria have a section for the file's measurement
    bool pass = true;     // the chip passed (when judged)
    // Judged on the rows of a run still running: a verdict so far, which no table, picture or
    // page shows as a pass.
    bool soFar = false;
    std::string against;                            // "criteria.ini [CountVsDac]"
    std::array<std::string, 16> channelFailures{};  // empty: the channel passed
    std::vector<std::string> failures;              // why the chip failed
    // The limits the criteria set on the channels' figures, for the pictures to draw.
    struct FigureLimit {
        std::string figure;  // "half_code"
        std::string key;     // "half_code_min"
        double value = 0;
    };
    std::vector<FigureLimit> limits;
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
    // Time scans: per channel the walk and the mean times that rest on noise (NoisyTime),
    // which are left out of every figure and every picture's axes.
    std::array<TimeWalk, 16> walks{};
    Table table;
    // What the slot summary and the criteria judge.
    std::vector<ChannelFigure> figures;
    std::vector<SlotCount> counts;
    std::vector<std::string> notes;  // lines said under the summary (noise points, noisiest)
    std::optional<Verdict> verdict;  // with criteria only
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

// Analyses one row of zeros of the measurement's kind, with a pulse count and then without
// (the noise figures' names say which), and hands each analysis to look: what figures and
// counts the measurement's analysis gives, with their units. Nothing for a measurement that
// writes no slot file.
void AnalyseZeroRow(Measurement measurement, const std::function<void(const AnalysedFile&)>& look);

// One line saying what the file is: "1_1.txt: CountVsDac, 16 codes 0 to 15, 200 pulses".
std::string Describe(const AnalysedFile& analysed);

// The chip's verdict line: "verdict of 1_1.txt against criteria.ini [CountVsDac]: pass".
std::string VerdictLine(const AnalysedFile& analysed);

// The tables as aligned columns, one block per file with its description above it and its
// summary and verdict under it.
void PrintAligned(std::ostream& out, const std::vector<AnalysedFile>& files);
// The tables as TAB-separated lines; a header line before the first row and again wherever
// the columns change (files of different measurements); after every file's channels the
// summaries and verdicts as rows of file, figure, value, unit and channel.
void PrintTsv(std::ostream& out, const std::vector<AnalysedFile>& files);
// One table as TAB-separated lines: its header, then its rows.
void PrintTable(std::ostream& out, const Table& table);

// A number with the given decimals, "-" for none.
std::string Fixed(std::optional<double> value, int decimals);

}  // namespace report
