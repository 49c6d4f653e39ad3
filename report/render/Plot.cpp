#include "report/render/Plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/ChildProgram.h"
#include "platform/SmallFile.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// The picture formats, in one place: the terminal line of each file extension. PNG for the
// pictures beside the files, SVG for the report's page, which scales it to the sheet.
bool IsSvg(const std::string& output) {
    const std::string svg = ".svg'";
    return output.size() >= svg.size() &&
           output.compare(output.size() - svg.size(), svg.size(), svg) == 0;
}
std::string Terminal(int width, int height, bool svg) {
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    if (svg) {
        return "set terminal svg size " + size +
               " noenhanced font 'Helvetica,11' background '#ffffff'\n";
    }
    return "set terminal pngcairo size " + size + " noenhanced font ',9'\n";
}

// The size of the pictures: one panel, and the sixteen small panels of a histogram.
const int kWidth = 900;
const int kHeight = 540;
const int kPanelsWidth = 1200;
const int kPanelsHeight = 800;

// Sixteen channels told apart three ways: a colour each; a filled marker and a solid line
// for channels 0 to 7, an open marker and a dashed line for 8 to 15. No two colours of a
// half are near each other, and a colour of one half is never that of the other.
const char* const kColours[16] = {"#0067a5", "#e25822", "#008856", "#be0032", "#604e97", "#f6a600",
                                  "#882d17", "#222222", "#56b4e9", "#e68fac", "#8db600", "#848482",
                                  "#b3446c", "#00a0a0", "#f032e6", "#aaa000"};
const int kMarkers[8] = {7, 5, 9, 11, 13, 15, 3, 1};      // filled; 3 and 1: star, plus
const int kOpenMarkers[8] = {6, 4, 8, 10, 12, 14, 2, 3};  // open; 2: cross

// A text as a gnuplot string in single quotes: nothing in it is interpreted, a quote is
// doubled. A control character cannot be given that way: it is shown as '?' and the result
// is false (a label may stand so, a path may not).
bool Quote(const std::string& text, std::string& quoted) {
    quoted = "'";
    bool exact = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            quoted += '?';
            exact = false;
            continue;
        }
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    quoted += "'";
    return exact;
}

std::string Quoted(const std::string& text) {
    std::string quoted;
    Quote(text, quoted);
    return quoted;
}

bool LogScale(Measurement m) {
    return RowOf(m).valueScale == stand_crate::Scale::kLog;
}

struct Axes {
    std::string x;
    std::string y;
};

// The axes as the measurement table names them; counts are per scan point.
Axes AxesOf(const AnalysedFile& a) {
    const MeasurementRow& row = RowOf(a.measurement);
    const std::string per =
        a.pulses ? " (" + std::to_string(*a.pulses) + " pulses per point)" : " per point";
    return {row.keyAxis,
            std::string(row.valueAxis) + (a.file.content == Content::kCounts ? per : "")};
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// How channel ch is drawn; a flagged channel with a thicker line and a larger marker. A
// line alone takes no marker.
std::string Style(int ch, bool flagged, bool marker = true) {
    const auto c = static_cast<std::size_t>(ch);
    const bool second = ch >= 8;
    const std::size_t m = c % 8;
    std::string style = std::string("lc rgb '") + kColours[c] + "' dt " + (second ? "2" : "1");
    style += flagged ? " lw 3.5" : " lw 1.5";
    if (marker) {
        style += " pt " + std::to_string(second ? kOpenMarkers[m] : kMarkers[m]);
        style += flagged ? " ps 1.5" : " ps 0.8";
    }
    return style;
}

// The code (or time) range of the file's rows, with a margin either side.
std::pair<double, double> KeyRange(const AnalysedFile& a) {
    double low = a.file.rows.front().key;
    double high = low;
    for (const ResultRow& row : a.file.rows) {
        low = std::min(low, row.key);
        high = std::max(high, row.key);
    }
    const double margin = high > low ? (high - low) * 0.03 : 0.5;
    return {low - margin, high + margin};
}

// Whether the file holds any hit: a count above zero, or a time (a time of 0 is no hit).
bool AnyHit(const AnalysedFile& a) {
    for (const ResultRow& row : a.file.rows) {
        for (const double value : row.values) {
            if (value > 0) {
                return true;
            }
        }
    }
    return false;
}

bool ChannelHasHit(const AnalysedFile& a, std::size_t c) {
    return std::any_of(a.file.rows.begin(), a.file.rows.end(),
                       [c](const ResultRow& row) { return row.values[c] > 0; });
}

double Largest(const AnalysedFile& a) {
    double most = 0;
    for (const ResultRow& row : a.file.rows) {
        for (const double value : row.values) {
            most = std::max(most, value);
        }
    }
    return most;
}

// The plot area of a picture in pixels (the picture less its margins and the legend at its
// right), and the distance below which two markers of a channel overlap on it.
const double kPlotAreaWidth = 620;
const double kPlotAreaHeight = 400;
const double kMarkerPixels = 4;

struct PictureRange {
    double xLow = 0;
    double xHigh = 1;
    double yLow = 0;
    double yHigh = 1;
    bool logY = false;
};

// A datablock of the points a picture draws per channel: the key, then a cell per channel:
// its value, "NaN" where the channel has none (a gap: no hit, a point left out; it breaks the
// channel's line), or "?" where the point is thinned out (skipped; the line goes on through
// it). A point is thinned out when it would stand within kMarkerPixels of the channel's last
// point drawn, across and up, so that no more markers are drawn than the width shows; the
// last point before a gap and at the end is always drawn. Rows of thinned-out points only are
// left out. value gives a channel's value at a row, or nothing for a gap.
std::string PointsBlock(
    const std::string& name, const AnalysedFile& a, const PictureRange& range,
    const std::function<std::optional<double>(std::size_t, std::size_t)>& value) {
    const std::size_t rows = a.file.rows.size();
    std::vector<std::array<std::optional<double>, 16>> cells(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < 16; ++c) {
            cells[r][c] = value(r, c);
        }
    }
    const double xSpan = range.xHigh > range.xLow ? range.xHigh - range.xLow : 1;
    const auto yOf = [&range](double v) {
        return range.logY ? std::log10(std::max(v, 1e-300)) : v;
    };
    const double yLow = yOf(range.yLow);
    const double ySpan = yOf(range.yHigh) > yLow ? yOf(range.yHigh) - yLow : 1;
    // Per row and channel: 0 gap, 1 drawn, 2 thinned out.
    std::vector<std::array<int, 16>> kind(rows);
    for (std::size_t c = 0; c < 16; ++c) {
        bool any = false;
        double lastX = 0;
        double lastY = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            if (!cells[r][c]) {
                kind[r][c] = 0;
                any = false;
                continue;
            }
            const double px = (a.file.rows[r].key - range.xLow) / xSpan * kPlotAreaWidth;
            const double py = (yOf(*cells[r][c]) - yLow) / ySpan * kPlotAreaHeight;
            const bool lastOfRun = r + 1 == rows || !cells[r + 1][c];
            const bool apart = !any || std::abs(px - lastX) >= kMarkerPixels ||
                               std::abs(py - lastY) >= kMarkerPixels;
            if (apart || lastOfRun) {
                kind[r][c] = 1;
                any = true;
                lastX = px;
                lastY = py;
            } else {
                kind[r][c] = 2;
            }
        }
    }
    std::string block = name + " << EOD\n";
    for (std::size_t r = 0; r < rows; ++r) {
        if (std::all_of(kind[r].begin(), kind[r].end(), [](int k) { return k == 2; })) {
            continue;
        }
        block += Number(a.file.rows[r].key);
        for (std::size_t c = 0; c < 16; ++c) {
            block += '\t';
            block += kind[r][c] == 0 ? "NaN" : kind[r][c] == 2 ? "?" : Number(*cells[r][c]);
        }
        block += '\n';
    }
    return block + "EOD\n";
}

