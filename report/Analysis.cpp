/*
 * Turns a result file into a table with one row for each of sixteen channels, and prints such
 * tables. AnalyseFile reads the files and hands them to AnalyseResult, which settles the
 * measurement, checks that the contents fit it and each other, and lets Summarise choose one of
 * five analyses. The analyses take rows, pulse count and RMS values from the AnalysedFile they
 * fill, so these must be in place before Summarise runs. Cells are finished text, with a dash for
 * no value and the file's path in the first column; the printers only lay them out.
 */
#include "report/Analysis.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

namespace report {
namespace {

std::string Whole(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// A count per scan point, or a rate per pulse when the pulse count is known.
std::string Rate(double hits, const std::optional<long long>& pulses) {
    // 50 hits at 200 pulses are shown as 0.25000; without a pulse count the same hits are shown as
    // 50.0.
    if (pulses) {
        return Fixed(hits / static_cast<double>(*pulses), 5);
    }
    return Fixed(hits, 1);
}

std::string FlagText(const CountFlags& flags, const SCurveFit& fit) {
    std::string text;
    const auto add = [&text](const char* word) {
        text += text.empty() ? "" : ",";
        text += word;
    };
    if (flags.dead) {
        add("dead");
    }
    if (flags.stuck) {
        add("stuck");
    }
    if (flags.hot) {
        add("hot");
    }
    // Only a channel that was given to the fit can be marked nofit; dead and stuck ones are not
    // fitted. A hot channel whose fit failed reads "hot,nofit".
    if (!flags.dead && !flags.stuck && !fit.fitted) {
        add("nofit");
    }
    return text.empty() ? "ok" : text;
}

// Takes two passes over the channels, because the reference that flags each one may come from the
// highest counts of all sixteen.
void AnalyseCounts(AnalysedFile& a) {
    std::vector<double> highest;
    for (int ch = 0; ch < 16; ++ch) {
        double most = 0;
        for (const ResultRow& row : a.file.rows) {
            most = std::max(most, row.values[static_cast<std::size_t>(ch)]);
        }
        highest.push_back(most);
    }
    // Without a given pulse count, a channel is judged against the slot's usual plateau,
    // which a few dead or hot channels do not move.
    a.referencePulses = a.pulses ? static_cast<double>(*a.pulses) : Median(highest).value_or(0);
    a.table.header = {"file", "ch", "half_code", "width_code", "plateau", "chi2_ndf", "flags"};
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::vector<SCurvePoint> points;
        for (const ResultRow& row : a.file.rows) {
            points.push_back({row.key, row.values[c]});
        }
        a.flags[c] = FlagChannel(points, a.referencePulses);
        // A dead or stuck channel has no usable curve, so no fit is tried for it.
        if (!a.flags[c].dead && !a.flags[c].stuck) {
            std::optional<double> plateau;
            // A known pulse count is handed to the fit as the plateau; left empty, the plateau is
            // fitted with the rest, as Describe tells the reader.
            if (a.pulses) {
                plateau = static_cast<double>(*a.pulses);
            }
            a.fits[c] = FitSCurve(points, plateau);
        }
        const SCurveFit& fit = a.fits[c];
        const bool shown = fit.fitted;
        a.table.rows.push_back(
            {a.file.path, std::to_string(ch), shown ? Fixed(fit.halfPoint, 2) : "-",
             shown ? Fixed(fit.width, 2) : "-", shown ? Fixed(fit.plateau, 1) : "-",
             shown ? Fixed(fit.chi2PerDof, 2) : "-", FlagText(a.flags[c], fit)});
    }
}

// Collects channel c over the codes, in the file's row order. The RMS row is taken by the same
// index, which holds only because AnalyseResult has checked that both files list the same codes
// line by line.
std::vector<TimePoint> TimePoints(const AnalysedFile& a, std::size_t c) {
    std::vector<TimePoint> points;
    for (std::size_t i = 0; i < a.file.rows.size(); ++i) {
        TimePoint p;
        p.code = a.file.rows[i].key;
        p.mean = a.file.rows[i].values[c];
        if (a.rms) {
            p.rms = a.rms->rows[i].values[c];
        }
        points.push_back(p);
    }
    return points;
}

void AnalyseTimes(AnalysedFile& a) {
    a.table.header = {"file",      "ch",           "codes",   "low_code",     "low_time_ns",
                      "high_code", "high_time_ns", "walk_ns", "median_rms_ns"};
    for (std::size_t c = 0; c < 16; ++c) {
        const TimeWalk w = SummariseTimeScan(TimePoints(a, c));
        // A channel without a usable point still gets its row, with 0 codes and dashes, so the
        // table keeps sixteen rows.
        const bool any = w.points > 0;
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(w.points),
                                any ? Whole(w.lowCode) : "-", any ? Fixed(w.lowTime, 2) : "-",
                                any ? Whole(w.highCode) : "-", any ? Fixed(w.highTime, 2) : "-",
                                any ? Fixed(w.walk, 2) : "-", Fixed(w.medianRms, 2)});
    }
}

