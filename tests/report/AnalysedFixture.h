// Made-up result files analysed as the report analyses a file, and the cells of the table it
// makes of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "report/analysis/Analysis.h"
#include "support/TestFiles.h"

namespace report_fixture {

// Analyses text written to a file of that name in a new folder; the RMS text too if given.
inline report::AnalysedFile Analysed(const std::string& text, report::FileFacts facts = {},
                                     const std::string& rmsText = "",
                                     report::AnalysisSettings settings = {}) {
    test_files::TempDir dir("report-analysed");
    const std::string path = (dir / "scan.txt").string();
    test_files::WriteBytes(path, text);
    if (!rmsText.empty()) {
        facts.rmsPath = (dir / "scan_rms.txt").string();
        test_files::WriteBytes(facts.rmsPath, rmsText);
    }
    report::AnalysedFile a;
    std::string reason;
    EXPECT_TRUE(report::AnalyseFile(path, facts, settings, a, reason)) << reason;
    return a;
}

// The cell of a channel's row under a column of the table.
inline std::string Cell(const report::AnalysedFile& a, std::size_t channel,
                        const std::string& column) {
    for (std::size_t i = 0; i < a.table.header.size(); ++i) {
        if (a.table.header[i] == column) {
            return a.table.rows.at(channel).at(i);
        }
    }
    ADD_FAILURE() << "no column " << column;
    return "";
}

}  // namespace report_fixture
