// The summary of a slot under its channel table: for each figure of its channels (the 50 %
// point, the width, the time walk, ...) the mean, the spread, the lowest and the highest over
// the channels that have it, and the counts of flagged channels, in the stand's terms with
// their units.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"

namespace report {

// One figure over the channels of a slot that have it.
struct FigureSpread {
    int channels = 0;
    double mean = 0;
    double spread = 0;  // standard deviation over the channels (n - 1 in the divisor; 0 for one)
    double lowest = 0;
    int lowestChannel = 0;
    double highest = 0;
    int highestChannel = 0;
};
// None when no channel has the figure.
std::optional<FigureSpread> SpreadOf(const ChannelFigure& figure);

// One key figure of a slot: the mean of one figure over the channels that have it, named
// after the figure ("half_code_mean"), as a chip's production row and its trend give it.
struct KeyFigure {
    std::string name;  // "half_code_mean"
    std::string unit;  // "DAC code"
    double value = 0;
    int decimals = 2;
};
// The key figures of the file: one per figure that any channel has.
std::vector<KeyFigure> KeyFigures(const AnalysedFile& analysed);

// The summary's lines for the aligned output: a heading, one line per figure and count, then
// the file's notes (mean times that rest on noise, the noisiest channels).
std::vector<std::string> SummaryLines(const AnalysedFile& analysed);

// The summaries as rows of file, figure, value, unit and channel for the TAB-separated
// output: per figure its _mean, _spread, _lowest, _highest (with their channels) and
// _channels; per count its value.
Table SummaryTable(const std::vector<AnalysedFile>& files);

}  // namespace report