// The lines every picture of the file begins with.
std::string Opening(int width, int height, const std::string& output) {
    std::string script = Terminal(width, height, IsSvg(output));
    script += "set output " + output + "\n";
    script += "set datafile separator \"\\t\"\n";
    script += "set datafile missing '?'\n";
    return script;
}

// A picture that says, in its middle, that the file holds no hit: nothing to draw, and no
// axis that gnuplot would have to guess.
std::string NoHitPicture(const AnalysedFile& a, const std::string& heading) {
    const bool times = a.file.content == Content::kTimes;
    const bool noise = AnalysisOf(a.measurement) == Analysis::kNoise;
    std::string what = "No hit in this file: every channel counted 0 at every " +
                       std::string(a.file.content == Content::kHistogram ? "bin." : "code.");
    std::string hint = "; was the crate on, the cable in, the threshold right?";
    if (times) {
        what = "No hit in this file: no channel has a time at any code.";
    } else if (noise) {
        // No hit outside the window is what a quiet chip gives, unless nothing came at all.
        what = "No hit outside the time window: no channel counted noise at any code.";
        hint = "; a quiet chip, or nothing reached the TDC (a count scan tells which)";
    }
    std::string script;
    script += "set title " + Quoted(heading) + "\n";
    script += "unset key\nunset border\nunset xtics\nunset ytics\n";
    script += "set xrange [0:1]\nset yrange [0:1]\n";
    script += "set label 1 " + Quoted(what) + " at graph 0.5, graph 0.55 center font ',16'\n";
    script += "set label 2 " +
              Quoted(std::to_string(a.file.rows.size()) + " lines of zeros read from " +
                     a.file.path + hint) +
              " at graph 0.5, graph 0.42 center\n";
    script += "plot -1 notitle\n";
    return script;
}

// The channels that a count scan flags, as words for the legend and the picture's subtitle.
std::string FlagWord(const CountFlags& flags, const SCurveFit& fit) {
    if (flags.dead) {
        return "DEAD";
    }
    if (flags.stuck) {
        return "STUCK";
    }
    if (flags.hot) {
        return "HOT";
    }
    return fit.fitted ? "" : "NO FIT";
}

// With the operator's criteria, whether the chip passed, and what failed (shortened).
std::string VerdictNote(const AnalysedFile& a) {
    if (!a.verdict || !a.verdict->judged) {
        return "";
    }
    if (a.verdict->soFar && a.verdict->pass) {
        return "so far within the criteria of " + a.verdict->against +
               " (no verdict before the run has ended)";
    }
    if (a.verdict->pass) {
        return "chip passes the criteria of " + a.verdict->against;
    }
    std::string text =
        a.verdict->soFar ? "so far, chip FAILS the criteria: " : "chip FAILS the criteria: ";
    for (std::size_t i = 0; i < a.verdict->failures.size(); ++i) {
        text += (i > 0 ? "; " : "") + a.verdict->failures[i];
    }
    const std::size_t most = 110;
    return text.size() > most ? text.substr(0, most - 4) + " ..." : text;
}

// Whether the channel fails the operator's criteria (false without criteria).
bool FailsCriteria(const AnalysedFile& a, std::size_t c) {
    return a.verdict && a.verdict->judged && !a.verdict->channelFailures[c].empty();
}

// The notes under the title, just above the plot, one a line (the first lowest).
std::string Subtitle(const std::vector<std::string>& notes) {
    std::string script;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        script += "set label " + std::to_string(90 + i) + " " + Quoted(notes[i]) +
                  " at screen 0.5, graph " + Number(1.04 + 0.05 * static_cast<double>(i)) +
                  " center tc rgb '#be0032'\n";
    }
    if (!notes.empty()) {
        script += "set title offset 0," + Number(0.2 + 1.2 * static_cast<double>(notes.size())) +
                  "\nset tmargin " + std::to_string(4 + notes.size()) + "\n";
    }
    return script;
}

std::string Erf() {
    return "erfcurve(x, half, width, plateau) = plateau / 2 * (1 + erf((x - half) / "
           "(sqrt(2) * width)))\n";
}

