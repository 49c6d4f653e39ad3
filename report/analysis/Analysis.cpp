/*
 * Turns result files into per-channel tables, slot figures, counts and notes, and prints them.
 * AnalyseFile reads the files and hands them to AnalyseResult, which checks that content, counts
 * and RMS file fit the measurement before it calls Summarise. Summarise clears the earlier results
 * and picks one analysis, which fills the shared AnalysedFile for all 16 channels. The printing
 * functions only read that object, so they come after a successful analysis; AnalyseZeroRow takes
 * the same path through Summarise with a made-up row instead of a file.
 */
#include "report/analysis/Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "crate/MeasurementTable.h"
#include "report/analysis/SlotSummary.h"

namespace report {
namespace {

std::string Whole(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// A count per scan point, or a rate per pulse when the pulse count is known.
std::string Rate(double hits, const std::optional<long long>& pulses) {
    // With 1000 pulses, 3 hits are shown as 0.00300; without a pulse count they are shown as 3.0.
    if (pulses) {
        return Fixed(hits / static_cast<double>(*pulses), 5);
    }
    return Fixed(hits, 1);
}

// Joins the words with commas, so a channel can carry several. A dead or stuck channel does not
// get "nofit" as well, because AnalyseCounts does not try a fit for it.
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
    if (!flags.dead && !flags.stuck && !fit.fitted) {
        add("nofit");
    }
    return text.empty() ? "ok" : text;
}

// Counts the channel when it has what the count counts.
void Count(SlotCount& count, std::size_t channel, bool has) {
    // The total and the channel marks change together, so the total equals the number of marked
    // channels as long as each channel is passed once per count.
    count.value += has ? 1 : 0;
    count.channels[channel] = has;
}

// Whether most channels that count anything count fewer hits at the file's highest codes than
// at its lowest: a noise or threshold scan's counts fall as the code rises, where an
// S-curve's rise. The quarters of the codes at either end are compared.
bool CountsFall(const ResultFile& file) {
    // Pointers are sorted instead of rows, so the file keeps its own row order, which the tables
    // and the RMS pairing rely on.
    std::vector<const ResultRow*> rows;
    for (const ResultRow& row : file.rows) {
        rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const ResultRow* a, const ResultRow* b) { return a->key < b->key; });
    // Eight rows compare the lowest two codes with the highest two; three rows compare one with
    // one. At least one row is taken at each end.
    const std::size_t quarter = std::max<std::size_t>(1, rows.size() / 4);
    // True only for fewer than two rows, where the two ends would overlap and show no direction.
    if (rows.size() < 2 * quarter) {
        return false;
    }
    int falling = 0;
    int counting = 0;
    for (std::size_t c = 0; c < 16; ++c) {
        double low = 0;
        double high = 0;
        for (std::size_t i = 0; i < quarter; ++i) {
            low += rows[i]->values[c];
            high += rows[rows.size() - 1 - i]->values[c];
        }
        // A channel without hits at either end has no vote. Equal sums do vote, but as not
        // falling.
        if (low > 0 || high > 0) {
            ++counting;
            falling += high < low ? 1 : 0;
        }
    }
    // A strict majority is needed: of 16 counting channels, 8 falling give false and 9 give true.
    return counting > 0 && 2 * falling > counting;
}

// Sets the reference count first, since the flags depend on it, then decides for the whole file
// whether fits make sense, and last flags, fits and tabulates channel by channel.
void AnalyseCounts(AnalysedFile& a) {
    // The highest count of each channel, taken as its plateau. The median of these 16 values is
    // the reference when no pulse count is given.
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
    // The cells of each row pushed below must stand in this order and number, because PrintAligned
    // reads every row by the header's columns.
    a.table.header = {"file", "ch", "half_code", "width_code", "plateau", "chi2_ndf", "flags"};
    ChannelFigure half{"half_code", "50 % point", "DAC code", 2, {}};
    ChannelFigure width{"width_code", "width (discriminator noise)", "DAC code", 2, {}};
    ChannelFigure chi2{"chi2_ndf", "chi2 per degree of freedom of the fit", "", 2, {}};
    SlotCount ok{"ok_channels", "channels without a flag", 0, false, {}};
    SlotCount dead{"dead_channels", "dead channels (never half the pulses)", 0, true, {}};
    SlotCount stuck{
        "stuck_channels", "stuck channels (half the pulses at every code)", 0, true, {}};
    SlotCount hot{
        "hot_channels", "hot channels (more than 10 % above the pulse count)", 0, true, {}};
    SlotCount nofit{"nofit_channels", "channels whose S-curve does not fit", 0, true, {}};
    // Counts that no one said are a count scan's, and that fall where an S-curve rises, are
    // not fitted: the fit of a noise scan is no threshold of the chip.
    const bool notSCurves = !a.measurementGiven && CountsFall(a.file);
    if (notSCurves) {
        std::vector<std::string> noise;
        // The names come from the list of measurements, so one that is added with a noise analysis
        // appears in the note without a change here.
        for (const Measurement measurement : Measurements()) {
            if (AnalysisOf(measurement) == Analysis::kNoise) {
                noise.emplace_back(MeasurementName(measurement));
            }
        }
        std::string names;
        for (std::size_t i = 0; i < noise.size(); ++i) {
            // Two names read "a or b", three read "a, b or c": the first gets no joint, the last
            // gets " or " and those between get a comma.
            names += (i == 0 ? "" : (i + 1 == noise.size() ? " or " : ", ")) + noise[i];
        }
        a.notes.push_back(std::string("not fitted: the counts fall as the code rises, where a ") +
                          MeasurementName(a.measurement) +
                          " scan's S-curves rise; a threshold or noise scan is read as one with "
                          "-measurement " +
                          names);
    }
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::vector<SCurvePoint> points;
        for (const ResultRow& row : a.file.rows) {
            points.push_back({row.key, row.values[c]});
        }
        a.flags[c] = FlagChannel(points, a.referencePulses);
        if (!a.flags[c].dead && !a.flags[c].stuck && !notSCurves) {
            // Only a given pulse count fixes the plateau of the fit. Otherwise this stays empty
            // and the plateau is fitted; the median in referencePulses serves the flags alone.
            std::optional<double> plateau;
            if (a.pulses) {
                plateau = static_cast<double>(*a.pulses);
            }
            a.fits[c] = FitSCurve(points, plateau);
        }
        const SCurveFit& fit = a.fits[c];
        // The table row shows every fit that succeeded, also that of a hot channel, while the
        // slot's figures below take only the unflagged ones.
        const bool shown = fit.fitted;
        // The figures of the slot are those of the channels that fit and carry no flag: a
        // hot channel's fit stands at the pulse count, below its points.
        if (shown && !a.flags[c].hot) {
            half.values[c] = fit.halfPoint;
            width.values[c] = fit.width;
            chi2.values[c] = fit.chi2PerDof;
        }
        const CountFlags& f = a.flags[c];
        // A channel can add to several of these counts, for example stuck and hot, so their sum
        // can exceed 16.
        Count(dead, c, f.dead);
        Count(stuck, c, f.stuck);
        Count(hot, c, f.hot);
        Count(nofit, c, !f.dead && !f.stuck && !shown);
        // Tested through the flag text itself, so this count agrees with the rows that read "ok"
        // in the flags column.
        Count(ok, c, FlagText(f, fit) == "ok");
        a.table.rows.push_back(
            {a.file.path, std::to_string(ch), shown ? Fixed(fit.halfPoint, 2) : "-",
             shown ? Fixed(fit.width, 2) : "-", shown ? Fixed(fit.plateau, 1) : "-",
             shown ? Fixed(fit.chi2PerDof, 2) : "-", FlagText(a.flags[c], fit)});
    }
    // The figures and counts are copied into the result, so this must follow the loop that fills
    // them.
    a.figures = {half, width, chi2};
    a.counts = {ok, dead, stuck, hot, nofit};
}

