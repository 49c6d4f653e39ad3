// The slot summary and the verdict against the operator's criteria, on hand-made slot files:
// a slot with a dead, a stuck, a hot and a noisy (wide) channel among good ones, judged
// against the example criteria file the repository ships; and criteria files that are
// refused with the line at fault.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/Criteria.h"
#include "report/analysis/SlotSummary.h"
#include "support/TestFiles.h"

namespace {

using report_fixture::ErfHits;
using report_fixture::Line;

// Follows a made-up scan from its text to a verdict: BadSlot writes the counts, Analysed has the
// report analyse them, ReadCriteria loads limits, and Judge sets the verdict and the table's last
// column, which the tests then read back. Judge needs an analysed file and criteria already read,
// and may be called again on the same file with other criteria, the new verdict taking the place
// of the old. CountNamed and FigureNamed return pointers into the analysed file, good only while
// it lives, or null when nothing has the name.
const report::SlotCount* CountNamed(const report::AnalysedFile& a, const std::string& name) {
    for (const report::SlotCount& count : a.counts) {
        if (count.name == name) {
            return &count;
        }
    }
    return nullptr;
}

const report::ChannelFigure* FigureNamed(const report::AnalysedFile& a, const std::string& name) {
    for (const report::ChannelFigure& figure : a.figures) {
        if (figure.name == name) {
            return &figure;
        }
    }
    return nullptr;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 1000 pulses per code, codes 0 to 15; good channels rise at 6 + 0.2 * ch with a width of
// 0.8 codes. Channel 2 is dead, 5 stuck, 9 hot (half as much again on the plateau), 12
// noisy (a width of 3 codes).
std::string BadSlot() {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            // The half-way point moves with the channel: 6 for channel 0, 6.6 for channel 3, 9 for
            // channel 15. With a width of 0.8, codes 0 and 15 both lie at least 7.5 widths away
            // from each of these, so every good channel shows its whole rise.
            double hits = ErfHits(code, 6 + 0.2 * ch, 0.8, 1000);
            if (ch == 2) {
                // The same count at every code, here and for the stuck channel below, leaves no
                // rise from which a 50 % point or a width could be taken.
                hits = 0;
            } else if (ch == 5) {
                hits = 1000;
            } else if (ch == 9) {
                // A plateau of 1500 is more hits than the 1000 pulses sent, which marks the
                // channel as hot; its width stays that of a good one.
                hits = ErfHits(code, 7, 0.8, 1500);
            } else if (ch == 12) {
                // The codes reach only 7/3 widths below and 8/3 above the middle, so this rise
                // fills nearly the whole scan but can still be fitted.
                hits = ErfHits(code, 7, 3, 1000);
            }
            // Rounded to a whole number first, because hits are counts and to_string of a double
            // would add decimals.
            values[static_cast<std::size_t>(ch)] = std::to_string(std::lround(hits));
        }
        text += Line(std::to_string(code), values);
    }
    return text;
}

// The caller owns the folder, so the scan stays on disk after the analysis and criteria files can
// be put beside it. A failed analysis is reported without ending the test, and the result is
// returned as it stands.
report::AnalysedFile Analysed(const test_files::TempDir& dir, const std::string& name,
                              const std::string& text, report::FileFacts facts) {
    const std::string path = (dir / name).string();
    test_files::WriteBytes(path, text);
    report::AnalysedFile a;
    std::string reason;
    EXPECT_TRUE(report::AnalyseFile(path, facts, {}, a, reason)) << reason;
    return a;
}