// Count scan: the S-curves; a fitted channel as its points and its curve, a flagged one as
// its points joined, thick, the flag in its legend entry (a hot channel's curve, held at the
// pulse count, would hide that its points lie above it).
std::string CountPicture(const AnalysedFile& a) {
    const auto [low, high] = KeyRange(a);
    const double top = std::max(a.referencePulses, Largest(a)) * 1.08;
    PictureRange range{low, high, 0, top > 0 ? top : 1, false};
    std::string script = PointsBlock("$points", a, range, [&a](std::size_t r, std::size_t c) {
        return std::optional<double>(a.file.rows[r].values[c]);
    });
    script += "set key outside right top\nset grid\nset samples 500\nset tmargin 5\n";
    script += "set xrange [" + Number(low) + ":" + Number(high) + "]\n";
    script += "set yrange [0:" + Number(top > 0 ? top : 1) + "]\n";
    script += Erf();
    std::vector<std::string> notes;
    std::ostringstream plot;
    plot << "plot ";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const SCurveFit& fit = a.fits[c];
        const std::string flag = FlagWord(a.flags[c], fit);
        const bool flagged = !flag.empty();
        std::string label = "ch " + std::to_string(ch);
        // A channel that fits but fails the operator's criteria is drawn thick too.
        const bool fails = FailsCriteria(a, c);
        if (flagged) {
            label += " " + flag;
            notes.push_back("ch " + std::to_string(ch) + " " + flag);
        } else {
            label += std::string(fails ? " FAIL" : "") + ": " + Fixed(fit.halfPoint, 2) + " +- " +
                     Fixed(fit.width, 2);
        }
        plot << (ch > 0 ? ", \\\n     " : "") << "$points using 1:" << ch + 2;
        if (flagged) {
            plot << " with linespoints " << Style(ch, true) << " title " << Quoted(label);
        } else {
            plot << " with points " << Style(ch, fails) << " notitle, \\\n     erfcurve(x, "
                 << Number(fit.halfPoint) << ", " << Number(fit.width) << ", "
                 << Number(fit.plateau) << ") with lines " << Style(ch, fails, false) << " title "
                 << Quoted(label);
        }
    }
    if (a.referencePulses > 0) {
        plot << ", \\\n     " << Number(a.referencePulses) << " with lines lc rgb '#999999' dt 3 "
             << "lw 1 title "
             << Quoted((a.pulses ? "pulse count " : "usual plateau ") +
                       Fixed(a.referencePulses, 0));
    }
    std::string flagged;
    for (const std::string& note : notes) {
        flagged += (flagged.empty() ? "" : "; ") + note;
    }
    std::vector<std::string> lines;
    if (!flagged.empty()) {
        lines.push_back(flagged);
    }
    if (!VerdictNote(a).empty()) {
        lines.push_back(VerdictNote(a));
    }
    script += Subtitle(lines);
    return script + plot.str() + "\n";
}

struct Spread {
    int count = 0;
    double mean = 0;
    double deviation = 0;  // standard deviation over the channels
    double low = 0;
    double high = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
    Spread s;
    s.count = static_cast<int>(values.size());
    if (values.empty()) {
        return s;
    }
    s.low = *std::min_element(values.begin(), values.end());
    s.high = *std::max_element(values.begin(), values.end());
    for (const double v : values) {
        s.mean += v;
    }
    s.mean /= static_cast<double>(values.size());
    for (const double v : values) {
        s.deviation += (v - s.mean) * (v - s.mean);
    }
    s.deviation =
        values.size() > 1 ? std::sqrt(s.deviation / static_cast<double>(values.size() - 1)) : 0;
    return s;
}

