// The report's pictures: each kind of picture from a hand-made result file, drawn by gnuplot
// without an error or a warning, a PNG of the size the script asks for; a file without any
// hit a picture that says so.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/Criteria.h"
#include "report/render/Plot.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using report_fixture::Line;
using report_fixture::Same;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct Size {
    unsigned width;
    unsigned height;
};

#if !defined(_WIN32)
// PNG: the signature, then the IHDR chunk with the width and height.
void ExpectPng(const std::string& path, Size size) {
    const std::string png = ReadBytes(path);
    ASSERT_GT(png.size(), 24u) << path;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
    const auto number = [&png](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(number(16), size.width) << path;
    EXPECT_EQ(number(20), size.height) << path;
    // Text and axes at the least: far more than an empty frame.
    EXPECT_GT(png.size(), 8000u) << path;
}
#endif

// A count scan of 16 channels at 200 pulses, channel 3 dead, 5 hot (150 %), 9 stuck.
std::string DoctoredCountScan() {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            double hits = report_fixture::ErfHits(code, 6.5 + 0.1 * ch, 0.8, 200);
            if (ch == 3) {
                hits /= 10;
            } else if (ch == 5) {
                hits *= 1.5;
            } else if (ch == 9) {
                hits = 200;
            }
            values[static_cast<std::size_t>(ch)] = std::to_string(std::lround(hits));
        }
        text += Line(std::to_string(code), values);
    }
    return text;
}

// Mean times falling from 72 to 62 ns over codes 5 to 15, channel 6 with one noise hit at
// 301 ns at code 1 and channel 2 without any hit.
std::string TimeScanWithNoiseHit() {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values = Same("0.00");
        for (int ch = 0; ch < 16; ++ch) {
            if (code >= 5 && ch != 2) {
                values[static_cast<std::size_t>(ch)] = report::Fixed(72 - (code - 5) + 0.2 * ch, 2);
            }
        }
        if (code == 1) {
            values[6] = "301.00";
        }
        text += Line(std::to_string(code), values);
    }
    return text;
}

// A hit-time histogram: each channel's peak 0.5 ns later than the one before, one hit of
// channel 0 far from its peak, channel 7 without any hit.
std::string Histogram() {
    std::string text;
    for (int bin = 0; bin < 40; ++bin) {
        const double time = 58 + 0.5 * bin;
        std::array<std::string, 16> values = Same("0");
        for (int ch = 0; ch < 16; ++ch) {
            const double peak = 60 + 0.5 * ch;
            const double d = (time - peak) / 0.8;
            if (ch != 7) {
                values[static_cast<std::size_t>(ch)] =
                    std::to_string(std::lround(60 * std::exp(-d * d / 2)));
            }
        }
        if (bin == 39) {
            values[0] = "1";
        }
        text += Line(report::Fixed(time, 2), values);
    }
    return text;
}

// Out-of-window counts over thresholds 0 to 60: falling by decades, none from 20 on,
// channel 11 noisy throughout.
std::string NoiseScan() {
    std::string text;
    for (int code = 0; code <= 60; code += 5) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            const double hits = ch == 11 ? 50 : 150 * std::exp(-0.35 * code);
            values[static_cast<std::size_t>(ch)] = std::to_string(static_cast<int>(hits));
        }
        text += Line(std::to_string(code), values);
    }
    return text;
}

std::string Zeros(const std::string& zero, bool timeKeys) {
    std::string text;
    for (int key = 0; key < 8; ++key) {
        text += Line(timeKeys ? report::Fixed(60 + 0.5 * key, 2) : std::to_string(key), Same(zero));
    }
    return text;
}

struct Case {
    const char* name;
    std::string text;
    report::Measurement measurement;
    std::vector<std::string> inScript;  // what the picture must show
    Size size;
    bool second;  // a second picture beside the first
};

#if !defined(_WIN32)
// gnuplot's messages on standard error, for the script (POSIX shell: the test's tool only).
std::string Gnuplot(const std::string& gnuplot, const std::string& script, int& status) {
    const std::string messages = script + ".err";
    const std::string command = "'" + gnuplot + "' '" + script + "' 2>'" + messages + "'";
    status = std::system(command.c_str());
    return ReadBytes(messages);
}
#endif

