// The production as one self-contained page (-production -html PAGE): the yield overall and
// per week at its top, each key figure's distribution over the chips with the limits drawn,
// and every chip's row: its last test, verdict and key figures.
#pragma once

#include <optional>
#include <string>

#include "report/analysis/ChipHistory.h"
#include "report/page/HtmlPage.h"
#include "report/production/Production.h"

namespace report {

// The page's content; the pictures drawn by gnuplot (when given) in a scratch folder of the
// system's temporary folder that is removed afterwards.
PageContent ProductionPage(const Production& production, const std::optional<std::string>& gnuplot);

// The page of a chip's history (-chip N -html PAGE): at its top the verdict of its newest run
// of each measurement, then every run with its verdict, then each key figure's trend against
// the runs' dates.
PageContent ChipPage(const ChipTrend& trend, const std::optional<std::string>& gnuplot);

}  // namespace report