// Count scan, the second picture: the 50 % point (with its width as a bar) and the width of
// every channel of the slot side by side, their mean and spread, the flagged channels named
// where their values would stand.
std::string SpreadPicture(const AnalysedFile& a, const std::string& heading) {
    std::vector<double> halves;
    std::vector<double> widths;
    // TAB-separated, as the data file: the separator holds for these blocks too.
    std::string block = "$channels << EOD\n";
    std::string flags = "$flags << EOD\n";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const SCurveFit& fit = a.fits[c];
        const std::string flag = FlagWord(a.flags[c], fit);
        if (flag.empty()) {
            block +=
                std::to_string(ch) + "\t" + Number(fit.halfPoint) + "\t" + Number(fit.width) + "\n";
            halves.push_back(fit.halfPoint);
            widths.push_back(fit.width);
        } else {
            flags += std::to_string(ch) + "\t" + flag + "\n";
        }
    }
    block += "EOD\n";
    flags += "EOD\n";
    // The channels that fit but fail the operator's criteria, ringed in red and marked.
    std::string failing = "$failing << EOD\n";
    bool anyFailing = false;
    for (std::size_t c = 0; c < 16; ++c) {
        if (FailsCriteria(a, c) && FlagWord(a.flags[c], a.fits[c]).empty()) {
            failing += std::to_string(c) + "\t" + Number(a.fits[c].halfPoint) + "\t" +
                       Number(a.fits[c].width) + "\n";
            anyFailing = true;
        }
    }
    failing += "EOD\n";
    // The criteria's limits of the two figures, drawn as lines across the channels.
    std::vector<Verdict::FigureLimit> halfLimits;
    std::vector<Verdict::FigureLimit> widthLimits;
    if (a.verdict && a.verdict->judged) {
        for (const Verdict::FigureLimit& limit : a.verdict->limits) {
            if (limit.figure == "half_code") {
                halfLimits.push_back(limit);
            } else if (limit.figure == "width_code") {
                widthLimits.push_back(limit);
            }
        }
    }
    const auto limitLines = [](const std::vector<Verdict::FigureLimit>& limits) {
        std::string text;
        for (const Verdict::FigureLimit& limit : limits) {
            text += ", " + Number(limit.value) + " with lines lc rgb '#be0032' lw 2 dt 4";
        }
        return text;
    };
    const auto limitLabels = [](const std::vector<Verdict::FigureLimit>& limits) {
        std::string text;
        int n = 0;
        for (const Verdict::FigureLimit& limit : limits) {
            text += "set label " + std::to_string(10 + n++) + " " +
                    Quoted(limit.key + " " + Number(limit.value)) + " at 15.6, first " +
                    Number(limit.value) + " right offset 0,0.5 tc rgb '#be0032' front\n";
        }
        return text;
    };
    const std::string failingHalf =
        anyFailing ? ", $failing using 1:2 with points lc rgb '#be0032' pt 6 ps 3 lw 2, "
                     "$failing using 1:2:(\"FAIL\") with labels offset 0,1.6 tc rgb '#be0032' "
                     "font ',10'"
                   : "";
    const std::string failingWidth =
        anyFailing ? ", $failing using 1:3 with points lc rgb '#be0032' pt 6 ps 3 lw 2, "
                     "$failing using 1:3:(\"FAIL\") with labels offset 0,1.4 tc rgb '#be0032' "
                     "font ',10'"
                   : "";
    const Spread h = SpreadOf(halves);
    const Spread w = SpreadOf(widths);
    const bool any = h.count > 0;
    const bool anyFlag = h.count < 16;
    const std::string flagLabels =
        anyFlag ? ", $flags using 1:(flagline):2 with labels tc rgb '#be0032' font ',10'" : "";
    std::string script = block + flags + failing;
    script += "set multiplot layout 2,1 title " + Quoted(heading) + "\n";
    script += "set xrange [-0.7:15.7]\nset xtics 0,1,15\nset grid\nunset key\n";
    script += "set xlabel 'channel'\n";
    const auto panel = [&](const Spread& s, double lowest, double highest, const std::string& what,
                           const std::string& unit) {
        const double span = std::max(highest - lowest, 0.5);
        const double bottom = lowest - span * 0.35;
        const double topValue = highest + span * 0.2;
        std::string text = "set yrange [" + Number(bottom) + ":" + Number(topValue) + "]\n";
        if (any) {
            text += "set title " +
                    Quoted(what + " per channel: mean " + Fixed(s.mean, 2) + ", spread (SD) " +
                           Fixed(s.deviation, 2) + ", lowest " + Fixed(s.low, 2) + ", highest " +
                           Fixed(s.high, 2) + " " + unit + " over " + std::to_string(s.count) +
                           " channels") +
                    "\n";
        } else {
            text += "set title " + Quoted(what + ": no channel has a fitted S-curve") + "\n";
        }
        text += "set ylabel " + Quoted(what + " (" + unit + ")") + "\n";
        return text + "flagline = " + Number(bottom + span * 0.15) + "\n";
    };
    double lowest = h.low - (widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end()));
    double highest =
        h.high + (widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end()));
    if (!any) {
        lowest = 0;
        highest = 1;
    }
    // The axes reach the limits, so that a chip far inside them shows how far.
    for (const Verdict::FigureLimit& limit : halfLimits) {
        lowest = std::min(lowest, limit.value);
        highest = std::max(highest, limit.value);
    }
    double widthTop = any ? std::max(w.high * 1.35, 0.1) : 1;
    for (const Verdict::FigureLimit& limit : widthLimits) {
        widthTop = std::max(widthTop, limit.value * 1.15);
    }
    script += panel(h, lowest, highest, "50 % point", "codes");
    script += limitLabels(halfLimits);
    script +=
        "plot " +
        std::string(any ? Number(h.mean) + " with lines lc rgb '#0067a5' lw 1.5, " +
                              Number(h.mean - h.deviation) +
                              " with lines lc rgb '#56b4e9' "
                              "dt 2, " +
                              Number(h.mean + h.deviation) + " with lines lc rgb '#56b4e9' dt 2, "
                        : "") +
        (any ? "$channels using 1:2:3 with yerrorbars lc rgb '#0067a5' pt 7 ps 1.2 lw 1.5"
             : "-1000 notitle") +
        flagLabels + limitLines(halfLimits) + failingHalf + "\n";
    script += "unset label\n";
    script += panel(w, 0, any ? w.high : 1, "width", "codes");
    script += "set yrange [0:" + Number(widthTop) + "]\n";
    script += "flagline = " + Number(widthTop * 0.08) + "\n";
    script += limitLabels(widthLimits);
    script +=
        "plot " +
        std::string(any ? Number(w.mean) + " with lines lc rgb '#008856' lw 1.5, " +
                              Number(w.mean - w.deviation) + " with lines lc rgb '#8db600' dt 2, " +
                              Number(w.mean + w.deviation) + " with lines lc rgb '#8db600' dt 2, "
                        : "") +
        (any ? "$channels using 1:3 with impulses lc rgb '#008856' lw 8" : "-1000 notitle") +
        flagLabels + limitLines(widthLimits) + failingWidth + "\n";
    script += "unset multiplot\n";
    return script;
}

// The value at share q (0 to 1) of sorted values, interpolated.
double Quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

