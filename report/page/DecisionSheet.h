// The first sheet of a chip pair's page: the decision. A grid of chip by measurement (pass,
// fail and the channels, not judged and why, stand fault, stopped, not measured), each chip's
// verdict beside its name, every failure in one line, every file that was not judged named.
// Printed on A4 it stands alone: the details begin on the next sheet.
#pragma once

#include <string>

#include "report/analysis/ChipDecision.h"

namespace report {

// The class of a cell of the grid, for its colour: "pass", "fail", "open" (not judged, stand
// fault, stopped, not measured) or "none" (no file of it).
std::string StateClass(CellState state, bool hasFile);

// The sheet's HTML: the grid (id "decision"), the failures (id "failures"), the files not
// judged (id "unjudged").
std::string DecisionSheetHtml(const Decision& decision);

}  // namespace report
