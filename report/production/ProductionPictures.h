// The pictures of a production: for each key figure its distribution over the chips, a
// histogram with the chips that failed that measurement stacked in red on those that passed,
// and the criteria's limits of the figure drawn as lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guard/WriteGuard.h"
#include "report/analysis/ChipHistory.h"
#include "report/analysis/Criteria.h"
#include "report/production/Production.h"

namespace report {

// The criteria's limits of the distribution's figure (its channel figure's FIGURE_min and
// FIGURE_max in the measurement's section); none without criteria.
std::vector<Limit> LimitsOf(const FigureDistribution& distribution,
                            const std::optional<Criteria>& criteria);

// The gnuplot script that draws the distribution into picture (".png" or ".svg"), its
// histogram's bins in the script itself. False, with reason, for a path gnuplot could not be
// given safely.
bool DistributionScript(const FigureDistribution& distribution, const std::vector<Limit>& limits,
                        const std::string& picture, std::string& script, std::string& reason);

// The name of a distribution's plot files inside folder, without the extension:
// "production-CountVsDac-half_code_mean".
std::string DistributionName(const FigureDistribution& distribution, const std::string& folder);

// Draws every distribution of the production with gnuplot into folder, pictures of the
// extension given (".png" beside the operator's plot files, ".svg" for the page); each
// script beside its picture. The pictures drawn, in the distributions' order; what could not
// be drawn is said in reasons, and so is a script or picture that guard refuses (a file the
// stand keeps, an input, something that is no plain file), which is not drawn.
struct DrawnPicture {
    std::string caption;
    std::string script;
    std::string picture;
};
std::vector<DrawnPicture> DrawDistributions(const Production& production, const std::string& folder,
                                            const std::string& extension,
                                            const std::optional<std::string>& gnuplot,
                                            guard::WriteGuard& guard,
                                            std::vector<std::string>& reasons);

// A chip's trend: per key figure a picture of its value against the run's date, each run a
// point named by its number, a failed run drawn red, the criteria's limits as lines. Drawn as
// DrawDistributions draws ("chip-101-CountVsDac-half_code_mean" in folder).
std::vector<DrawnPicture> DrawTrend(const ChipTrend& trend, const std::string& folder,
                                    const std::string& extension,
                                    const std::optional<std::string>& gnuplot,
                                    guard::WriteGuard& guard, std::vector<std::string>& reasons);

}  // namespace report