// Mean times (and their RMS): the axis spans where the times of the slot lie, so that one
// time far from all others (a noise hit) does not squeeze the rest into a band; such points
// are named above the picture instead. A channel without any time says so in the legend.
std::string TimePicture(const AnalysedFile& a) {
    // The mean times that the analysis found to rest on noise (a time scan's), per channel.
    std::array<std::set<double>, 16> noise;
    if (AnalysisOf(a.measurement) == Analysis::kTimeWalk) {
        for (std::size_t c = 0; c < 16; ++c) {
            for (const NoisyTime& n : a.walks[c].noise) {
                noise[c].insert(n.code);
            }
        }
    }
    const auto isNoise = [&noise](std::size_t c, double code) { return noise[c].count(code) > 0; };
    std::vector<double> times;
    for (const ResultRow& row : a.file.rows) {
        for (std::size_t c = 0; c < 16; ++c) {
            if (row.values[c] > 0 && !isNoise(c, row.key)) {
                times.push_back(row.values[c]);
            }
        }
    }
    if (times.empty()) {
        // Every time rests on noise: the axis spans them all.
        for (const ResultRow& row : a.file.rows) {
            for (const double v : row.values) {
                if (v > 0) {
                    times.push_back(v);
                }
            }
        }
        noise = {};
    }
    std::sort(times.begin(), times.end());
    // Where the analysis finds no noise (a delay scan), a time far beyond where most lie
    // keeps off the axis all the same.
    const bool judged = AnalysisOf(a.measurement) == Analysis::kTimeWalk;
    const double q1 = judged ? times.front() : Quantile(times, 0.1);
    const double q9 = judged ? times.back() : Quantile(times, 0.9);
    const double span = std::max(q9 - q1, 1.0);
    const double bottom = std::max(times.front(), q1 - span * 1.5) - span * 0.05;
    const double top = std::min(times.back(), q9 + span * 1.5) + span * 0.05;
    // Drawn apart, each in a block of its own (TAB-separated, as the data file): the noise
    // (where it lies, or at the axis's edge), and the other points off the axis (at its edge).
    struct Apart {
        std::string block;
        std::vector<std::string> named;  // the first three
        int count = 0;
        std::array<int, 16> perChannel{};
    };
    Apart noisy{"$noise << EOD\n", {}, 0, {}};
    Apart off{"$outside << EOD\n", {}, 0, {}};
    for (const ResultRow& row : a.file.rows) {
        for (std::size_t c = 0; c < 16; ++c) {
            const double v = row.values[c];
            const bool isOff = v < bottom || v > top;
            if (v <= 0 || (!isOff && !isNoise(c, row.key))) {
                continue;
            }
            Apart& apart = isNoise(c, row.key) ? noisy : off;
            ++apart.count;
            ++apart.perChannel[c];
            apart.block += Number(row.key) + "\t" + Number(std::clamp(v, bottom, top)) + "\n";
            if (apart.named.size() < 3) {
                apart.named.push_back("ch " + std::to_string(c) + " at " + Number(row.key) + " (" +
                                      Fixed(v, 1) + " ns)");
            }
        }
    }
    noisy.block += "EOD\n";
    off.block += "EOD\n";
    const auto [low, high] = KeyRange(a);
    std::string script =
        noisy.block + off.block + "set key outside right top\nset grid\nset tmargin 5\n";
    // The channel's own times, those in the axis's range that do not rest on noise, thinned
    // to what the eye can tell apart.
    const PictureRange range{low, high, bottom, top, false};
    script += PointsBlock("$times", a, range, [&](std::size_t r, std::size_t c) {
        const double v = a.file.rows[r].values[c];
        return v > 0 && v >= bottom && v <= top && !isNoise(c, a.file.rows[r].key)
                   ? std::optional<double>(v)
                   : std::nullopt;
    });
    script += "set xrange [" + Number(low) + ":" + Number(high) + "]\n";
    script += "set yrange [" + Number(bottom) + ":" + Number(top) + "]\n";
    std::vector<std::string> notes;
    const auto note = [&notes](const Apart& apart, const std::string& what) {
        if (apart.count == 0) {
            return;
        }
        std::string text = std::to_string(apart.count) + " " + what + ": ";
        for (std::size_t i = 0; i < apart.named.size(); ++i) {
            text += (i > 0 ? ", " : "") + apart.named[i];
        }
        if (apart.count > static_cast<int>(apart.named.size())) {
            text += ", ...";
        }
        notes.push_back(text);
    };
    note(noisy, std::string(noisy.count > 1 ? "times rest" : "time rests") +
                    " on noise, left out of the walk");
    note(off,
         std::string(off.count > 1 ? "points" : "point") + " far from the others, off the axis");
    if (!VerdictNote(a).empty()) {
        notes.push_back(VerdictNote(a));
    }
    std::ostringstream plot;
    plot << "plot ";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::string label = "ch " + std::to_string(ch);
        plot << (ch > 0 ? ", \\\n     " : "");
        if (!ChannelHasHit(a, c)) {
            plot << "NaN with linespoints " << Style(ch, true) << " title "
                 << Quoted(label + " NO HIT");
            continue;
        }
        if (noisy.perChannel[c] > 0) {
            label += " (" + std::to_string(noisy.perChannel[c]) + " noise)";
        }
        if (off.perChannel[c] > 0) {
            label += " (" + std::to_string(off.perChannel[c]) + " off the axis)";
        }
        // The channel's own times: those in the axis's range that do not rest on noise.
        const std::string y = "$times using 1:" + std::to_string(ch + 2);
        if (AnalysisOf(a.measurement) == Analysis::kDelayLine && a.lines[c].points >= 2) {
            const DelayLine& line = a.lines[c];
            label += ": " + Fixed(line.slope, 3) + " ns/code";
            plot << y << " with points " << Style(ch, false) << " title " << Quoted(label)
                 << ", \\\n     " << Number(line.intercept) << " + " << Number(line.slope)
                 << " * x with lines " << Style(ch, false, false) << " notitle";
        } else {
            plot << y << " with linespoints " << Style(ch, false) << " title " << Quoted(label);
        }
    }
    if (noisy.count > 0) {
        plot << ", \\\n     $noise using 1:2 with points lc rgb '#be0032' pt 12 ps 2.5 lw 2 "
                "title 'noise, left out'";
    }
    if (off.count > 0) {
        plot << ", \\\n     $outside using 1:2 with points lc rgb '#555555' pt 8 ps 2.5 lw 2 "
                "title 'off the axis'";
    }
    script += Subtitle(notes);
    return script + plot.str() + "\n";
}