// Gathers channel c's times over all rows. Row i of the RMS file is taken for row i of the times
// without a check, which holds because AnalyseResult has compared the row counts and codes.
// Without an RMS file each point's rms stays empty.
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

// Tabulates the time walk of each channel from SummariseTimeScan. A channel without hits keeps its
// row but shows "-" for codes and times, and is counted under no_hit_channels.
void AnalyseTimes(AnalysedFile& a) {
    a.table.header = {"file",      "ch",           "codes",   "low_code",      "low_time_ns",
                      "high_code", "high_time_ns", "walk_ns", "median_rms_ns", "noise_codes"};
    ChannelFigure walk{"walk_ns", "time walk (earliest minus latest mean time)", "ns", 2, {}};
    ChannelFigure spread{"median_rms_ns", "median RMS of the hit times", "ns", 2, {}};
    SlotCount none{"no_hit_channels", "channels without hits", 0, true, {}};
    SlotCount noisy{"noise_points", "mean times that rest on noise (left out)", 0, false, {}};
    for (std::size_t c = 0; c < 16; ++c) {
        a.walks[c] = SummariseTimeScan(TimePoints(a, c));
        const TimeWalk& w = a.walks[c];
        const bool any = w.points > 0;
        std::string codes;
        for (const NoisyTime& n : w.noise) {
            codes += (codes.empty() ? "" : ",") + Whole(n.code);
            a.notes.push_back("ch " + std::to_string(c) + " code " + Whole(n.code) + ": " +
                              Fixed(n.mean, 2) + " ns rests on noise (" + n.why + ")");
        }
        // A channel without hits leaves its figure empty instead of giving 0, which would read as
        // a measured walk of nothing.
        if (any) {
            walk.values[c] = w.walk;
        }
        // Needs no test for hits: the median is itself empty when no point has an RMS, and Fixed
        // writes that as "-".
        spread.values[c] = w.medianRms;
        Count(none, c, !any);
        noisy.value += static_cast<int>(w.noise.size());
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(w.points),
                                any ? Whole(w.lowCode) : "-", any ? Fixed(w.lowTime, 2) : "-",
                                any ? Whole(w.highCode) : "-", any ? Fixed(w.highTime, 2) : "-",
                                any ? Fixed(w.walk, 2) : "-", Fixed(w.medianRms, 2),
                                codes.empty() ? "-" : codes});
    }
    a.figures = {walk, spread};
    a.counts = {none, noisy};
}