TEST(SlotSummary, CountsEachFlagAndSpreadsTheFiguresOfTheChannelsThatFit) {
    test_files::TempDir dir("report-criteria");
    report::FileFacts facts;
    // The flags are relative to this number: with 1000 pulses a channel that never reaches 500
    // hits counts as dead.
    facts.pulses = 1000;
    const report::AnalysedFile a = Analysed(dir, "bad.txt", BadSlot(), facts);
    EXPECT_EQ(CountNamed(a, "dead_channels")->value, 1);
    EXPECT_EQ(CountNamed(a, "stuck_channels")->value, 1);
    EXPECT_EQ(CountNamed(a, "hot_channels")->value, 1);
    // The count says how many channels are flagged, and this array, indexed by channel, says
    // which. Both are checked, since a count of 1 could come from the wrong channel.
    EXPECT_TRUE(CountNamed(a, "dead_channels")->channels[2]);
    EXPECT_TRUE(CountNamed(a, "stuck_channels")->channels[5]);
    EXPECT_TRUE(CountNamed(a, "hot_channels")->channels[9]);
    // The 50 % points of the channels that fit: neither the dead nor the stuck channel.
    const report::ChannelFigure* half = FigureNamed(a, "half_code");
    ASSERT_NE(half, nullptr);
    // A channel without a fit holds no value instead of 0, which would pull down the mean and
    // become the lowest figure.
    EXPECT_FALSE(half->values[2].has_value());
    EXPECT_FALSE(half->values[5].has_value());
    const std::optional<report::FigureSpread> width =
        report::SpreadOf(*FigureNamed(a, "width_code"));
    ASSERT_TRUE(width.has_value());
    // The tolerance leaves room for the fit and for the rounding of the hits to whole numbers.
    EXPECT_NEAR(width->highest, 3, 0.05);  // the noisy channel
    EXPECT_EQ(width->highestChannel, 12);
    EXPECT_NEAR(width->lowest, 0.8, 0.05);
    // Mean and spread over the good channels' 50 % points, 6 + 0.2 * ch.
    std::vector<double> good;
    for (const int ch : {0, 1, 3, 4, 6, 7, 8, 10, 11, 13, 14, 15}) {
        good.push_back(6 + 0.2 * ch);
    }
    const std::optional<report::FigureSpread> halves = report::SpreadOf(*half);
    ASSERT_TRUE(halves.has_value());
    // Twelve good channels and the noisy one make 13; the hot one would make it 14, and the test
    // accepts either.
    EXPECT_GE(halves->channels, 13);  // the good ones and the noisy one, the hot one if it fits
    // Channel 0 has the lowest point, 6, and channel 15 the highest, 6 + 0.2 * 15 = 9. The hot and
    // the noisy channel, both made with 7, lie between them and do not disturb the ends.
    EXPECT_EQ(halves->lowestChannel, 0);
    EXPECT_NEAR(halves->lowest, 6, 0.01);
    EXPECT_EQ(halves->highestChannel, 15);

    std::string printed;
    // The lines are joined into one text so that the checks do not depend on their order, and a
    // failure prints the whole summary.
    for (const std::string& line : report::SummaryLines(a)) {
        printed += line + "\n";
    }
    EXPECT_TRUE(Contains(printed, "50 % point (half_code, DAC code): mean ")) << printed;
    EXPECT_TRUE(Contains(printed, "dead channels (never half the pulses) (dead_channels): 1"))
        << printed;
}

// The spread is the standard deviation over the channels (n - 1): for 2, 4, 4, 4, 5, 5, 7, 9
// the mean is 5 and the spread sqrt(32 / 7).
TEST(SlotSummary, MeanAndSpreadOverTheChannelsThatHaveTheFigure) {
    report::ChannelFigure f{"x", "x", "", 2, {}};
    const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
    for (std::size_t i = 0; i < 8; ++i) {
        // Only the even channels get a value. The gaps must be left out of the count, giving 8 and
        // not 16, while the channel numbers stay the real ones: the last value, 9, belongs to
        // channel 14.
        f.values[2 * i] = values[i];
    }
    const std::optional<report::FigureSpread> s = report::SpreadOf(f);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->channels, 8);
    EXPECT_DOUBLE_EQ(s->mean, 5);
    // The squared distances from 5 are 9, 1, 1, 1, 0, 0, 4 and 16, together 32, divided by 8 - 1.
    EXPECT_DOUBLE_EQ(s->spread, std::sqrt(32.0 / 7));
    EXPECT_EQ(s->lowestChannel, 0);
    EXPECT_EQ(s->highestChannel, 14);
    // With no value in any channel there is no mean to give, so the result is empty.
    EXPECT_FALSE(report::SpreadOf(report::ChannelFigure{}).has_value());
}