void AnalyseDelays(AnalysedFile& a) {
    a.table.header = {"file",      "ch",         "codes",        "slope_ns_per_code",
                      "offset_ns", "max_dev_ns", "median_rms_ns"};
    for (std::size_t c = 0; c < 16; ++c) {
        a.lines[c] = FitDelayLine(TimePoints(a, c));
        const DelayLine& l = a.lines[c];
        // A slope needs two points. A channel with one shows 1 under codes and dashes for the
        // line's values.
        const bool line = l.points >= 2;
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(l.points),
                                line ? Fixed(l.slope, 3) : "-", line ? Fixed(l.intercept, 2) : "-",
                                line ? Fixed(l.largestDeviation, 2) : "-", Fixed(l.medianRms, 2)});
    }
}

void AnalyseHistogram(AnalysedFile& a, double nearNs) {
    a.table.header = {"file", "ch", "hits", "peak_ns", "mean_ns", "rms_ns", "far_percent"};
    for (std::size_t c = 0; c < 16; ++c) {
        std::vector<HistogramBin> bins;
        for (const ResultRow& row : a.file.rows) {
            bins.push_back({row.key, row.values[c]});
        }
        const PeakSummary p = SummariseHistogram(bins, nearNs);
        // Without hits there is no peak or mean to show, so the row holds 0 and dashes. Otherwise
        // the fraction is shown as a percentage: 0.0125 becomes 1.25.
        const bool any = p.hits > 0;
        a.table.rows.push_back({a.file.path, std::to_string(c), Whole(p.hits),
                                any ? Fixed(p.peakTime, 2) : "-", any ? Fixed(p.mean, 2) : "-",
                                any ? Fixed(p.rms, 2) : "-",
                                any ? Fixed(100 * p.farFraction, 2) : "-"});
    }
}

void AnalyseNoise(AnalysedFile& a) {
    // The unit is part of the column names, low_per_pulse against low_hits, so PrintTsv starts a
    // new header where rates and plain counts meet.
    const std::string unit = a.pulses ? "_per_pulse" : "_hits";
    a.table.header = {"file",      "ch",          "codes",       "low_code",    "low" + unit,
                      "high_code", "high" + unit, "mean" + unit, "half_at_code"};
    for (std::size_t c = 0; c < 16; ++c) {
        std::vector<NoisePoint> points;
        for (const ResultRow& row : a.file.rows) {
            points.push_back({row.key, row.values[c]});
        }
        const NoiseSummary n = SummariseNoise(points);
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(n.points),
                                Whole(n.lowCode), Rate(n.lowHits, a.pulses), Whole(n.highCode),
                                Rate(n.highHits, a.pulses), Rate(n.meanHits, a.pulses),
                                Fixed(n.halfCode, 1)});
    }
}

