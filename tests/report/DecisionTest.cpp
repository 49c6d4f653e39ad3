// The decision over a chip pair, from made-up slot files judged against the example criteria:
// each chip's row of the grid, the one line per chip, the failure lines with their run and
// date, and the files that were not judged, named with why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedFixture.h"
#include "ReportFixtures.h"
#include "report/analysis/ChipDecision.h"
#include "report/analysis/Criteria.h"

namespace {

using report::CellState;
using report::Decision;
using report::FileOrigin;
using report::Measurement;
using report_fixture::ErfHits;
using report_fixture::Line;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A count scan of 200 pulses per code over codes 0 to 15, every channel rising at code 7
// with a width of 0.8 codes; channel dead (never a hit) when given.
std::string CountScan(int dead = -1) {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            values[static_cast<std::size_t>(ch)] =
                ch == dead ? "0" : std::to_string(static_cast<int>(ErfHits(code, 7, 0.8, 200)));
        }
        text += Line(std::to_string(code), values);
    }
    return text;
}

// Out-of-window counts falling from 100 at code 0 to none from code 5 on, every channel.
std::string NoiseScan() {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        text += Line(std::to_string(code),
                     report_fixture::Same(std::to_string(code < 5 ? 100 - 20 * code : 0)));
    }
    return text;
}

report::Criteria Example() {
    report::Criteria criteria;
    std::string reason;
    EXPECT_TRUE(report::ReadCriteria(PELORIN_CRITERIA_EXAMPLE, criteria, reason)) << reason;
    return criteria;
}

report::AnalysedFile Judged(const std::string& text, Measurement measurement,
                            const report::Criteria* criteria) {
    report::FileFacts facts;
    facts.measurement = measurement;
    facts.pulses = 200;
    report::AnalysedFile a = report_fixture::Analysed(text, facts);
    if (criteria != nullptr) {
        report::Judge(a, *criteria);
    }
    return a;
}

FileOrigin Origin(std::int64_t chip, std::int64_t slot, std::int64_t run) {
    FileOrigin o;
    o.known = true;
    o.chip = chip;
    o.slot = slot;
    o.run = run;
    o.date = "2027-01-02 10:15 UTC";
    return o;
}

const report::DecisionCell& CellOf(const Decision& d, std::size_t chip, Measurement m) {
    for (const report::DecisionCell& cell : d.chips.at(chip).cells) {
        if (cell.measurement == m) {
            return cell;
        }
    }
    ADD_FAILURE() << "no column " << report::MeasurementName(m);
    return d.chips.at(chip).cells.at(0);
}

// Chip 102's count scan has a dead channel 5: its cell fails naming the channel, its line
// says so first, the failure line names the limit, the run and its date; chip 101 passes.
TEST(ChipDecision, AChipWithADeadChannelFailsAndItsCellNamesTheChannel) {
    const report::Criteria criteria = Example();
    const std::vector<report::AnalysedFile> files = {
        Judged(CountScan(), Measurement::kCountVsDac, &criteria),
        Judged(CountScan(5), Measurement::kCountVsDac, &criteria)};
    const Decision d = report::Decide(files, {Origin(101, 1, 3), Origin(102, 2, 3)});
    ASSERT_EQ(d.chips.size(), 2u);
    EXPECT_EQ(d.chips[0].name, "chip 101 (slot 1)");
    EXPECT_EQ(d.chips[0].state, CellState::kPass);
    EXPECT_EQ(d.chips[0].line, "chip 101 (slot 1): PASS (1 of 1 measurement)");
    EXPECT_EQ(d.chips[1].state, CellState::kFail);
    const report::DecisionCell& cell = CellOf(d, 1, Measurement::kCountVsDac);
    EXPECT_EQ(cell.state, CellState::kFail);
    EXPECT_EQ(cell.text, "FAIL: ch 5 dead");
    EXPECT_EQ(d.chips[1].line, "chip 102 (slot 2): FAIL: CountVsDac ch 5 dead");
    ASSERT_EQ(d.failures.size(), 1u);
    EXPECT_EQ(d.failures[0],
              "chip 102 (slot 2) CountVsDac: dead_channels 1 (ch 5) above dead_channels_max 0 "
              "(scan.txt, run 3 of 2027-01-02 10:15 UTC)");
    EXPECT_FALSE(d.passed);
    EXPECT_EQ(d.banner.rfind("FAIL: chip 102 (slot 2) failed (1 of 2 chips passed; 2 slot "
                             "files given, 2 judged)",
                             0),
              0u)
        << d.banner;
}