TEST(Criteria, TheExampleFailsTheBadSlotNamingEachFigureAndLimit) {
    report::Criteria criteria;
    std::string reason;
    ASSERT_TRUE(report::ReadCriteria(PELORIN_CRITERIA_EXAMPLE, criteria, reason)) << reason;
    test_files::TempDir dir("report-criteria");
    report::FileFacts facts;
    facts.pulses = 1000;
    report::AnalysedFile a = Analysed(dir, "bad.txt", BadSlot(), facts);
    // Judge writes into the analysed file, which is why it is not const here.
    report::Judge(a, criteria);
    ASSERT_TRUE(a.verdict.has_value());
    // A verdict can be present without a judgement having been made, so pass is looked at only
    // after judged.
    ASSERT_TRUE(a.verdict->judged);
    EXPECT_FALSE(a.verdict->pass);
    const std::string line = report::VerdictLine(a);
    EXPECT_TRUE(Contains(line, "verdict of " + a.file.path + " against ")) << line;
    EXPECT_TRUE(Contains(line, "[CountVsDac]: fail: ")) << line;
    // Only the first digits of the fitted width are fixed. The text after them is checked on its
    // own below, so that further digits may stand between the two.
    EXPECT_TRUE(Contains(line, "ch 12 width_code 3.0")) << line;
    EXPECT_TRUE(Contains(line, " above width_code_max 2")) << line;
    // A count over its limit is reported with its channels in brackets, so the operator can see
    // where to look.
    EXPECT_TRUE(Contains(line, "dead_channels 1 (ch 2) above dead_channels_max 0")) << line;
    EXPECT_TRUE(Contains(line, "stuck_channels 1 (ch 5) above stuck_channels_max 0")) << line;
    EXPECT_TRUE(Contains(line, "hot_channels 1 (ch 9) above hot_channels_max 0")) << line;
    // Each channel's verdict in the table's last column.
    ASSERT_EQ(a.table.header.back(), "verdict");
    // Rows are in channel order, so the row index is the channel number.
    EXPECT_EQ(a.table.rows[0].back(), "pass");
    // The exact text shows that dead is the only reason given, without a width or a 50 % point
    // that the channel does not have.
    EXPECT_EQ(a.table.rows[2].back(), "fail: dead");
    EXPECT_EQ(a.table.rows[5].back(), "fail: stuck");
    // Only part of the text is compared, which leaves room for further reasons on the hot channel.
    EXPECT_TRUE(Contains(a.table.rows[9].back(), "fail: hot"));
    EXPECT_TRUE(Contains(a.table.rows[12].back(), "fail: width_code 3.0"));

    // The good channels alone pass; allowing the flags passes the flagged channels' chip
    // while the channels keep their failure.
    const std::string allowing = (dir / "allowing.ini").string();
    // Each flag's maximum equals the number found, and 1 against a maximum of 1 passes: only a
    // count above the limit fails. The width limit of 3.5 lets in the noisy channel's 3.0. The
    // text also mixes spacing around the equals sign and puts a remark after a value, all of which
    // must be read.
    test_files::WriteBytes(allowing,
                           "[CountVsDac]\r\nwidth_code_max = 3.5\r\ndead_channels_max = 1\r\n"
                           "stuck_channels_max=1\r\nhot_channels_max = 1 ; one may be hot\r\n"
                           "nofit_channels_max = 1\r\n");
    ASSERT_TRUE(report::ReadCriteria(allowing, criteria, reason)) << reason;
    // The second judgement of the same file must replace the failure from the example criteria.
    report::Judge(a, criteria);
    EXPECT_TRUE(a.verdict->pass) << report::VerdictLine(a);
    EXPECT_EQ(a.table.rows[2].back(), "fail: dead");
    EXPECT_EQ(a.table.header.size(), a.table.rows[0].size());  // one verdict column, not two

    // Without a section for the measurement the file is not judged.
    const std::string times = (dir / "times.ini").string();
    // These lines end in a bare line feed, where the file before used carriage returns too; both
    // are accepted.
    test_files::WriteBytes(times, "[TimeVsDac]\nwalk_ns_max = 5\n");
    // The same criteria object is filled again. Had the earlier [CountVsDac] limits stayed in it,
    // the file would still be judged below.
    ASSERT_TRUE(report::ReadCriteria(times, criteria, reason)) << reason;
    report::Judge(a, criteria);
    // The earlier judgements had set this to true, so it must be reset and not just left alone.
    EXPECT_FALSE(a.verdict->judged);
    EXPECT_TRUE(Contains(report::VerdictLine(a), "not judged")) << report::VerdictLine(a);
}

