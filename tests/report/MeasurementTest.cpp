// The report knows the measurements by the program's own names and file contents: every
// measurement whose slot files it reads is a row of the crate's table, with the same kind of
// slot file, and every row of that table that writes slot files is one the report reads.
#include <gtest/gtest.h>

#include "crate/MeasurementTable.h"
#include "report/analysis/Measurement.h"

namespace {

std::optional<report::Content> ContentOfRow(const stand_crate::MeasurementRow& row) {
    switch (row.slotFiles) {
        case stand_crate::Results::kCounts:
            return report::Content::kCounts;
        case stand_crate::Results::kMeans:
        case stand_crate::Results::kSpreads:
            return report::Content::kTimes;
        case stand_crate::Results::kHistograms:
            return report::Content::kHistogram;
        case stand_crate::Results::kNone:
        default:
            return std::nullopt;
    }
}

TEST(Measurements, TheReportReadsEveryMeasurementThatWritesSlotFilesUnderItsName) {
    int read = 0;
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        const std::optional<report::Content> content = ContentOfRow(row);
        const std::optional<report::Measurement> known = report::MeasurementNamed(row.name);
        ASSERT_EQ(known.has_value(), content.has_value()) << row.name;
        if (known) {
            ++read;
            EXPECT_STREQ(report::MeasurementName(*known), row.name);
            EXPECT_EQ(report::ContentOf(*known), *content) << row.name;
        }
    }
    // And nothing beyond the table: the report's names are the table's.
    int names = 1;
    for (const char c : report::MeasurementNames()) {
        names += c == ',' ? 1 : 0;
    }
    EXPECT_EQ(names, read);
}

}  // namespace