TEST(ReportPictures, EachKindIsDrawnWithoutAnErrorAndAFileWithoutHitsSaysSo) {
    const Size wide{900, 540};
    const std::vector<Case> cases = {
        {"counts",
         DoctoredCountScan(),
         report::Measurement::kCountVsDac,
         // The flagged channels named in the legend; the hot one's fit is not drawn at the
         // pulse count (its points joined instead); the pulse count as a line.
         {"'ch 3 DEAD'", "'ch 5 HOT'", "'ch 9 STUCK'", "ch 3 DEAD; ch 5 HOT; ch 9 STUCK",
          "'pulse count 200'", "over 13 channels"},
         wide,
         true},
        {"times",
         TimeScanWithNoiseHit(),
         report::Measurement::kTimeVsDac,
         // The noise hit is left out of channel 6's line and drawn apart, named.
         {"'ch 2 NO HIT'", "'ch 6 (1 noise)'",
          "1 time rests on noise, left out of the walk: ch 6 at 1 (301.0 ns)", "'noise, left out'"},
         wide,
         false},
        {"delays",
         TimeScanWithNoiseHit(),
         report::Measurement::kTimeVsDelay,
         {"ns/code'", "off the axis"},
         wide,
         false},
        {"histogram",
         Histogram(),
         report::Measurement::kCountVsTime,
         {"set multiplot layout 4,4", "'ch 7: NO HIT'", "'ch 0: peak 60.0 ns, 239 hits, 1 beyond'",
          "'ch 15: peak 67.5 ns"},
         {1200, 800},
         false},
        {"noise",
         NoiseScan(),
         report::Measurement::kOutOfWindowVsThresholdUp,
         {"set logscale y", "with boxxyerror fc palette", "channel against code"},
         wide,
         true},
        {"zero counts",
         Zeros("0", false),
         report::Measurement::kCountVsDac,
         {"No hit in this file: every channel counted 0 at every code."},
         wide,
         true},
        {"zero times",
         Zeros("0.00", false),
         report::Measurement::kTimeVsDac,
         {"No hit in this file: no channel has a time at any code."},
         wide,
         false},
        {"zero histogram",
         Zeros("0", true),
         report::Measurement::kCountVsTime,
         {"No hit in this file: every channel counted 0 at every bin."},
         wide,
         false},
        {"zero noise",
         Zeros("0", false),
         report::Measurement::kOutOfWindowVsDac,
         {"No hit outside the time window: no channel counted noise at any code.",
          "a quiet chip, or nothing reached the TDC"},
         wide,
         true},
    };
    TempDir dir("pictures");
    const std::optional<std::string> gnuplot = report::FindGnuplot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = (dir / (std::string(c.name) + ".txt")).string();
        WriteBytes(input, c.text);
        report::FileFacts facts;
        facts.measurement = c.measurement;
        facts.pulses = 200;
        report::AnalysedFile analysed;
        std::string problem;
        ASSERT_TRUE(report::AnalyseFile(input, facts, {}, analysed, problem)) << problem;
        const report::PlotFiles files = report::PlotNames({analysed}, dir.Path().string()).front();
        ASSERT_TRUE(report::WritePlotFiles(analysed, files, problem)) << problem;
        const std::string script = ReadBytes(files.script);
        for (const std::string& shown : c.inScript) {
            EXPECT_TRUE(Contains(script, shown)) << shown << "\n" << script;
        }
        EXPECT_EQ(files.second.empty(), !c.second) << files.second;
        if (std::string(c.name) == "times") {
            // Channel 6's line has a gap where its noise time stands: code 1 holds NaN there.
            const std::size_t block = script.find("$times << EOD\n");
            ASSERT_NE(block, std::string::npos) << script;
            const std::size_t line = script.find("\n1\t", block);
            ASSERT_NE(line, std::string::npos) << script;
            std::vector<std::string> cells;
            std::istringstream fields(
                script.substr(line + 1, script.find('\n', line + 1) - line - 1));
            for (std::string cell; std::getline(fields, cell, '\t');) {
                cells.push_back(cell);
            }
            ASSERT_EQ(cells.size(), 17u);
            EXPECT_EQ(cells[7], "NaN");
            // The time axis over the real hits, 62 to 75 ns, not up to the noise hit.
            const std::size_t range = script.find("set yrange [");
            ASSERT_NE(range, std::string::npos);
            const std::size_t colon = script.find(':', range);
            EXPECT_GT(std::stod(script.substr(range + 12)), 55) << script.substr(range, 40);
            EXPECT_LT(std::stod(script.substr(colon + 1)), 80) << script.substr(range, 40);
        }
        if (std::string(c.name) == "counts") {
            // A curve for each of the 13 channels that fit, and the curve's definition: none
            // for the hot channel, whose curve would be held at the pulse count under points
            // that lie at 150 %.
            std::size_t curves = 0;
            for (std::size_t at = script.find("erfcurve(x, "); at != std::string::npos;
                 at = script.find("erfcurve(x, ", at + 1)) {
                ++curves;
            }
            EXPECT_EQ(curves, 14u) << script;
        }
#if !defined(_WIN32)
        if (!gnuplot) {
            continue;
        }
        int status = -1;
        const std::string messages = Gnuplot(*gnuplot, files.script, status);
        EXPECT_EQ(status, 0) << messages;
        EXPECT_EQ(messages, "") << script;
        ExpectPng(files.picture, c.size);
        if (c.second) {
            ExpectPng(files.second, wide);
        }
#endif
    }
}

