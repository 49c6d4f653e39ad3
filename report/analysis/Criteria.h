// The operator's limits per figure ("-criteria FILE"): an INI file with a section per
// measurement ([CountVsDac], ...) and keys FIGURE_min and FIGURE_max, where FIGURE is a
// figure of the channels (half_code, width_code, walk_ns, ...: a column of the summary) or a
// count of the slot (dead_channels, noise_points, ...). A channel's figure outside its
// limits fails the channel and its chip (slot); a count outside its limits fails the chip.
// A channel with a flag (dead, stuck, hot, nofit, no hits) fails as a channel, and its chip
// fails when more channels carry the flag than FLAG_channels_max allows (none when the
// section does not say).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ini/CIniFile.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/Measurement.h"

namespace report {

struct Limit {
    std::string key;     // as the file spells it: "width_code_max"
    std::string figure;  // "width_code"
    bool upper = true;   // _max; _min otherwise
    double value = 0;
};

struct Criteria {
    std::string path;
    std::map<Measurement, std::vector<Limit>> limits;  // by section, in the file's order
};

// Reads the criteria file with the project's INI reader. False, with reason, when it cannot
// be read, or names a section that is no measurement of the report, a key that is no figure
// of that measurement with _min or _max, a value that is not a number, a key or section
// twice, or holds a line that is none of these (comments after ";" and blank lines are fine).
bool ReadCriteria(const std::string& path, Criteria& criteria, std::string& reason);

// The same for the lines of a file already read (a test plan holds its criteria among its
// steps): only the lines whose entry in lines is true (all of them when lines is empty),
// each named in a reason as where followed by " line N"; path is what the verdicts name.
bool ReadCriteriaLines(CIniFile& ini, const std::string& where, const std::string& path,
                       const std::vector<bool>& lines, Criteria& criteria, std::string& reason);

// Judges the analysed slot file against the criteria: fills its verdict and, when the
// criteria have a section for its measurement, adds the column "verdict" to its table.
// soFar: the rows are those of a run still running, and the verdict is one so far (its
// channels' cells say "so far within" or "so far fail: ...").
void Judge(AnalysedFile& analysed, const Criteria& criteria, bool soFar = false);

// The text of a channel's cell in the column "verdict".
std::string ChannelVerdictCell(const Verdict& verdict, std::size_t channel);

}  // namespace report