// The words are chosen to follow "holds" in the messages of AnalyseResult.
const char* ContentWords(Content content) {
    switch (content) {
        case Content::kTimes:
            return "times";
        case Content::kHistogram:
            return "a hit-time histogram";
        case Content::kCounts:
        default:
            return "counts";
    }
}

}  // namespace

std::string Fixed(std::optional<double> value, int decimals) {
    if (!value) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    // A negative value that rounds to zero is written without its sign.
    std::string shown = text;
    // With two decimals -0.004 becomes "-0.00" and loses its sign, while -0.006 becomes "-0.01"
    // and keeps it, as the 1 is outside the searched set.
    if (shown.find_first_not_of("-0.") == std::string::npos && shown[0] == '-') {
        shown.erase(0, 1);
    }
    return shown;
}

void Summarise(AnalysedFile& out, const AnalysisSettings& settings) {
    // The analyses append their rows, so a second call on the same file would otherwise add
    // another sixteen.
    out.table = Table();
    switch (AnalysisOf(out.measurement)) {
        case Analysis::kSCurves:
            AnalyseCounts(out);
            break;
        case Analysis::kTimeWalk:
            AnalyseTimes(out);
            break;
        case Analysis::kDelayLine:
            AnalyseDelays(out);
            break;
        case Analysis::kPeak:
            AnalyseHistogram(out, settings.nearNs);
            break;
        case Analysis::kNoise:
            AnalyseNoise(out);
            break;
    }
}

bool AnalyseFile(const std::string& path, const FileFacts& facts, const AnalysisSettings& settings,
                 AnalysedFile& out, std::string& reason) {
    ResultFile file;
    if (!ReadResultFile(path, file, reason)) {
        // On a failed read out is emptied, so a caller that reuses it does not find the result of
        // an earlier file there.
        out = AnalysedFile();
        return false;
    }
    std::optional<ResultFile> rms;
    if (!facts.rmsPath.empty()) {
        rms.emplace();
        // An RMS file that was named but cannot be read fails the whole analysis; the times are
        // not summarised without it.
        if (!ReadResultFile(facts.rmsPath, *rms, reason)) {
            out = AnalysedFile();
            return false;
        }
    }
    return AnalyseResult(std::move(file), std::move(rms), facts, settings, out, reason);
}

bool AnalyseResult(ResultFile file, std::optional<ResultFile> rms, const FileFacts& facts,
                   const AnalysisSettings& settings, AnalysedFile& out, std::string& reason) {
    out = AnalysedFile();
    out.file = std::move(file);
    // Taken from out because file has been moved from by now.
    const std::string& path = out.file.path;
    out.measurementGiven = facts.measurement.has_value();
    out.recordedBy = facts.recordedBy;
    // A measurement given from outside wins; without one the file's content decides, and
    // measurementGiven lets Describe say so.
    out.measurement = facts.measurement.value_or(DefaultFor(out.file.content));
    out.pulses = facts.pulses;
    // Checked before any analysis, since each one reads the rows' values as its own kind, counts
    // or times. On this and the later refusals out keeps the file but has an empty table.
    if (ContentOf(out.measurement) != out.file.content) {
        reason = path + " holds " + ContentWords(out.file.content) + ", but a " +
                 MeasurementName(out.measurement) + " file holds " +
                 ContentWords(ContentOf(out.measurement));
        return false;
    }
    if (rms) {
        if (out.file.content != Content::kTimes) {
            reason = "the RMS file " + rms->path + " goes with a file of mean times; " + path +
                     " holds " + ContentWords(out.file.content);
            return false;
        }
        // The sizes are compared first, which keeps the loop below inside both files. Order counts
        // as well: codes 0, 10, 20 do not pair with 0, 20, 10.
        bool pairs = rms->content == Content::kTimes && rms->rows.size() == out.file.rows.size();
        for (std::size_t i = 0; pairs && i < rms->rows.size(); ++i) {
            pairs = rms->rows[i].key == out.file.rows[i].key;
        }
        if (!pairs) {
            reason = "the RMS file " + rms->path + " does not pair with " + path +
                     ": it must hold times at the same codes, line by line";
            return false;
        }
        // Moved only now, as the messages above still need its path, and before Summarise, which
        // reads the RMS values from out.
        out.rms = std::move(rms);
    }
    Summarise(out, settings);
    return true;
}