// Hit-time histogram: sixteen small panels, each around its own channel's peak, so that
// every peak shows its shape however close the channels' peaks lie; hits beyond the panel
// are counted in its title.
std::string HistogramPicture(const AnalysedFile& a, const std::string& data,
                             const std::string& heading) {
    double binWidth = 0;
    for (std::size_t i = 1; i < a.file.rows.size(); ++i) {
        const double step = std::abs(a.file.rows[i].key - a.file.rows[i - 1].key);
        if (step > 0 && (binWidth == 0 || step < binWidth)) {
            binWidth = step;
        }
    }
    if (binWidth == 0) {
        binWidth = 0.5;
    }
    std::string script =
        "set multiplot layout 4,4 margins 0.04,0.99,0.04,0.91 spacing 0.05,0.08 "
        "title " +
        Quoted(heading) + "\n";
    script += "unset key\nset grid\nset boxwidth " + Number(binWidth * 0.9) +
              "\nset style fill solid 0.6 noborder\nset xtics font ',8'\nset ytics font ',8'\n";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::vector<HistogramBin> bins;
        double most = 0;
        for (const ResultRow& row : a.file.rows) {
            bins.push_back({row.key, row.values[c]});
            most = std::max(most, row.values[c]);
        }
        const PeakSummary p = SummariseHistogram(bins, AnalysisSettings().nearNs);
        std::string title = "ch " + std::to_string(ch);
        if (p.hits <= 0) {
            script += "set title " + Quoted(title + ": NO HIT") + " tc rgb '#be0032'\n";
            script +=
                "set xrange [0:1]\nset yrange [0:1]\nunset xtics\nunset ytics\n"
                "set label 1 'no hit' at graph 0.5, graph 0.5 center tc rgb '#be0032'\n"
                "plot -1\nunset label 1\nset xtics font ',8'\nset ytics font ',8'\n";
            continue;
        }
        const double half = std::max({5.0, 4 * p.rms, 4 * binWidth});
        const double from = p.peakTime - half;
        const double to = p.peakTime + half;
        double beyond = 0;
        for (const HistogramBin& bin : bins) {
            if (bin.time < from || bin.time > to) {
                beyond += bin.hits;
            }
        }
        title += ": peak " + Fixed(p.peakTime, 1) + " ns, " + Fixed(p.hits, 0) + " hits";
        if (beyond > 0) {
            title += ", " + Fixed(beyond, 0) + " beyond";
        }
        script +=
            "set title " + Quoted(title) + " tc rgb '" + (beyond > 0 ? "#be0032" : "black") + "'\n";
        script += "set xrange [" + Number(from) + ":" + Number(to) + "]\n";
        script += "set yrange [0:" + Number(most * 1.15) + "]\n";
        script += "plot " + data + " using 1:" + std::to_string(ch + 2) + " with boxes lc rgb '" +
                  kColours[c] + "'\n";
    }
    script += "unset multiplot\n";
    return script;
}

// The tics of a log axis from low to high, each with its number: 1, 2 and 5 times the
// powers of ten between them (the powers alone over more than three decades), so that an
// axis of less than a decade still reads in numbers.
std::string LogTics(const char* axis, double low, double high) {
    const int first = static_cast<int>(std::floor(std::log10(low)));
    const int last = static_cast<int>(std::ceil(std::log10(high)));
    const bool dense = last - first <= 3;
    std::string tics;
    for (int k = first; k <= last; ++k) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double v = m * std::pow(10.0, k);
            if ((dense || m == 1.0) && v >= low && v <= high) {
                tics += (tics.empty() ? "" : ", ") + Number(v);
            }
        }
    }
    return tics.empty()
               ? ""
               : "set " + std::string(axis) + "tics (" + tics + ")\nset format " + axis + " '%g'\n";
}

// What an out-of-window count is drawn as: the rate per pulse when the pulse count is known,
// else the hits per scan point.
double NoiseValue(const AnalysedFile& a, double hits) {
    return a.pulses ? hits / static_cast<double>(*a.pulses) : hits;
}

std::string NoiseUnit(const AnalysedFile& a) {
    return a.pulses ? "hits outside the time window per pulse (" + std::to_string(*a.pulses) +
                          " pulses per point)"
                    : "hits outside the time window per point";
}

// The smallest and the largest value above zero of the file, as NoiseValue draws them.
std::pair<double, double> NoiseRange(const AnalysedFile& a) {
    double least = 0;
    double most = 0;
    for (const ResultRow& row : a.file.rows) {
        for (const double hits : row.values) {
            if (hits > 0) {
                const double v = NoiseValue(a, hits);
                least = least == 0 ? v : std::min(least, v);
                most = std::max(most, v);
            }
        }
    }
    return {least, most};
}

// Out-of-window counts: per channel a line over the codes, as rates per pulse on the
// measurement table's scale (a log one: they fall by decades) whose tics carry their
// numbers; codes without a hit leave a gap.
std::string NoisePicture(const AnalysedFile& a) {
    const auto [low, high] = KeyRange(a);
    const auto [least, most] = NoiseRange(a);
    // On the measurement table's scale: a log one for rates that fall by decades.
    const bool log = LogScale(a.measurement);
    const double bottom = log ? least / 1.6 : 0;
    const double top = log ? most * 1.6 : most * 1.1;
    const PictureRange range{low, high, bottom, top, log};
    std::string script = PointsBlock("$rates", a, range, [&a](std::size_t r, std::size_t c) {
        const double hits = a.file.rows[r].values[c];
        return hits > 0 ? std::optional<double>(NoiseValue(a, hits)) : std::nullopt;
    });
    script += "set key outside right top\nset grid\n";
    script += log ? "set logscale y\n" : "";
    script += "set ylabel " + Quoted(NoiseUnit(a) + (log ? ", log scale" : "")) + "\n";
    script += "set xrange [" + Number(low) + ":" + Number(high) + "]\n";
    script += "set yrange [" + Number(bottom) + ":" + Number(top) + "]\n";
    script += log ? LogTics("y", bottom, top) : "";
    std::ostringstream plot;
    plot << "plot ";
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::string label = "ch " + std::to_string(ch);
        plot << (ch > 0 ? ", \\\n     " : "");
        if (!ChannelHasHit(a, c)) {
            plot << "NaN with linespoints " << Style(ch, false) << " title "
                 << Quoted(label + ": none");
            continue;
        }
        plot << "$rates using 1:" << ch + 2 << " with linespoints " << Style(ch, false) << " title "
             << Quoted(label);
    }
    return script + plot.str() + "\n";
}

