/*
 * Reduces each figure of a slot's channels to its mean, spread and extremes, and gives the result
 * as key figures, as text lines or as table rows. All three forms take their numbers from
 * SpreadOf, which skips channels without a value. They differ when no channel has the figure: the
 * key figures drop it, the text says so, and the table keeps its rows with dashes.
 */
#include "report/analysis/SlotSummary.h"

#include <algorithm>
#include <cmath>

namespace report {

// The index in values is the channel number, so gaps keep their place. Values 10, none, 14 give 2
// channels, mean 12, spread 2.83 (the root of 8 / 1), lowest in channel 0 and highest in channel
// 2.
std::optional<FigureSpread> SpreadOf(const ChannelFigure& figure) {
    FigureSpread s;
    double sum = 0;
    for (std::size_t c = 0; c < figure.values.size(); ++c) {
        if (!figure.values[c]) {
            continue;
        }
        const double v = *figure.values[c];
        // The first value found sets both extremes, whatever its sign; the zeros of a new
        // FigureSpread never take part. The channel count must therefore rise only after both
        // tests. Of equal values the lowest channel is named.
        if (s.channels == 0 || v < s.lowest) {
            s.lowest = v;
            s.lowestChannel = static_cast<int>(c);
        }
        if (s.channels == 0 || v > s.highest) {
            s.highest = v;
            s.highestChannel = static_cast<int>(c);
        }
        sum += v;
        ++s.channels;
    }
    if (s.channels == 0) {
        return std::nullopt;
    }
    s.mean = sum / s.channels;
    double squares = 0;
    for (const std::optional<double>& v : figure.values) {
        if (v) {
            squares += (*v - s.mean) * (*v - s.mean);
        }
    }
    // A single channel would divide zero by zero here.
    s.spread = s.channels > 1 ? std::sqrt(squares / (s.channels - 1)) : 0;
    return s;
}

std::vector<KeyFigure> KeyFigures(const AnalysedFile& a) {
    std::vector<KeyFigure> figures;
    for (const ChannelFigure& f : a.figures) {
        const std::optional<FigureSpread> s = SpreadOf(f);
        if (s) {
            // At least two decimals, as in the text and the table, so that the same mean reads
            // alike in each.
            figures.push_back({f.name + "_mean", f.unit, s->mean, std::max(f.decimals, 2)});
        }
    }
    return figures;
}

std::vector<std::string> SummaryLines(const AnalysedFile& a) {
    std::vector<std::string> lines;
    lines.push_back("summary of " + a.file.path + ":");
    for (const ChannelFigure& f : a.figures) {
        const std::optional<FigureSpread> s = SpreadOf(f);
        // A figure without a unit shows its name alone, with no comma left behind.
        const std::string unit = f.unit.empty() ? "" : ", " + f.unit;
        std::string line = "  " + f.words + " (" + f.name + unit + "): ";
        if (!s) {
            lines.push_back(line + "no channel has it");
            continue;
        }
        const int d = f.decimals;
        // A mean over channels and its spread keep two decimals even of whole-number codes.
        const int m = std::max(d, 2);
        line += "mean " + Fixed(s->mean, m) + ", spread " + Fixed(s->spread, m) + ", lowest " +
                Fixed(s->lowest, d) + " (ch " + std::to_string(s->lowestChannel) + "), highest " +
                Fixed(s->highest, d) + " (ch " + std::to_string(s->highestChannel) + "), over " +
                std::to_string(s->channels) + (s->channels == 1 ? " channel" : " channels");
        lines.push_back(line);
    }
    for (const SlotCount& count : a.counts) {
        lines.push_back("  " + count.words + " (" + count.name +
                        "): " + std::to_string(count.value));
    }
    for (const std::string& note : a.notes) {
        lines.push_back("  " + note);
    }
    return lines;
}

Table SummaryTable(const std::vector<AnalysedFile>& files) {
    Table table;
    table.header = {"file", "figure", "value", "unit", "channel"};
    for (const AnalysedFile& a : files) {
        const auto row = [&](const std::string& figure, const std::string& value,
                             const std::string& unit, const std::string& channel) {
            table.rows.push_back({a.file.path, figure, value, unit, channel});
        };
        for (const ChannelFigure& f : a.figures) {
            const std::optional<FigureSpread> s = SpreadOf(f);
            const int d = f.decimals;
            const int m = std::max(d, 2);
            // Each figure gives the same five rows whether or not a channel has it, so the rows of
            // a file depend on its figures and counts, not on its values.
            row(f.name + "_mean", s ? Fixed(s->mean, m) : "-", f.unit, "-");
            row(f.name + "_spread", s ? Fixed(s->spread, m) : "-", f.unit, "-");
            row(f.name + "_lowest", s ? Fixed(s->lowest, d) : "-", f.unit,
                s ? std::to_string(s->lowestChannel) : "-");
            row(f.name + "_highest", s ? Fixed(s->highest, d) : "-", f.unit,
                s ? std::to_string(s->highestChannel) : "-");
            // The number of channels stays a number, 0 when the other four rows hold dashes.
            row(f.name + "_channels", std::to_string(s ? s->channels : 0), "channels", "-");
        }
        for (const SlotCount& count : a.counts) {
            row(count.name, std::to_string(count.value), "", "-");
        }
    }
    return table;
}

}  // namespace report