// Fits each channel's mean time against the delay code through FitDelayLine. The slope and the
// largest distance become figures of the slot; the offset appears only in the table.
void AnalyseDelays(AnalysedFile& a) {
    a.table.header = {"file",      "ch",         "codes",        "slope_ns_per_code",
                      "offset_ns", "max_dev_ns", "median_rms_ns"};
    ChannelFigure slope{"slope_ns_per_code", "delay per delay code", "ns per code", 3, {}};
    ChannelFigure deviation{"max_dev_ns", "largest distance from the line", "ns", 2, {}};
    SlotCount none{"no_line_channels", "channels with fewer than two codes with hits", 0, true, {}};
    for (std::size_t c = 0; c < 16; ++c) {
        a.lines[c] = FitDelayLine(TimePoints(a, c));
        const DelayLine& l = a.lines[c];
        const bool line = l.points >= 2;
        if (line) {
            slope.values[c] = l.slope;
            deviation.values[c] = l.largestDeviation;
        }
        Count(none, c, !line);
        // The median RMS does not depend on the line, so it is shown even for a channel with a
        // single code with hits.
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(l.points),
                                line ? Fixed(l.slope, 3) : "-", line ? Fixed(l.intercept, 2) : "-",
                                line ? Fixed(l.largestDeviation, 2) : "-", Fixed(l.medianRms, 2)});
    }
    a.figures = {slope, deviation};
    a.counts = {none};
}