// The most boxes across a map: more codes than this are drawn in groups of neighbouring
// codes, each group's mean rate one box, as the eye cannot tell them apart.
const std::size_t kMapColumns = 300;

// Out-of-window counts, the second picture: a map of channel against code, the colour the
// rate per pulse (log scale, numbered), white where there was none; a noisy channel is a
// dark row, a threshold that is too low a dark column.
std::string NoiseMap(const AnalysedFile& a, const std::string& heading) {
    double step = 0;
    for (std::size_t i = 1; i < a.file.rows.size(); ++i) {
        const double d = std::abs(a.file.rows[i].key - a.file.rows[i - 1].key);
        if (d > 0 && (step == 0 || d < step)) {
            step = d;
        }
    }
    if (step == 0) {
        step = 1;
    }
    const std::size_t rows = a.file.rows.size();
    const std::size_t group = (rows + kMapColumns - 1) / kMapColumns;
    std::string block = "$map << EOD\n";
    double least = 0;
    double most = 0;
    for (std::size_t first = 0; first < rows; first += group) {
        const std::size_t end = std::min(rows, first + group);
        const double from = a.file.rows[first].key;
        const double to = a.file.rows[end - 1].key;
        block += Number((from + to) / 2) + "\t" + Number((std::abs(to - from) + step) / 2);
        for (std::size_t c = 0; c < 16; ++c) {
            double hits = 0;
            for (std::size_t r = first; r < end; ++r) {
                hits += a.file.rows[r].values[c];
            }
            const double v = NoiseValue(a, hits / static_cast<double>(end - first));
            if (v > 0) {
                least = least == 0 ? v : std::min(least, v);
                most = std::max(most, v);
            }
            block += "\t" + (v > 0 ? Number(v) : std::string("NaN"));
        }
        block += "\n";
    }
    block += "EOD\n";
    const auto [low, high] = KeyRange(a);
    const double cbLow = least > 0 ? least : 1;
    const double cbHigh = most > cbLow ? most : cbLow * 2;
    std::string script = block + "set title " + Quoted(heading) + "\n";
    script += "unset key\nset xrange [" +
              Number(std::min(low, a.file.rows.front().key - step / 2)) + ":" +
              Number(std::max(high, a.file.rows.back().key + step / 2)) + "]\n";
    script += "set yrange [-0.5:15.5]\nset ytics 0,1,15\nset ylabel 'channel'\n";
    script += "set logscale cb\nset cbrange [" + Number(cbLow) + ":" + Number(cbHigh) + "]\n";
    script += LogTics("cb", cbLow, cbHigh);
    script +=
        "set cblabel " +
        Quoted(NoiseUnit(a) + (group > 1 ? ", mean of " + std::to_string(group) + " codes" : "") +
               " (log scale; white: none)") +
        "\n";
    script += "set palette defined (0 '#fee8c8', 1 '#fdbb84', 2 '#e34a33', 3 '#7f0000')\n";
    script += "set style fill solid 1.0 noborder\n";
    script +=
        "plot for [ch=0:15] $map using 1:(ch):2:(0.5):(column(ch + 3)) with boxxyerror "
        "fc palette\n";
    return script;
}

}  // namespace

namespace {

// The second picture's name ending, for the measurements that draw one ("" for the others).
std::string SecondEnding(Measurement m) {
    switch (RowOf(m).pictures) {
        case stand_crate::Pictures::kWithSpread:
            return "-spread";
        case stand_crate::Pictures::kWithMap:
            return "-map";
        case stand_crate::Pictures::kOne:
        case stand_crate::Pictures::kNone:
            break;
    }
    return "";
}

// Plot names tried for one input before the folder counts as full.
constexpr int kPlotNamesTried = 1000;

}  // namespace

// Whether the guard lets every file of the candidate be written: none of them is a file
// the stand keeps, an input or anything but a plain file. The verdict of the first that is
// not free.
guard::Verdict PlotFilesFree(const PlotFiles& files, guard::WriteGuard& guard,
                             std::string& message) {
    for (const std::string* path : {&files.data, &files.script, &files.picture, &files.second}) {
        if (path->empty()) {
            continue;
        }
        guard::Write write;
        write.writer = guard::Writer::kPlotFile;
        write.path = *path;
        write.role = "the plot file";
        const guard::Verdict verdict = guard.Check(write, message);
        if (verdict != guard::Verdict::kWrite) {
            return verdict;
        }
    }
    return guard::Verdict::kWrite;
}

void KeepInputs(const std::vector<AnalysedFile>& files, guard::WriteGuard& guard) {
    for (const AnalysedFile& a : files) {
        guard.Kept().AddInput(a.file.path, "a result file the report reads");
        if (a.rms) {
            guard.Kept().AddInput(a.rms->path, "an RMS file the report reads");
        }
    }
}

std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files, const std::string& folder,
                                 const std::string& pictureExtension) {
    guard::WriteGuard guard;
    KeepInputs(files, guard);
    std::string reason;
    return PlotNames(files, folder, guard, reason, pictureExtension);
}