// A flag without its _max in the section is allowed no channel.
TEST(Criteria, AFlaggedChannelFailsItsChipUnlessTheCriteriaAllowIt) {
    test_files::TempDir dir("report-criteria");
    const std::string path = (dir / "half.ini").string();
    // The limit of 20 lies beyond the last code, 15, and well above the good channels' 6 to 9, so
    // the failure has to come from the flags.
    test_files::WriteBytes(path, "[CountVsDac]\nhalf_code_max = 20\n");
    report::Criteria criteria;
    std::string reason;
    ASSERT_TRUE(report::ReadCriteria(path, criteria, reason)) << reason;
    report::FileFacts facts;
    facts.pulses = 1000;
    report::AnalysedFile a = Analysed(dir, "bad.txt", BadSlot(), facts);
    report::Judge(a, criteria);
    EXPECT_FALSE(a.verdict->pass);
    EXPECT_TRUE(Contains(report::VerdictLine(a),
                         "dead_channels 1 (ch 2) where the criteria allow none (no "
                         "dead_channels_max)"))
        << report::VerdictLine(a);
}

// A threshold scan judged by where each channel's noise ends: free from a middle code on,
// free from a code above the limit, never free (hits at the last code), never noisy.
TEST(Criteria, ANoiseScanIsJudgedByTheCodeFromWhichEachChannelIsFree) {
    test_files::TempDir dir("report-criteria");
    std::string text;
    for (int code = 0; code <= 60; code += 20) {
        std::array<std::string, 16> values;
        values.fill("0");
        values[0] = code < 40 ? "30" : "0";  // free from 40, a middle code
        values[1] = code < 60 ? "30" : "0";  // free from 60, above the limit
        values[2] = "5";                     // hits at the last code: never free
        values[4] = code == 20 ? "1" : "0";  // one hit at 20: free from 40
        text += Line(std::to_string(code), values);
    }
    report::FileFacts facts;
    facts.measurement = report::Measurement::kOutOfWindowVsThresholdUp;
    facts.pulses = 1000;
    report::AnalysedFile a = Analysed(dir, "noise.txt", text, facts);
    const auto cell = [&a](std::size_t ch) {
        return a.table.rows[ch][a.table.rows[ch].size() - 1];
    };
    ASSERT_EQ(a.table.header.back(), "free_from_code");
    EXPECT_EQ(cell(0), "40");
    EXPECT_EQ(cell(1), "60");
    EXPECT_EQ(cell(2), "-");
    EXPECT_EQ(cell(3), "0");  // quiet from the first code on
    EXPECT_EQ(cell(4), "40");
    EXPECT_EQ(CountNamed(a, "never_free_channels")->value, 1);

    const std::string path = (dir / "noise.ini").string();
    test_files::WriteBytes(path, "[OutOfWindowVsThresholdUp]\nfree_from_code_max = 40\n");
    report::Criteria criteria;
    std::string reason;
    ASSERT_TRUE(report::ReadCriteria(path, criteria, reason)) << reason;
    report::Judge(a, criteria);
    ASSERT_TRUE(a.verdict->judged);
    EXPECT_FALSE(a.verdict->pass);
    EXPECT_EQ(a.verdict->channelFailures[0], "");
    EXPECT_EQ(a.verdict->channelFailures[1], "free_from_code 60 above free_from_code_max 40");
    EXPECT_EQ(a.verdict->channelFailures[2], "no free_from_code for free_from_code_max");
    EXPECT_EQ(a.verdict->channelFailures[3], "");
    EXPECT_EQ(a.verdict->channelFailures[4], "");
    EXPECT_EQ(a.verdict->failures,
              (std::vector<std::string>{"ch 1 free_from_code 60 above free_from_code_max 40",
                                        "ch 2 no free_from_code for free_from_code_max"}));

    // The lower limit reads the same figure: a channel free from the first code fails it.
    test_files::WriteBytes(path, "[OutOfWindowVsThresholdUp]\nfree_from_code_min = 20\n");
    ASSERT_TRUE(report::ReadCriteria(path, criteria, reason)) << reason;
    report::Judge(a, criteria);
    EXPECT_EQ(a.verdict->channelFailures[0], "");
    EXPECT_EQ(a.verdict->channelFailures[3], "free_from_code 0 below free_from_code_min 20");
}