// With the operator's criteria, the count scan's picture says whether the chip passed and
// draws a channel that fits but fails them thick, "FAIL" in its legend entry.
TEST(ReportPictures, TheVerdictStandsAboveTheCountScan) {
    TempDir dir("picture-verdict");
    WriteBytes(dir / "1_1.txt", DoctoredCountScan());
    report::FileFacts facts;
    facts.measurement = report::Measurement::kCountVsDac;
    facts.pulses = 200;
    report::AnalysedFile analysed;
    std::string problem;
    ASSERT_TRUE(report::AnalyseFile((dir / "1_1.txt").string(), facts, {}, analysed, problem))
        << problem;
    const report::PlotFiles files = report::PlotNames({analysed}, dir.Path().string()).front();
    std::string script;
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    EXPECT_FALSE(Contains(script, "criteria")) << script;

    report::Verdict verdict;
    verdict.judged = true;
    verdict.pass = false;
    verdict.against = "limits.ini [CountVsDac]";
    verdict.channelFailures[4] = "half_code 6.90 below half_code_min 7";
    verdict.failures = {"half_code of ch 4 below half_code_min 7"};
    analysed.verdict = verdict;
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    EXPECT_TRUE(
        Contains(script, "'chip FAILS the criteria: half_code of ch 4 below half_code_min 7'"))
        << script;
    // Its curve thick, as the flagged channels' points.
    EXPECT_TRUE(Contains(script, "lw 3.5 title 'ch 4 FAIL: ")) << script;

    analysed.verdict->pass = true;
    analysed.verdict->channelFailures = {};
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    EXPECT_TRUE(Contains(script, "'chip passes the criteria of limits.ini [CountVsDac]'"))
        << script;
}

// Judged against criteria, the spread of a count scan draws the limits of the 50 % point and
// of the width across the channels and rings the channel that fits but fails, in both panels.
TEST(ReportPictures, TheSpreadDrawsTheLimitsAndRingsTheChannelThatFails) {
    TempDir dir("picture-limits");
    WriteBytes(dir / "1_1.txt", DoctoredCountScan());
    report::FileFacts facts;
    facts.measurement = report::Measurement::kCountVsDac;
    facts.pulses = 200;
    report::AnalysedFile analysed;
    std::string problem;
    ASSERT_TRUE(report::AnalyseFile((dir / "1_1.txt").string(), facts, {}, analysed, problem))
        << problem;
    report::Criteria criteria;
    criteria.path = "limits.ini";
    criteria.limits[report::Measurement::kCountVsDac] = {{"half_code_min", "half_code", false, 6.8},
                                                         {"width_code_max", "width_code", true, 2}};
    report::Judge(analysed, criteria);
    const report::PlotFiles files = report::PlotNames({analysed}, dir.Path().string()).front();
    std::string script;
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    const std::string spread = script.substr(script.find("$channels << EOD"));
    for (const char* shown : {"'half_code_min 6.8'", "'width_code_max 2'",
                              "6.8 with lines lc rgb '#be0032'", "2 with lines lc rgb '#be0032'"}) {
        EXPECT_TRUE(Contains(spread, shown)) << shown << "\n" << spread;
    }
    // Channels 0 to 2 rise below 6.8 and fail; channel 3 is flagged (no fit) and named apart.
    const std::size_t ring = spread.find("$failing << EOD\n");
    ASSERT_NE(ring, std::string::npos) << spread;
    const std::string block = spread.substr(ring, spread.find("EOD\n", ring + 16) - ring);
    for (const char* channel : {"\n0\t", "\n1\t", "\n2\t"}) {
        EXPECT_TRUE(Contains(block, channel)) << block;
    }
    EXPECT_FALSE(Contains(block, "\n4\t")) << block;
    EXPECT_EQ(Count(spread, "$failing using 1:"), 4) << spread;

    // Without criteria neither limits nor rings.
    analysed.verdict.reset();
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    EXPECT_FALSE(Contains(script, "$failing using")) << script;
    EXPECT_FALSE(Contains(script, "half_code_min")) << script;
}

