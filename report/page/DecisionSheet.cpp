/*
 * Writes the decision as one HTML string: the grid with a row per chip, then the lists of failures
 * and of files not judged. StateClass gives both the chip's verdict and its measurement cells
 * their colour class. Names, cell texts and list lines pass through HtmlEscape, so a "<" in them
 * cannot break the markup.
 */
#include "report/page/DecisionSheet.h"

#include "report/page/HtmlPage.h"

namespace report {

std::string StateClass(CellState state, bool hasFile) {
    switch (state) {
        case CellState::kPass:
            return "pass";
        case CellState::kFail:
            return "fail";
        case CellState::kNotMeasured:
            // The one state where the file matters: a file without a measurement stays "open", no
            // file at all is "none".
            return hasFile ? "open" : "none";
        case CellState::kNotJudged:
        case CellState::kStandFault:
        case CellState::kStopped:
        default:
            return "open";
    }
}

std::string DecisionSheetHtml(const Decision& decision) {
    std::string html =
        "<table class=\"grid\" id=\"decision\">\n<thead><tr><th class=\"text\">chip</th>"
        "<th class=\"text\">verdict</th>";
    for (const Measurement m : decision.columns) {
        html += "<th class=\"text\">" + HtmlEscape(MeasurementName(m)) + "</th>";
    }
    html += "</tr></thead>\n<tbody>\n";
    for (const ChipRow& row : decision.chips) {
        // Any state but pass and fail, a stand fault or a stop included, reads NOT JUDGED.
        const std::string word = row.state == CellState::kPass   ? "PASS"
                                 : row.state == CellState::kFail ? "FAIL"
                                                                 : "NOT JUDGED";
        html += "<tr><th class=\"text\">" + HtmlEscape(row.name) + "</th><td class=\"cell " +
                StateClass(row.state, true) + "\">" + word + "</td>";
        // Cells are placed by position, so they must come in the order of decision.columns to
        // stand under the right heading.
        for (const DecisionCell& cell : row.cells) {
            html += "<td class=\"cell " + StateClass(cell.state, !cell.files.empty()) +
                    "\" data-measurement=\"" + HtmlEscape(MeasurementName(cell.measurement)) +
                    "\">" + HtmlEscape(cell.text) + "</td>";
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    // An empty list leaves out its heading too, so the id exists only when there are failures.
    if (!decision.failures.empty()) {
        html += "<h3>Failures</h3>\n<ul class=\"alerts\" id=\"failures\">\n";
        for (const std::string& line : decision.failures) {
            html += "<li>" + HtmlEscape(line) + "</li>\n";
        }
        html += "</ul>\n";
    }
    if (!decision.unjudged.empty()) {
        html += "<h3>Not judged</h3>\n<ul class=\"unjudged\" id=\"unjudged\">\n";
        for (const std::string& line : decision.unjudged) {
            html += "<li>" + HtmlEscape(line) + "</li>\n";
        }
        html += "</ul>\n";
    }
    return html;
}

}  // namespace report