TEST(Criteria, AFileThatIsNotCriteriaIsRefusedWithTheLineAtFault) {
    test_files::TempDir dir("report-criteria");
    // what labels a case in the failure output, text is the whole criteria file, and says is a
    // part the message must contain. The first case differs from a known section only in the case
    // of its letters, so names must match exactly. Line numbers start at 1 and include the section
    // line.
    struct Case {
        const char* what;
        const char* text;
        const char* says;
    } cases[] = {
        {"an unknown section", "[CountVsDAC]\nhalf_code_max = 3\n",
         "line 1: \"[CountVsDAC]\" is no section of a measurement"},
        {"an unknown figure", "[CountVsDac]\nhalf_cod_max = 3\n",
         "line 2: [CountVsDac] half_cod_max is no limit: write FIGURE_min or FIGURE_max, where "
         "FIGURE is one of half_code, width_code"},
        {"a figure of another measurement", "[TimeVsDac]\nhalf_code_max = 3\n",
         "line 2: [TimeVsDac] half_code_max is no limit"},
        {"no _min or _max", "[CountVsDac]\nhalf_code = 3\n", "half_code is no limit"},
        {"a value that is no number", "[CountVsDac]\nhalf_code_max = three\n",
         "line 2: [CountVsDac] half_code_max = \"three\" is not a number"},
        {"a key twice", "[CountVsDac]\nhalf_code_max = 3\nhalf_code_max = 4\n",
         "line 3: [CountVsDac] half_code_max stands twice"},
        {"a section twice", "[CountVsDac]\n[TimeVsDac]\n[CountVsDac]\n",
         "line 3: [CountVsDac] stands twice"},
        {"a limit before any section", "half_code_max = 3\n",
         "line 1: half_code_max stands before"},
        {"a stray line", "[CountVsDac]\nhalf code\n", "line 2: \"half code\" is neither"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, but criteria and reason are new each time, so no
        // message can carry over from the case before.
        const std::string path = (dir / "c.ini").string();
        test_files::WriteBytes(path, c.text);
        report::Criteria criteria;
        std::string reason;
        EXPECT_FALSE(report::ReadCriteria(path, criteria, reason)) << c.what;
        EXPECT_TRUE(Contains(reason, c.says)) << c.what << ": " << reason;
        // The message must also name the option and the file, so the operator knows which argument
        // to correct.
        EXPECT_TRUE(Contains(reason, "-criteria " + path)) << c.what << ": " << reason;
    }
    report::Criteria criteria;
    std::string reason;
    // A file that cannot be opened has no line at fault, so its message has a form of its own.
    EXPECT_FALSE(report::ReadCriteria((dir / "missing.ini").string(), criteria, reason));
    EXPECT_TRUE(Contains(reason, "-criteria: cannot read ")) << reason;
}

}  // namespace