// Here a row's key is the time of a bin, not a code, and its values are the hits of the channels
// in that bin. The width nearNs decides which hits belong to the peak and which count as far.
void AnalyseHistogram(AnalysedFile& a, double nearNs) {
    a.table.header = {"file", "ch", "hits", "peak_ns", "mean_ns", "rms_ns", "far_percent"};
    ChannelFigure mean{"mean_ns", "mean hit time of the peak", "ns", 2, {}};
    ChannelFigure rms{"rms_ns", "RMS of the peak (time resolution)", "ns", 2, {}};
    ChannelFigure far{"far_percent", "hits away from the peak", "%", 2, {}};
    SlotCount none{"no_hit_channels", "channels without hits", 0, true, {}};
    for (std::size_t c = 0; c < 16; ++c) {
        std::vector<HistogramBin> bins;
        for (const ResultRow& row : a.file.rows) {
            bins.push_back({row.key, row.values[c]});
        }
        const PeakSummary p = SummariseHistogram(bins, nearNs);
        // Without hits, SummariseHistogram returns before it works out mean and rms, so those
        // fields must not be shown or averaged.
        const bool any = p.hits > 0;
        if (any) {
            mean.values[c] = p.mean;
            rms.values[c] = p.rms;
            // The fraction becomes a percentage here and again in the table row: 0.2 gives 20.00
            // in the far_percent column.
            far.values[c] = 100 * p.farFraction;
        }
        Count(none, c, !any);
        a.table.rows.push_back({a.file.path, std::to_string(c), Whole(p.hits),
                                any ? Fixed(p.peakTime, 2) : "-", any ? Fixed(p.mean, 2) : "-",
                                any ? Fixed(p.rms, 2) : "-",
                                any ? Fixed(100 * p.farFraction, 2) : "-"});
    }
    a.figures = {mean, rms, far};
    a.counts = {none};
}

void AnalyseNoise(AnalysedFile& a) {
    // The suffix goes into column and figure names, so files with and without a pulse count get
    // different headers, and PrintTsv does not put their rows under one header.
    const std::string unit = a.pulses ? "_per_pulse" : "_hits";
    a.table.header = {"file",      "ch",          "codes",       "low_code",     "low" + unit,
                      "high_code", "high" + unit, "mean" + unit, "half_at_code", "free_from_code"};
    // Only the wording of the code's unit depends on what the scan steps; the numbers are worked
    // out alike.
    const bool thresholds = RowOf(a.measurement).stepped == stand_crate::Stepped::kThreshold;
    const std::string code = thresholds ? "threshold code" : "DAC code";
    ChannelFigure mean{"mean" + unit,
                       "hits outside the time window, mean over the codes",
                       a.pulses ? "hits per pulse" : "hits per point",
                       a.pulses ? 5 : 1,
                       {}};
    ChannelFigure free{
        "free_from_code", "lowest code from which on no hit outside the window", code, 0, {}};
    SlotCount never{"never_free_channels", "channels with hits at the last code", 0, false, {}};
    for (std::size_t c = 0; c < 16; ++c) {
        std::vector<NoisePoint> points;
        for (const ResultRow& row : a.file.rows) {
            points.push_back({row.key, row.values[c]});
        }
        const NoiseSummary n = SummariseNoise(points);
        // Set for every channel, also at 0 hits, because no hit is a valid result for noise.
        // Example: a mean of 12 hits over 1000 pulses gives 0.012.
        mean.values[c] = a.pulses ? n.meanHits / static_cast<double>(*a.pulses) : n.meanHits;
        free.values[c] = n.freeFrom;
        Count(never, c, !n.freeFrom);
        // Rate divides by the pulse count itself, so it is given the raw hits and not the mean
        // figure that is already divided.
        a.table.rows.push_back({a.file.path, std::to_string(c), std::to_string(n.points),
                                Whole(n.lowCode), Rate(n.lowHits, a.pulses), Whole(n.highCode),
                                Rate(n.highHits, a.pulses), Rate(n.meanHits, a.pulses),
                                Fixed(n.halfCode, 1), Fixed(n.freeFrom, 0)});
    }
    // The noisiest channels: the three with the most hits outside the window.
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < 16; ++c) {
        order.push_back(c);
    }
    // The stable sort keeps the lower channel first among channels with equal means, so the note
    // does not change between runs over the same data.
    std::stable_sort(order.begin(), order.end(), [&mean](std::size_t x, std::size_t y) {
        return mean.values[x].value_or(0) > mean.values[y].value_or(0);
    });
    std::string noisiest;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t c = order[i];
        // Channels with a mean of 0 are left out, so the note names fewer than three, or none,
        // when the slot is quiet.
        if (mean.values[c].value_or(0) > 0) {
            noisiest += std::string(noisiest.empty() ? "" : ", ") + "ch " + std::to_string(c) +
                        " (" + Fixed(mean.values[c], mean.decimals) + " " + mean.unit + ")";
        }
    }
    a.notes.push_back("noisiest channels: " + (noisiest.empty() ? "none, no hit" : noisiest));
    a.figures = {mean, free};
    a.counts = {never};
}