// The out-of-window pictures draw rates per pulse on a log axis whose tics carry numbers,
// also where the rates span less than a decade.
TEST(ReportPictures, OutOfWindowPicturesDrawRatesPerPulseOnANumberedLogAxis) {
    TempDir dir("picture-rates");
    WriteBytes(dir / "1_1.txt", NoiseScan());
    report::FileFacts facts;
    facts.measurement = report::Measurement::kOutOfWindowVsThresholdUp;
    facts.pulses = 1000;
    report::AnalysedFile analysed;
    std::string problem;
    ASSERT_TRUE(report::AnalyseFile((dir / "1_1.txt").string(), facts, {}, analysed, problem))
        << problem;
    const report::PlotFiles files = report::PlotNames({analysed}, dir.Path().string()).front();
    std::string script;
    ASSERT_TRUE(report::GnuplotScript(analysed, files, script, problem)) << problem;
    // Channel 11 counts 50 in 1000 pulses at every threshold: 0.05 per pulse.
    const std::size_t rates = script.find("$rates << EOD\n");
    ASSERT_NE(rates, std::string::npos) << script;
    EXPECT_TRUE(Contains(script.substr(rates, 200), "\t0.05\t")) << script.substr(rates, 400);
    EXPECT_TRUE(Contains(script, "hits outside the time window per pulse (1000 pulses per point)"))
        << script;
    EXPECT_TRUE(Contains(script, "set ytics (")) << script;
    EXPECT_TRUE(Contains(script, "set cbtics (")) << script;
    // A line at 0.05 and 0.15 per pulse only: tics 0.05, 0.1 (and 0.2 at the top).
    std::string narrow;
    for (int code = 0; code <= 15; ++code) {
        narrow += Line(std::to_string(code), Same(code % 2 == 0 ? "50" : "150"));
    }
    WriteBytes(dir / "2_1.txt", narrow);
    ASSERT_TRUE(report::AnalyseFile((dir / "2_1.txt").string(), facts, {}, analysed, problem))
        << problem;
    const report::PlotFiles second = report::PlotNames({analysed}, dir.Path().string()).front();
    ASSERT_TRUE(report::GnuplotScript(analysed, second, script, problem)) << problem;
    EXPECT_TRUE(Contains(script, "set ytics (0.05, 0.1, 0.2)")) << script;
#if !defined(_WIN32)
    if (const std::optional<std::string> gnuplot = report::FindGnuplot()) {
        ASSERT_TRUE(report::WritePlotFiles(analysed, second, problem)) << problem;
        int status = 0;
        const std::string messages = Gnuplot(*gnuplot, second.script, status);
        EXPECT_EQ(status, 0) << messages;
        EXPECT_EQ(messages, "");
    }
#endif
}

// The second picture has a name of its own, which another file's pictures never take.
TEST(ReportPictures, TheSecondPictureTakesAFreeName) {
    TempDir dir("picture-names");
    const std::string counts = DoctoredCountScan();
    report::FileFacts facts;
    facts.measurement = report::Measurement::kCountVsDac;
    for (const bool spreadFirst : {false, true}) {
        SCOPED_TRACE(spreadFirst ? "1_1-spread.txt first" : "1_1.txt first");
        std::vector<report::AnalysedFile> files(2);
        std::vector<std::string> inputs = {"1_1.txt", "1_1-spread.txt"};
        if (spreadFirst) {
            std::swap(inputs[0], inputs[1]);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            WriteBytes(dir / inputs[i], counts);
            std::string problem;
            ASSERT_TRUE(
                report::AnalyseFile((dir / inputs[i]).string(), facts, {}, files[i], problem))
                << problem;
        }
        const std::vector<report::PlotFiles> names = report::PlotNames(files, dir.Path().string());
        ASSERT_EQ(names.size(), 2u);
        const auto file = [](const std::string& path) {
            return fs::path(path).filename().string();
        };
        if (spreadFirst) {
            EXPECT_EQ(file(names[0].picture), "1_1-spread.png");
            EXPECT_EQ(file(names[0].second), "1_1-spread-spread.png");
            EXPECT_EQ(file(names[1].picture), "1_1-2.png");
            EXPECT_EQ(file(names[1].second), "1_1-2-spread.png");
        } else {
            EXPECT_EQ(file(names[0].picture), "1_1.png");
            EXPECT_EQ(file(names[0].second), "1_1-spread.png");
            EXPECT_EQ(file(names[1].picture), "1_1-spread-2.png");
            EXPECT_EQ(file(names[1].second), "1_1-spread-2-spread.png");
        }
    }
}

}  // namespace
