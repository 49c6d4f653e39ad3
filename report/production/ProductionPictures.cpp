/*
 * Writes gnuplot scripts with their data inside them, saves them and runs gnuplot on them when one
 * is given. DrawDistributions and DrawTrend take the same steps for each picture: build the
 * script, ask the guard, save the script, run gnuplot. The first step that fails adds its reason
 * to the caller's list and skips that picture alone. A script names its own output file, so the
 * path given to the script builder has to be the one stored in the DrawnPicture. Both kinds get
 * their limits through LimitsOf and widen the value axis to include them.
 */
#include "report/production/ProductionPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/SmallFile.h"
#include "report/render/Plot.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Six significant digits are enough for values and axis ends, but large numbers turn into powers
// of ten: 1234567 becomes 1.23457e+06. Times therefore go through Seconds.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A time in whole seconds since 1970, as gnuplot's '%s' reads it.
std::string Seconds(double value) {
    // With Number's format 1700000000 would become 1.7e+09, and runs hours apart would fall on the
    // same point of the time axis.
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

// The result is empty without criteria, without a section for the measurement, or when no limit in
// the section is for this figure. The scripts are then drawn without limit lines.
std::vector<Limit> LimitsOf(const FigureDistribution& d, const std::optional<Criteria>& criteria) {
    std::vector<Limit> limits;
    if (!criteria) {
        return limits;
    }
    const auto found = criteria->limits.find(d.measurement);
    if (found == criteria->limits.end()) {
        return limits;
    }
    for (const Limit& limit : found->second) {
        // limitFigure is compared and not figure, because a figure such as half_code_mean is held
        // to the limits of half_code.
        if (limit.figure == d.limitFigure) {
            limits.push_back(limit);
        }
    }
    return limits;
}

// Measurement and figure are both part of the name, so that equal figures of two measurements do
// not overwrite each other's files.
std::string DistributionName(const FigureDistribution& d, const std::string& folder) {
    return (fs::path(folder) /
            ("production-" + std::string(MeasurementName(d.measurement)) + "-" + d.figure))
        .string();
}

// Needs at least one value, since the smallest and largest are read without a test for an empty
// list, and one entry in d.failed for each value. When it returns false, script is left as it was.
bool DistributionScript(const FigureDistribution& d, const std::vector<Limit>& limits,
                        const std::string& picture, std::string& script, std::string& reason) {
    std::string output;
    if (!GnuplotString(picture, output)) {
        reason =
            "cannot name the picture " + picture + " to gnuplot: a control character in the path";
        return false;
    }
    // The axis spans the values and the limits, so that a limit far from every chip still
    // shows where it lies.
    double low = *std::min_element(d.values.begin(), d.values.end());
    double high = *std::max_element(d.values.begin(), d.values.end());
    for (const Limit& limit : limits) {
        low = std::min(low, limit.value);
        high = std::max(high, limit.value);
    }
    // When all values and limits are equal the span would be 0, and so would the bin width that is
    // divided by below. A tenth of the value, at least 0.5, takes its place: all chips at 12 give
    // a span of 1.2 and, with the margins, an axis from 11.94 to 12.06.
    const double span = high > low ? high - low : std::max(std::abs(high) * 0.1, 0.5);
    low -= span * 0.05;
    high += span * 0.05;
    // About the square root of the chips in bins, 5 to 60 of them.
    const int bins = std::clamp(
        static_cast<int>(std::lround(std::sqrt(static_cast<double>(d.values.size())))), 5, 60);
    // For 100 chips with values from 0 to 100 there are 10 bins; the margins make the axis run
    // from -5 to 105, and each bin is 11 wide.
    const double width = (high - low) / bins;
    std::vector<int> passed(static_cast<std::size_t>(bins));
    std::vector<int> failed(static_cast<std::size_t>(bins));
    int failures = 0;
    for (std::size_t i = 0; i < d.values.size(); ++i) {
        // In that example the value 100 gives 105 / 11 = 9.5 and lands in bin 9, the last. The
        // clamp keeps a result that rounding pushes past an end inside the two vectors.
        const auto bin = static_cast<std::size_t>(
            std::clamp(static_cast<int>((d.values[i] - low) / width), 0, bins - 1));
        (d.failed[i] ? failed : passed)[bin] += 1;
        failures += d.failed[i] ? 1 : 0;
    }
    // Starting at 1 keeps the count axis and its tick step above zero.
    int most = 1;
    std::string block = "$bins << EOD\n";
    for (int b = 0; b < bins; ++b) {
        const auto k = static_cast<std::size_t>(b);
        most = std::max(most, passed[k] + failed[k]);
        // Each row holds the bin's centre, its passed chips and all its chips. The third column is
        // the total and not the failures, because the boxes are drawn over each other: 3 passed
        // and 1 failed give 3 and 4, which leaves one chip's height of red above the green.
        block += Number(low + width * (b + 0.5)) + "\t" + std::to_string(passed[k]) + "\t" +
                 std::to_string(passed[k] + failed[k]) + "\n";
    }
    block += "EOD\n";
    std::string title;
    GnuplotString(std::string(MeasurementName(d.measurement)) + ": " + d.figure + " over " +
                      std::to_string(d.values.size()) +
                      (d.values.size() == 1 ? " chip" : " chips") +
                      (failures > 0 ? " (" + std::to_string(failures) + " failed, in red)" : ""),
                  title);
    std::string xlabel;
    GnuplotString(d.figure + (d.unit.empty() ? "" : " (" + d.unit + ")"), xlabel);
    script = "# The distribution of " + d.figure + " of " + MeasurementName(d.measurement) +
             " over the chips of a production\n";
    script += PictureOpening(900, 420, output);
    script += block;
    script += "set title " + title + "\nset xlabel " + xlabel + "\nset ylabel 'chips'\n";
    script += "set xrange [" + Number(low) + ":" + Number(high) + "]\n";
    // Leaves room above the tallest bin: 10 chips give an axis up to 12.5. The tick step below is
    // a fifth of the tallest bin rounded up, so 12 chips give a step of 3 and 3 chips a step of 1.
    script += "set yrange [0:" + Number(most * 1.2 + 0.5) + "]\nset grid\n";
    // Whole chips on the count axis.
    script += "set ytics " + std::to_string(std::max(1, (most + 4) / 5)) + "\n";
    script += "set boxwidth " + Number(width * 0.9) + "\nset style fill solid 0.8 noborder\n";
    script += "set key outside right top\n";
    int n = 0;
    // A limit is a vertical line here: its x is a value on the axis, while graph 0 and graph 1 are
    // the bottom and top of the plot area whatever the counts are. The label sits just above the
    // top. Arrow and label share the number n, which has to differ from limit to limit or the
    // later one would replace the earlier.
    for (const Limit& limit : limits) {
        std::string label;
        GnuplotString(limit.key + " " + Number(limit.value), label);
        script += "set arrow " + std::to_string(++n) + " from " + Number(limit.value) +
                  ", graph 0 to " + Number(limit.value) +
                  ", graph 1 nohead lc rgb '#be0032' lw 2 dt 2\n";
        script += "set label " + std::to_string(n) + " " + label + " at " + Number(limit.value) +
                  ", graph 1.02 center tc rgb '#be0032'\n";
    }
    // The failed chips on top of the passed ones: each bin's whole drawn red, its passed
    // part green over it.
    script +=
        "plot $bins using 1:3 with boxes lc rgb '#be0032' title 'failed', \\\n"
        "     $bins using 1:2 with boxes lc rgb '#0a8a0a' title 'passed'";
    // Arrows get no entry in gnuplot's key. Plotting NaN draws nothing but adds the line style to
    // the key under the name 'limits'.
    if (!limits.empty()) {
        script += ", \\\n     NaN with lines lc rgb '#be0032' lw 2 dt 2 title 'limits'";
    }
    // Setting the output to nothing makes gnuplot close the picture file, so that it is complete.
    script += "\nset output\n";
    return true;
}

namespace {

// Whether the guard lets the picture's script and the picture be written.
bool Free(const DrawnPicture& picture, guard::WriteGuard& guard, std::string& reason) {
    // Both names are asked about together and before the script is saved, so a refused picture
    // leaves no new script behind.
    PlotFiles files;
    files.script = picture.script;
    files.picture = picture.picture;
    return PlotFilesFree(files, guard, reason) == guard::Verdict::kWrite;
}

}  // namespace

std::vector<DrawnPicture> DrawDistributions(const Production& production, const std::string& folder,
                                            const std::string& extension,
                                            const std::optional<std::string>& gnuplot,
                                            guard::WriteGuard& guard,
                                            std::vector<std::string>& reasons) {
    std::vector<DrawnPicture> drawn;
    for (const FigureDistribution& d : Distributions(production)) {
        const std::string base = DistributionName(d, folder);
        DrawnPicture p;
        p.caption =
            std::string(MeasurementName(d.measurement)) + " " + d.figure + " over the chips";
        p.script = base + ".gp";
        p.picture = base + extension;
        std::string script;
        std::string reason;
        // The order matters: a script is saved only after it could be built and the guard agreed.
        // Evaluation stops at the first failure, so reason holds the text of that step.
        if (!DistributionScript(d, LimitsOf(d, production.criteria), p.picture, script, reason) ||
            !Free(p, guard, reason) || !platform::SaveSmallFile(p.script, script, reason)) {
            reasons.push_back(reason);
            continue;
        }
        // The script stays in the folder when gnuplot fails, but the picture is not listed as
        // drawn.
        if (gnuplot && !RunGnuplot(*gnuplot, p.script, reason)) {
            reasons.push_back(reason);
            continue;
        }
        // Also reached without gnuplot: the script has then been saved, and the picture is a name
        // only.
        drawn.push_back(p);
    }
    return drawn;
}

namespace {

// The criteria's limits of a figure of a measurement ("half_code_mean": those of half_code).
std::vector<Limit> LimitsOfFigure(Measurement m, const std::string& figure,
                                  const std::optional<Criteria>& criteria) {
    FigureDistribution d;
    d.measurement = m;
    // Only the two fields that LimitsOf reads are filled in. A name without "_mean" makes rfind
    // return npos, and substr then keeps the whole name.
    d.limitFigure = figure.substr(0, figure.rfind("_mean"));
    return LimitsOf(d, criteria);
}

// One pass over the points sorts them into two data blocks and gathers the ranges of dates and
// values. False, with a reason, when the picture cannot be named or no point is left to draw.
bool TrendScript(const ChipTrend& trend, Measurement m, const std::string& figure,
                 const std::string& picture, std::string& script, std::string& reason) {
    std::string output;
    if (!GnuplotString(picture, output)) {
        reason =
            "cannot name the picture " + picture + " to gnuplot: a control character in the path";
        return false;
    }
    std::string passed = "$passed << EOD\n";
    std::string failed = "$failed << EOD\n";
    std::string unit;
    int runs = 0;
    int failures = 0;
    double low = 0;
    double high = 0;
    double first = 0;
    double last = 0;
    for (const TrendPoint& p : trend.points) {
        double when = 0;
        // A run whose start cannot be turned into a time has no place on the axis; it is left out
        // of the picture and of the run count in the title.
        if (p.measurement != m || !EpochSeconds(p.start, when)) {
            continue;
        }
        for (const KeyFigure& f : p.figures) {
            if (f.name != figure) {
                continue;
            }
            // Only a failed state goes to the red block. Runs that were not judged share the other
            // one, as its title in the key says.
            const bool fail = p.state == CellState::kFail;
            // Time, value and the run's number as its label.
            (fail ? failed : passed) += Seconds(when) + "\t" + Number(f.value) + "\trun " +
                                        std::to_string(p.run) + (fail ? " FAIL" : "") + "\n";
            // The first point sets all four ends; starting them at 0 would stretch the axes to
            // 1970 and to the value 0. The count must go up after these lines, since they test it.
            first = runs == 0 ? when : std::min(first, when);
            last = runs == 0 ? when : std::max(last, when);
            low = runs == 0 ? f.value : std::min(low, f.value);
            high = runs == 0 ? f.value : std::max(high, f.value);
            unit = f.unit;
            ++runs;
            failures += fail ? 1 : 0;
        }
    }
    if (runs == 0) {
        reason = "no run of chip " + std::to_string(trend.chip) + " has " + figure;
        return false;
    }
    passed += "EOD\n";
    failed += "EOD\n";
    const std::vector<Limit> limits = LimitsOfFigure(m, figure, trend.criteria);
    for (const Limit& limit : limits) {
        low = std::min(low, limit.value);
        high = std::max(high, limit.value);
    }
    // Keeps the value axis open when there is a single value: one run at 20 without limits gives a
    // span of 2 and an axis from 19.7 to 20.3.
    const double span = high > low ? high - low : std::max(std::abs(high) * 0.1, 0.5);
    std::string title;
    GnuplotString("chip " + std::to_string(trend.chip) + ", " + MeasurementName(m) + ": " + figure +
                      " over " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                      (failures > 0 ? " (" + std::to_string(failures) + " failed, in red)" : ""),
                  title);
    std::string ylabel;
    GnuplotString(figure + (unit.empty() ? "" : " (" + unit + ")"), ylabel);
    script = "# The trend of " + figure + " of " + MeasurementName(m) + " of chip " +
             std::to_string(trend.chip) + " over its runs\n";
    script += PictureOpening(900, 420, output);
    script += passed + failed;
    script +=
        "set title " + title + "\nset ylabel " + ylabel + "\nset xlabel 'date of the run (UTC)'\n";
    // The dates' span with a margin, at least a minute either side: runs of one minute
    // still stand apart from the axis's ends.
    const double margin = std::max((last - first) * 0.08, 60.0);
    // The time settings must come before the range, whose quoted ends gnuplot reads in the format
    // of timefmt. The doubled backslash leaves \n for gnuplot, which breaks the tick label between
    // date and time.
    script += "set xdata time\nset timefmt '%s'\nset format x \"%Y-%m-%d\\n%H:%M\"\n";
    script += "set xrange ['" + Seconds(first - margin) + "':'" + Seconds(last + margin) + "']\n";
    script += "set yrange [" + Number(low - span * 0.15) + ":" + Number(high + span * 0.15) + "]\n";
    script += "set grid\nset key outside right top\n";
    int n = 0;
    // Limits are horizontal here, so the coordinates are the other way round from the histogram: x
    // is a fraction of the plot area and y a value on the axis.
    for (const Limit& limit : limits) {
        std::string label;
        GnuplotString(limit.key + " " + Number(limit.value), label);
        script += "set arrow " + std::to_string(++n) + " from graph 0, first " +
                  Number(limit.value) + " to graph 1, first " + Number(limit.value) +
                  " nohead lc rgb '#be0032' lw 2 dt 2\n";
        script += "set label " + std::to_string(n) + " " + label + " at graph 0.01, first " +
                  Number(limit.value) + " offset 0,0.6 tc rgb '#be0032'\n";
    }
    // The connecting line runs through the $passed points alone; failed runs are separate marks
    // drawn after it.
    script +=
        "plot $passed using 1:2 with linespoints lc rgb '#0067a5' pt 7 ps 1.2 lw 1.5 "
        "title 'passed or not judged', \\\n"
        "     $passed using 1:2:3 with labels offset 0,1 font ',8' notitle, \\\n"
        "     $failed using 1:2 with points lc rgb '#be0032' pt 9 ps 2 title 'failed', \\\n"
        "     $failed using 1:2:3 with labels offset 0,-1.3 tc rgb '#be0032' font ',9' notitle";
    if (!limits.empty()) {
        script += ", \\\n     NaN with lines lc rgb '#be0032' lw 2 dt 2 title 'limits'";
    }
    script += "\nset output\n";
    return true;
}

}  // namespace

std::vector<DrawnPicture> DrawTrend(const ChipTrend& trend, const std::string& folder,
                                    const std::string& extension,
                                    const std::optional<std::string>& gnuplot,
                                    guard::WriteGuard& guard, std::vector<std::string>& reasons) {
    std::vector<DrawnPicture> drawn;
    for (const Measurement m : Measurements()) {
        // Names are gathered over all runs in order of first appearance, so a figure that only
        // older runs have still gets its picture.
        std::vector<std::string> figures;
        for (const TrendPoint& p : trend.points) {
            // Points of other measurements give an empty list. The conditional yields a temporary
            // vector, a copy of the figures, which lives until the loop ends.
            for (const KeyFigure& f : p.measurement == m ? p.figures : std::vector<KeyFigure>()) {
                if (std::find(figures.begin(), figures.end(), f.name) == figures.end()) {
                    figures.push_back(f.name);
                }
            }
        }
        for (const std::string& figure : figures) {
            const std::string base = (fs::path(folder) / ("chip-" + std::to_string(trend.chip) +
                                                          "-" + MeasurementName(m) + "-" + figure))
                                         .string();
            DrawnPicture p;
            p.caption = "chip " + std::to_string(trend.chip) + ", " + MeasurementName(m) + " " +
                        figure + " against the run's date";
            p.script = base + ".gp";
            p.picture = base + extension;
            std::string script;
            std::string reason;
            if (!TrendScript(trend, m, figure, p.picture, script, reason) ||
                !Free(p, guard, reason) || !platform::SaveSmallFile(p.script, script, reason)) {
                reasons.push_back(reason);
                continue;
            }
            if (gnuplot && !RunGnuplot(*gnuplot, p.script, reason)) {
                reasons.push_back(reason);
                continue;
            }
            drawn.push_back(p);
        }
    }
    return drawn;
}

}  // namespace report