std::string Describe(const AnalysedFile& a) {
    // Needs at least one row, as the range starts from the first.
    double low = a.file.rows.front().key;
    double high = low;
    // The whole file is searched, so a scan that ran from 100 down to 0 is still described as 0 to
    // 100.
    for (const ResultRow& row : a.file.rows) {
        low = std::min(low, row.key);
        high = std::max(high, row.key);
    }
    // The keys of this measurement are times in ns, shown with two decimals; the others are codes,
    // shown whole.
    const bool histogram = a.measurement == Measurement::kCountVsTime;
    std::string text = a.file.path + ": " + MeasurementName(a.measurement) +
                       (a.measurementGiven ? "" : " (taken from the file's content)") + ", " +
                       std::to_string(a.file.rows.size()) + (histogram ? " bins " : " codes ") +
                       (histogram ? Fixed(low, 2) + " to " + Fixed(high, 2) + " ns"
                                  : Whole(low) + " to " + Whole(high));
    if (a.pulses) {
        text += ", " + std::to_string(*a.pulses) + " pulses per point";
    } else if (a.measurement == Measurement::kCountVsDac) {
        // Names the reference that AnalyseCounts worked out, so the file must have been summarised
        // before it is described.
        text += ", pulse count not given: plateau fitted, flags against " +
                Whole(a.referencePulses) + " hits";
    }
    if (a.rms) {
        text += ", RMS from " + a.rms->path;
    }
    if (!a.recordedBy.empty()) {
        text += " (" + a.recordedBy + ")";
    }
    return text;
}

void PrintAligned(std::ostream& out, const std::vector<AnalysedFile>& files) {
    bool first = true;
    for (const AnalysedFile& a : files) {
        if (!first) {
            out << "\n";
        }
        first = false;
        out << Describe(a) << "\n";
        // The file's name stands above the table; the rows leave it out.
        std::vector<std::size_t> widths;
        // Starts at 1 to leave out the file column, so widths[i - 1] belongs to column i. A row
        // needs as many cells as the header, since it is indexed by the header's columns.
        for (std::size_t i = 1; i < a.table.header.size(); ++i) {
            std::size_t width = a.table.header[i].size();
            for (const auto& row : a.table.rows) {
                width = std::max(width, row[i].size());
            }
            widths.push_back(width);
        }
        const auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t i = 1; i < cells.size(); ++i) {
                // The width is set anew for every cell because a stream drops it after each
                // output.
                out << (i > 1 ? "  " : "") << std::setw(static_cast<int>(widths[i - 1]))
                    << cells[i];
            }
            out << "\n";
        };
        line(a.table.header);
        for (const auto& row : a.table.rows) {
            line(row);
        }
    }
}

void PrintTsv(std::ostream& out, const std::vector<AnalysedFile>& files) {
    // Points to the header printed last, inside files, which stays unchanged while this runs.
    const std::vector<std::string>* header = nullptr;
    const auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out << (i > 0 ? "\t" : "") << cells[i];
        }
        out << "\n";
    };
    for (const AnalysedFile& a : files) {
        // The contents are compared, so files with equal columns share one header: two of one kind
        // followed by one of another give two header lines. The file column is kept here, as it
        // alone tells apart the rows below a shared header.
        if (header == nullptr || *header != a.table.header) {
            header = &a.table.header;
            line(*header);
        }
        for (const auto& row : a.table.rows) {
            line(row);
        }
    }
}

}  // namespace report