const char* ContentWords(Content content) {
    switch (content) {
        case Content::kTimes:
            return "times";
        case Content::kHistogram:
            return "a hit-time histogram";
        // Leaves the switch for the return at the end, so the function also returns a text for a
        // value outside the listed cases.
        case Content::kCounts:
            break;
    }
    return "counts";
}

}  // namespace

// Also takes a plain double, which converts to a filled optional. An empty value gives "-", the
// mark for a missing number throughout the tables.
std::string Fixed(std::optional<double> value, int decimals) {
    if (!value) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    // A negative value that rounds to zero is written without its sign.
    std::string shown = text;
    // A text made only of minus, zeros and point is a rounded zero: with two decimals, -0.004
    // becomes "0.00", while -0.01 keeps its sign.
    if (shown.find_first_not_of("-0.") == std::string::npos && shown[0] == '-') {
        shown.erase(0, 1);
    }
    return shown;
}

// Needs file, measurement and pulses set beforehand, and rms for times if there is one. The four
// results are emptied first, since the analyses append notes and table rows and would otherwise
// add to those of an earlier call.
void Summarise(AnalysedFile& out, const AnalysisSettings& settings) {
    out.table = Table();
    out.figures.clear();
    out.counts.clear();
    out.notes.clear();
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
        case Analysis::kNone:
            break;  // no slot file is read as such a measurement's
    }
}

// Runs the analysis on one default row, so that look can see the columns, figures and counts a
// measurement yields without reading a file. A measurement without a result file never reaches
// look.
void AnalyseZeroRow(Measurement measurement, const std::function<void(const AnalysedFile&)>& look) {
    const std::optional<Content> content = ContentOf(measurement);
    if (!content) {
        return;
    }
    // Both cases are needed because AnalyseNoise names its columns and units by whether the pulse
    // count is known.
    for (const bool pulses : {true, false}) {
        AnalysedFile a;
        a.measurement = measurement;
        a.file.content = *content;
        a.file.rows.push_back(ResultRow());
        if (pulses) {
            a.pulses = 1;
        }
        Summarise(a, {});
        // The object lives only for this pass of the loop, so look must copy what it wants to
        // keep.
        look(a);
    }
}