// Each way a file goes unjudged is said in its cell, named in the banner and listed with why;
// none of them passes its chip, and a chip whose files are all unjudged is not judged.
TEST(ChipDecision, EveryFileNotJudgedIsNamedWithWhy) {
    const report::Criteria criteria = Example();
    FileOrigin fault = Origin(101, 1, 4);
    fault.status = report::kStandFaultStatus;
    FileOrigin stopped = Origin(102, 2, 5);
    stopped.stopped = true;
    stopped.pointsDone = 7;
    stopped.points = 16;
    struct Case {
        const char* what;
        report::AnalysedFile file;
        FileOrigin origin;
        CellState state;
        const char* cell;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"a measurement the criteria have no section for",
         Judged(CountScan(), Measurement::kOutOfWindowVsDac, &criteria), Origin(101, 1, 6),
         CellState::kNotJudged, "not judged: no [OutOfWindowVsDac] in the criteria",
         "chip 101 (slot 1): NOT JUDGED: the criteria judge none of its measurements "
         "(OutOfWindowVsDac)"},
        {"no criteria at all", Judged(CountScan(), Measurement::kCountVsDac, nullptr),
         Origin(101, 1, 3), CellState::kNotJudged, "not judged: no criteria",
         "chip 101 (slot 1): NOT JUDGED: no criteria were given (-criteria FILE)"},
        {"a stand fault", Judged(CountScan(), Measurement::kCountVsDac, &criteria), fault,
         CellState::kStandFault, "stand fault (run 4)",
         "chip 101 (slot 1): NOT JUDGED: CountVsDac stand fault (run 4)"},
        {"a stopped run", Judged(CountScan(), Measurement::kCountVsDac, &criteria), stopped,
         CellState::kStopped, "stopped (run 5, 7 of 16 points)",
         "chip 102 (slot 2): NOT JUDGED: CountVsDac stopped (run 5, 7 of 16 points)"},
        {"a file no record names", Judged(CountScan(5), Measurement::kCountVsDac, &criteria),
         FileOrigin(), CellState::kFail, "FAIL: ch 5 dead", "scan.txt: FAIL: CountVsDac ch 5 dead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decision d = report::Decide({c.file}, {c.origin});
        ASSERT_EQ(d.chips.size(), 1u);
        const report::DecisionCell& cell = CellOf(d, 0, c.file.measurement);
        EXPECT_EQ(cell.state, c.state);
        EXPECT_EQ(cell.text, c.cell);
        EXPECT_EQ(d.chips[0].line, c.line);
        EXPECT_FALSE(d.passed);
        const bool judged = c.state == CellState::kFail;
        EXPECT_EQ(d.judged, judged ? 1 : 0);
        EXPECT_EQ(d.unjudged.size(), judged ? 0u : 1u);
        EXPECT_EQ(Contains(d.banner, "; not judged: scan.txt"), !judged) << d.banner;
    }
}

// A plan's page: a measurement the plan was to take that has no file is "not measured" and
// leaves the chip not judged; on any other page a measurement only another chip has is
// nothing of this chip's.
TEST(ChipDecision, APlannedMeasurementWithoutAFileIsNotMeasured) {
    const report::Criteria criteria = Example();
    const std::vector<report::AnalysedFile> files = {
        Judged(CountScan(), Measurement::kCountVsDac, &criteria),
        Judged(CountScan(), Measurement::kCountVsDac, &criteria),
        Judged(NoiseScan(), Measurement::kOutOfWindowVsThresholdUp, &criteria)};
    const std::vector<FileOrigin> origins = {Origin(101, 1, 1), Origin(102, 2, 1),
                                             Origin(102, 2, 2)};
    const Decision page = report::Decide(files, origins);
    EXPECT_EQ(CellOf(page, 0, Measurement::kOutOfWindowVsThresholdUp).text, "-");
    EXPECT_EQ(page.chips[0].state, CellState::kPass);

    const Decision plan = report::Decide(
        files, origins, {Measurement::kCountVsDac, Measurement::kOutOfWindowVsThresholdUp});
    EXPECT_EQ(CellOf(plan, 0, Measurement::kOutOfWindowVsThresholdUp).text, "not measured");
    EXPECT_EQ(plan.chips[0].line,
              "chip 101 (slot 1): NOT JUDGED: OutOfWindowVsThresholdUp not measured");
    EXPECT_EQ(plan.chips[1].state, CellState::kPass);
}

}  // namespace
