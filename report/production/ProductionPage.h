// The production as one self-contained page (-production -html PAGE): the yield overall and
// per week at its top, each key figure's distribution over the chips with the limits drawn,
// and every chip's row: its last test, verdict and key figures.
#pragma once

#include <optional>
#include <string>

#include "report/page/HtmlPage.h"
#include "report/production/Production.h"

namespace report {

// The page's content; the pictures drawn by gnuplot (when given) in a scratch folder of the
// system's temporary folder that is removed afterwards.
PageContent ProductionPage(const Production& production, const std::optional<std::string>& gnuplot);

}  // namespace report