namespace {

// Whether every count of a file of counts is one a run can have measured: not below 0, and
// not above what the pulses allow when the pulses are known. False, with reason naming the
// file, the line and the channel, for the first that is not.
bool CountsPossible(const AnalysedFile& a, std::string& reason) {
    // Times are no counts, so neither limit applies to them.
    if (a.file.content == Content::kTimes) {
        return true;
    }
    // The value -1 means that no upper limit is known; the test below then skips the comparison.
    const double most =
        a.pulses ? static_cast<double>(stand_crate::kHitsKeptPerPulse * *a.pulses) : -1;
    // Counts are whole numbers in the file.
    const auto whole = [](double value) { return std::to_string(std::llround(value)); };
    for (std::size_t line = 0; line < a.file.rows.size(); ++line) {
        const ResultRow& row = a.file.rows[line];
        for (std::size_t channel = 0; channel < row.values.size(); ++channel) {
            const double count = row.values[channel];
            const std::string where = a.file.path + " line " + std::to_string(line + 1) +
                                      " channel " + std::to_string(channel) + ": ";
            if (count < 0) {
                reason = where + "the count " + whole(count) +
                         " is below 0: no run counts fewer than no hit";
                return false;
            }
            // A count equal to the limit still passes.
            if (most >= 0 && count > most) {
                reason = where + "the count " + whole(count) + " is more than " +
                         std::to_string(*a.pulses) + " pulses allow (at most " +
                         std::to_string(stand_crate::kHitsKeptPerPulse) + " hits a pulse, " +
                         whole(most) + ")";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool AnalyseFile(const std::string& path, const FileFacts& facts, const AnalysisSettings& settings,
                 AnalysedFile& out, std::string& reason) {
    ResultFile file;
    if (!ReadResultFile(path, file, reason)) {
        // A failed read leaves out empty, so that no result of an earlier file stays in it; reason
        // is set by the reader.
        out = AnalysedFile();
        return false;
    }
    std::optional<ResultFile> rms;
    // An empty path means that no RMS file was given, and rms then stays empty, which is different
    // from an RMS file without rows.
    if (!facts.rmsPath.empty()) {
        rms.emplace();
        if (!ReadResultFile(facts.rmsPath, *rms, reason)) {
            out = AnalysedFile();
            return false;
        }
    }
    return AnalyseResult(std::move(file), std::move(rms), facts, settings, out, reason);
}

// Checks in order that the measurement writes a file, that the file holds its kind of content,
// that the counts are possible and that the RMS file pairs. The first failure sets reason and
// returns false before Summarise, with out holding the file and facts but no tables.
bool AnalyseResult(ResultFile file, std::optional<ResultFile> rms, const FileFacts& facts,
                   const AnalysisSettings& settings, AnalysedFile& out, std::string& reason) {
    out = AnalysedFile();
    out.file = std::move(file);
    // Bound to the path inside out, because file has been moved from and its own path can no
    // longer be relied on.
    const std::string& path = out.file.path;
    out.measurementGiven = facts.measurement.has_value();
    out.recordedBy = facts.recordedBy;
    // Without a given measurement, the content of the file picks a default. The flag
    // measurementGiven remembers this, so that AnalyseCounts may doubt the choice and Describe can
    // say where it came from.
    out.measurement = facts.measurement.value_or(DefaultFor(out.file.content));
    out.pulses = facts.pulses;
    const std::optional<Content> content = ContentOf(out.measurement);
    if (!content) {
        reason = path + " holds " + ContentWords(out.file.content) + ", but " +
                 MeasurementName(out.measurement) + " writes no result file";
        return false;
    }
    // The analyses read keys and values by the kind of content, so a histogram read as a count
    // scan would take bin times for codes.
    if (*content != out.file.content) {
        reason = path + " holds " + ContentWords(out.file.content) + ", but a " +
                 MeasurementName(out.measurement) + " file holds " + ContentWords(*content);
        return false;
    }
    if (!CountsPossible(out, reason)) {
        return false;
    }
    if (rms) {
        if (out.file.content != Content::kTimes) {
            reason = "the RMS file " + rms->path + " goes with a file of mean times; " + path +
                     " holds " + ContentWords(out.file.content);
            return false;
        }
        // The size test comes first and ends the loop before it starts when it fails, so the index
        // stays within both files. Keys must be exactly equal and in the same order.
        bool pairs = rms->content == Content::kTimes && rms->rows.size() == out.file.rows.size();
        for (std::size_t i = 0; pairs && i < rms->rows.size(); ++i) {
            pairs = rms->rows[i].key == out.file.rows[i].key;
        }
        if (!pairs) {
            reason = "the RMS file " + rms->path + " does not pair with " + path +
                     ": it must hold times at the same codes, line by line";
            return false;
        }
        // Moved only after all checks, since the messages above still read the path from rms.
        out.rms = std::move(rms);
    }
    Summarise(out, settings);
    return true;
}

// Builds the heading line of a file. It needs at least one row, because front() of an empty vector
// is undefined.
std::string Describe(const AnalysedFile& a) {
    double low = a.file.rows.front().key;
    double high = low;
    for (const ResultRow& row : a.file.rows) {
        low = std::min(low, row.key);
        high = std::max(high, row.key);
    }
    const bool histogram = a.file.content == Content::kHistogram;
    // Codes are written whole and bin times with two decimals, for example "64 codes 0 to 63" or
    // "200 bins 0.00 to 49.75 ns".
    std::string text = a.file.path + ": " + MeasurementName(a.measurement) +
                       (a.measurementGiven ? "" : " (taken from the file's content)") + ", " +
                       std::to_string(a.file.rows.size()) + (histogram ? " bins " : " codes ") +
                       (histogram ? Fixed(low, 2) + " to " + Fixed(high, 2) + " ns"
                                  : Whole(low) + " to " + Whole(high));
    if (a.pulses) {
        text += ", " + std::to_string(*a.pulses) + " pulses per point";
    } else if (AnalysisOf(a.measurement) == Analysis::kSCurves) {
        // Names the reference that AnalyseCounts took from the median, so that a reader can tell
        // what the flags were judged against.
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

std::string VerdictLine(const AnalysedFile& a) {
    if (!a.verdict) {
        return "";
    }
    const Verdict& verdict = *a.verdict;
    // Tested before pass, because a measurement without criteria is neither passed nor failed.
    if (!verdict.judged) {
        return "verdict of " + a.file.path + ": not judged, the criteria have no [" +
               MeasurementName(a.measurement) + "] section";
    }
    const std::string line = "verdict of " + a.file.path + " against " + verdict.against + ": ";
    if (verdict.pass) {
        return line + "pass";
    }
    // The failures are joined with "; " into one line, whereas PrintTsv gives each a row of its
    // own.
    std::string why;
    for (const std::string& failure : verdict.failures) {
        why += (why.empty() ? "" : "; ") + failure;
    }
    return line + "fail: " + why;
}

// Writes one block per file for reading on a terminal: heading, right-aligned table, summary lines
// and the verdict if there is one, with an empty line between files.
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
        // Starts at 1 to skip the file column, so the width of column i is stored at i - 1. Each
        // width is that of the longest cell or the header, whichever is longer.
        for (std::size_t i = 1; i < a.table.header.size(); ++i) {
            std::size_t width = a.table.header[i].size();
            for (const auto& row : a.table.rows) {
                width = std::max(width, row[i].size());
            }
            widths.push_back(width);
        }
        const auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t i = 1; i < cells.size(); ++i) {
                // The width set by setw holds for the next output only, so it is set anew for each
                // cell.
                out << (i > 1 ? "  " : "") << std::setw(static_cast<int>(widths[i - 1]))
                    << cells[i];
            }
            out << "\n";
        };
        line(a.table.header);
        for (const auto& row : a.table.rows) {
            line(row);
        }
        for (const std::string& summary : SummaryLines(a)) {
            out << summary << "\n";
        }
        if (a.verdict) {
            out << VerdictLine(a) << "\n";
        }
    }
}

void PrintTsv(std::ostream& out, const std::vector<AnalysedFile>& files) {
    // Points at the header written last, inside files, which is not changed during the call.
    const std::vector<std::string>* header = nullptr;
    const auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out << (i > 0 ? "\t" : "") << cells[i];
        }
        out << "\n";
    };
    for (const AnalysedFile& a : files) {
        // Compares the names, not the pointers, so neighbouring files with equal columns share one
        // header. Files of kinds A, A, B, A write three headers.
        if (header == nullptr || *header != a.table.header) {
            header = &a.table.header;
            line(*header);
        }
        for (const auto& row : a.table.rows) {
            line(row);
        }
    }
    Table summary = SummaryTable(files);
    for (const AnalysedFile& a : files) {
        if (!a.verdict) {
            continue;
        }
        const Verdict& v = *a.verdict;
        // Verdicts are added as rows of the summary table, so they follow its columns and come
        // after the figures of all files.
        summary.rows.push_back({a.file.path, "verdict",
                                v.judged ? (v.pass ? "pass" : "fail") : "not judged", "", "-"});
        // These rows stand directly below the verdict of their file, so a script can read each
        // failure on its own.
        for (const std::string& failure : v.failures) {
            summary.rows.push_back({a.file.path, "failed", failure, "", "-"});
        }
    }
    // No header is written for a summary without rows.
    if (!summary.rows.empty()) {
        line(summary.header);
        for (const auto& row : summary.rows) {
            line(row);
        }
    }
}

// Writes the header even when the table has no rows. Cells go out as they stand, so a tab or line
// end inside one would shift the columns.
void PrintTable(std::ostream& out, const Table& table) {
    const auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out << (i > 0 ? "\t" : "") << cells[i];
        }
        out << "\n";
    };
    line(table.header);
    for (const std::vector<std::string>& row : table.rows) {
        line(row);
    }
}

}  // namespace report