std::vector<PlotFiles> PlotNames(const std::vector<AnalysedFile>& files, const std::string& folder,
                                 guard::WriteGuard& guard, std::string& reason,
                                 const std::string& pictureExtension) {
    std::vector<PlotFiles> names;
    std::set<std::string> used;
    for (const AnalysedFile& a : files) {
        std::string stem = fs::path(a.file.path).stem().string();
        if (stem.empty()) {
            stem = "plot";
        }
        const std::string ending = SecondEnding(a.measurement);
        std::string name = stem;
        for (int n = 2;; ++n) {
            if (n > kPlotNamesTried) {
                reason = "no free name for the plot files of ";
                reason += a.file.path;
                reason += " in ";
                reason += folder;
                reason += " (tried " + stem;
                reason += " to " + name + ")";
                return names;
            }
            const std::string base = (fs::path(folder) / name).string();
            PlotFiles candidate{base + ".dat", base + ".gp", base + pictureExtension, ""};
            if (!ending.empty()) {
                candidate.second = base + ending + pictureExtension;
            }
            // A second picture's name must not be another file's first one either.
            bool free = used.count(name) == 0 && used.count(name + ending) == 0;
            if (free) {
                std::string message;
                const guard::Verdict verdict = PlotFilesFree(candidate, guard, message);
                if (verdict == guard::Verdict::kUnknown) {
                    reason = message;
                    return names;
                }
                free = verdict == guard::Verdict::kWrite;
            }
            if (free) {
                used.insert(name);
                if (!ending.empty()) {
                    used.insert(name + ending);
                }
                names.push_back(candidate);
                break;
            }
            name = stem + "-" + std::to_string(n);
        }
    }
    return names;
}

std::string PlotData(const AnalysedFile& a) {
    std::string text = "# " + a.file.path + " (" + MeasurementName(a.measurement) +
                       "): the key, then channels 0 to 15; ? where a channel had no hit\n";
    const bool times = a.file.content == Content::kTimes;
    for (const ResultRow& row : a.file.rows) {
        text += Number(row.key);
        for (const double value : row.values) {
            text += '\t';
            text += times && value == 0 ? "?" : Number(value);
        }
        text += '\n';
    }
    return text;
}

bool GnuplotScript(const AnalysedFile& a, const PlotFiles& files, std::string& script,
                   std::string& reason) {
    std::string picture;
    std::string second;
    std::string data;
    if (!Quote(files.picture, picture) || !Quote(files.data, data) ||
        !Quote(files.second, second)) {
        reason = "cannot name the plot files of " + a.file.path +
                 " to gnuplot: a control character in the path";
        return false;
    }
    std::string heading = a.file.path + ": " + MeasurementName(a.measurement);
    const Analysis analysis = AnalysisOf(a.measurement);
    if (analysis == Analysis::kSCurves) {
        heading += " (points: measured; lines: error-function fits, 50 % point +- width in codes)";
    } else if (analysis == Analysis::kDelayLine) {
        heading += " (points: measured; lines: straight-line fits)";
    }
    const Axes axes = AxesOf(a);
    const bool hits = AnyHit(a);
    const bool panels = analysis == Analysis::kPeak && hits;

    script = "# Draws " + a.file.path + "; run it with: gnuplot " + files.script + "\n";
    script += Opening(panels ? kPanelsWidth : kWidth, panels ? kPanelsHeight : kHeight, picture);
    if (!hits) {
        script += NoHitPicture(a, heading);
    } else if (panels) {
        script += HistogramPicture(a, data,
                                   heading + ": one panel per channel around its peak; " + axes.x +
                                       " across, " + axes.y + " up");
    } else {
        script += "set title " + Quoted(heading) + "\n";
        script += "set xlabel " + Quoted(axes.x) + "\n";
        script += "set ylabel " + Quoted(axes.y) + "\n";
        switch (analysis) {
            case Analysis::kSCurves:
                script += CountPicture(a);
                break;
            case Analysis::kTimeWalk:
            case Analysis::kDelayLine:
                script += TimePicture(a);
                break;
            case Analysis::kNoise:
                script += NoisePicture(a);
                break;
            case Analysis::kPeak:  // drawn in panels above
            case Analysis::kNone:  // no file is read as such a measurement's
                break;
        }
    }
    const stand_crate::Pictures pictures = RowOf(a.measurement).pictures;
    if (!files.second.empty()) {
        script += "set output\nreset\n";
        script += Opening(kWidth, kHeight, second);
        const bool spread = pictures == stand_crate::Pictures::kWithSpread;
        const std::string what =
            spread ? ": the slot's channels side by side" : ": channel against code";
        if (!hits) {
            script += NoHitPicture(a, a.file.path + ": " + MeasurementName(a.measurement) + what);
        } else if (spread) {
            script += SpreadPicture(
                a, a.file.path + what + " (bars: +- width; solid: mean; dashed: mean +- SD)");
        } else {
            script += "set xlabel " + Quoted(axes.x) + "\n";
            script += NoiseMap(a, a.file.path + ": " + MeasurementName(a.measurement) + ", " +
                                      RowOf(a.measurement).valueAxis + what);
        }
    }
    script += "set output\n";
    return true;
}

bool WritePlotFiles(const AnalysedFile& a, const PlotFiles& files, std::string& reason) {
    std::string script;
    if (!GnuplotScript(a, files, script, reason)) {
        return false;
    }
    const std::pair<const std::string*, std::string> outputs[] = {{&files.data, PlotData(a)},
                                                                  {&files.script, script}};
    for (const auto& each : outputs) {
        // Saved as the page is: gnuplot and a reader see the old file or the new one whole.
        if (!platform::SaveSmallFile(*each.first, each.second, reason)) {
            reason.insert(0, "cannot write " + *each.first + ": ");
            return false;
        }
    }
    return true;
}

bool GnuplotString(const std::string& text, std::string& quoted) {
    return Quote(text, quoted);
}

std::string PictureOpening(int width, int height, const std::string& quotedOutput) {
    return Opening(width, height, quotedOutput);
}

std::optional<std::string> FindGnuplot() {
    return platform::FindOnPath("gnuplot");
}

bool RunGnuplot(const std::string& program, const std::string& script, std::string& reason) {
    platform::ProgramEnd end;
    if (!platform::RunProgram({program, script}, end, reason)) {
        return false;
    }
    if (end.signalled || end.status != 0) {
        reason = "gnuplot did not draw " + script +
                 (end.signalled ? ": it was ended by a signal"
                                : ": it ended with status " + std::to_string(end.status));
        return false;
    }
    return true;
}

}  // namespace report
