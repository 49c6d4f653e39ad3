/*
 * Turns the lines of an INI file into limits per measurement and judges an analysed slot file
 * against them. Reading is strict: the first line that does not fit ends it with a reason that
 * names the line, so a misspelt limit cannot be silently ignored. Judging works on two levels, the
 * failures of each channel and those of the chip, and only the latter decide whether the chip
 * passes. Both halves rely on the names the analysis gives its figures and counts, since a limit
 * is matched to its value by name.
 */
#include "report/analysis/Criteria.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "ini/CIniFile.h"
#include "ini/IniText.h"

namespace report {
namespace {

using ini_text::Trimmed;

// The figures and counts a measurement's analysis gives, each once.
std::vector<std::string> FiguresOf(Measurement measurement) {
    // The names come from the analysis itself, so the keys accepted here are the ones Judge can
    // find again in figures or counts.
    std::vector<std::string> names;
    AnalyseZeroRow(measurement, [&](const AnalysedFile& a) {
        for (const ChannelFigure& f : a.figures) {
            names.push_back(f.name);
        }
        for (const SlotCount& c : a.counts) {
            names.push_back(c.name);
        }
    });
    std::vector<std::string> unique;
    for (const std::string& name : names) {
        bool seen = false;
        for (const std::string& u : unique) {
            seen = seen || u == name;
        }
        if (!seen) {
            unique.push_back(name);
        }
    }
    return unique;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// The whole text must be one finite decimal number: "1.5x" stops strtod early, "1e999" overflows
// to infinity, and "0x10" is refused for its x. Empty text needs its own test, because strtod
// would stop at once on the terminating zero and pass it as 0. The value may be overwritten even
// when the result is false.
bool Number(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value) &&
           text.find_first_of("xXpP") == std::string::npos;
}

// Drops trailing zeros for messages: 1.5 goes from "1.500000" to "1.5", and 20 from "20.000000" to
// "20". Trimming ends with the point, so the zero of 20 itself stays.
std::string Shown(double value) {
    std::string text = Fixed(value, 6);
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool point = text.back() == '.';
        text.pop_back();
        if (point) {
            break;
        }
    }
    return text;
}

// " (ch 3, ch 9)": the channels a flag's count holds; empty for another count.
std::string ChannelsOf(const SlotCount& count) {
    std::string text;
    for (std::size_t c = 0; count.flag && c < 16; ++c) {
        if (count.channels[c]) {
            text += (text.empty() ? " (ch " : ", ch ") + std::to_string(c);
        }
    }
    return text.empty() ? "" : text + ")";
}

// "width_code 2.31 above width_code_max 1.5", or empty when value is within the limit.
// which, when given, follows the value: " (ch 2)".
std::string Outside(const Limit& limit, double value, int decimals, const std::string& which = "") {
    // A value equal to its limit is within it. The comparison uses the unrounded value, so 1.504
    // against a maximum of 1.5 fails, although with two decimals the message reads 1.50.
    const bool out = limit.upper ? value > limit.value : value < limit.value;
    if (!out) {
        return "";
    }
    return limit.figure + " " + Fixed(value, decimals) + which +
           (limit.upper ? " above " : " below ") + limit.key + " " + Shown(limit.value);
}

void Add(std::string& text, const std::string& more) {
    text += (text.empty() ? "" : "; ") + more;
}

// Takes one line of the criteria file (at: its place, for messages) into criteria; section is
// the section the line stands in and keys the keys seen so far. False, with reason, for a
// line that is not one of a criteria file.
bool TakeLine(const IniLine& line, const std::string& at, CIniFile& ini, Criteria& criteria,
              std::optional<Measurement>& section, std::set<std::string>& keys,
              std::string& reason) {
    const std::string body = Trimmed(line.text.substr(0, line.text.find(';')));
    if (line.kind == kIniSection) {
        const std::string name = body.size() > 2 && body.front() == '[' && body.back() == ']'
                                     ? Trimmed(body.substr(1, body.size() - 2))
                                     : "";
        section = MeasurementNamed(name);
        // Comparing the body with the rebuilt header also refuses blanks inside the brackets: "[
        // CountVsDac ]" yields a known name but is not spelt exactly.
        if (!section || body != "[" + name + "]") {
            reason = at + ": \"" + body + "\" is no section of a measurement; write one of [" +
                     MeasurementNames() + "] as [CountVsDac]";
            return false;
        }
        if (criteria.limits.count(*section) != 0) {
            reason = at + ": [" + name + "] stands twice";
            return false;
        }
        // Creates the entry even if no limit follows. Judge then treats the measurement as judged,
        // so flagged channels can fail a chip under an empty section. It must come after the test
        // for a repeated section, which looks for this entry.
        criteria.limits[*section];
        return true;
    }
    if (line.kind != kIniKey) {
        if (!body.empty()) {
            reason = at + ": \"" + body + "\" is neither a section, a limit nor a comment";
            return false;
        }
        return true;
    }
    const std::string key = Trimmed(body.substr(0, body.find('=')));
    if (!section) {
        reason = at + ": " + key +
                 " stands before any section; begin with [CountVsDac] or "
                 "another measurement's name";
        return false;
    }
    const std::string sectionName = MeasurementName(*section);
    const std::vector<std::string> figures = FiguresOf(*section);
    Limit limit;
    limit.key = key;
    // More than four characters are required so that a figure name remains before the suffix:
    // "width_code_max" gives "width_code", while a bare "_max" is no limit.
    const bool upper = key.size() > 4 && key.compare(key.size() - 4, 4, "_max") == 0;
    const bool lower = key.size() > 4 && key.compare(key.size() - 4, 4, "_min") == 0;
    limit.upper = upper;
    limit.figure = upper || lower ? key.substr(0, key.size() - 4) : "";
    bool known = false;
    for (const std::string& figure : figures) {
        known = known || figure == limit.figure;
    }
    if (!known) {
        reason = at + ": [" + sectionName + "] " + key +
                 " is no limit: write FIGURE_min or FIGURE_max, where FIGURE is one of " +
                 Joined(figures);
        return false;
    }
    // The section is part of the entry, so the same key may stand under two measurements.
    if (!keys.insert(sectionName + "/" + key).second) {
        reason = at + ": [" + sectionName + "] " + key + " stands twice";
        return false;
    }
    // The value is looked up by section and key, not cut from this line. Two lines with the same
    // key would therefore get the same value, which is why repeats are refused first.
    const std::string value = ini.ReadString(sectionName.c_str(), key.c_str(), "");
    if (!Number(value, limit.value)) {
        reason = at + ": [" + sectionName + "] " + key + " = \"" + value + "\" is not a number";
        return false;
    }
    criteria.limits[*section].push_back(limit);
    return true;
}

}  // namespace

bool ReadCriteria(const std::string& path, Criteria& criteria, std::string& reason) {
    CIniFile ini;
    if (ini.Open(path.c_str()) == 0) {
        criteria = Criteria();
        reason = "-criteria: cannot read " + path + ": " +
                 (ini.LastError().empty() ? "it cannot be opened" : ini.LastError());
        return false;
    }
    return ReadCriteriaLines(ini, "-criteria " + path, path, {}, criteria, reason);
}

bool ReadCriteriaLines(CIniFile& ini, const std::string& where, const std::string& path,
                       const std::vector<bool>& lines, Criteria& criteria, std::string& reason) {
    // Starts from empty criteria, so limits of an earlier read do not linger. After a false return
    // it may hold the limits taken before the faulty line; use it only after true.
    criteria = Criteria();
    criteria.path = path;
    std::optional<Measurement> section;
    std::set<std::string> keys;
    int number = 0;
    for (const IniLine* line = ini.FirstLine(); line != nullptr; line = line->next) {
        ++number;
        const auto index = static_cast<std::size_t>(number - 1);
        if (!lines.empty() && (index >= lines.size() || !lines[index])) {
            continue;
        }
        if (!TakeLine(*line, where + " line " + std::to_string(number), ini, criteria, section,
                      keys, reason)) {
            return false;
        }
    }
    return true;
}

std::string ChannelVerdictCell(const Verdict& verdict, std::size_t channel) {
    const std::string& failed = verdict.channelFailures[channel];
    if (verdict.soFar) {
        return failed.empty() ? "so far within" : "so far fail: " + failed;
    }
    return failed.empty() ? "pass" : "fail: " + failed;
}

// Flags come first, because the pass over the figures needs to know which channels are flagged.
// Without a section for the measurement the verdict stays unjudged and the table is untouched.
// Otherwise each call appends a column, so judge a table once.
void Judge(AnalysedFile& a, const Criteria& criteria, bool soFar) {
    a.verdict = Verdict();
    Verdict& verdict = *a.verdict;
    verdict.soFar = soFar;
    const auto found = criteria.limits.find(a.measurement);
    if (found == criteria.limits.end()) {
        return;
    }
    verdict.judged = true;
    verdict.against = criteria.path + " [" + MeasurementName(a.measurement) + "]";
    const std::vector<Limit>& limits = found->second;
    std::array<bool, 16> flagged{};
    for (const SlotCount& count : a.counts) {
        if (!count.flag) {
            continue;
        }
        // Makes the flag readable in a cell: "dead_channels" becomes "dead", and remaining
        // underscores become blanks.
        std::string flag = count.name.substr(0, count.name.rfind("_channels"));
        for (char& ch : flag) {
            ch = ch == '_' ? ' ' : ch;
        }
        for (std::size_t c = 0; c < 16; ++c) {
            if (count.channels[c]) {
                Add(verdict.channelFailures[c], flag);
                // Only the channel fails here; whether the chip does is left to the flag's count
                // below.
                flagged[c] = true;
            }
        }
    }
    // The channels' figures: a failed figure fails the chip too.
    for (const ChannelFigure& figure : a.figures) {
        for (const Limit& limit : limits) {
            if (limit.figure != figure.name) {
                continue;
            }
            verdict.limits.push_back({limit.figure, limit.key, limit.value});
            for (std::size_t c = 0; c < 16; ++c) {
                std::string failed;
                // A missing value fails an unflagged channel, for instance with "no width_code for
                // width_code_max". For a flagged channel the flag already accounts for the gap,
                // but a value it does have is still compared.
                if (figure.values[c]) {
                    failed = Outside(limit, *figure.values[c], figure.decimals);
                } else if (!flagged[c]) {
                    failed = "no " + figure.name + " for " + limit.key;
                }
                if (!failed.empty()) {
                    Add(verdict.channelFailures[c], failed);
                    verdict.failures.push_back("ch " + std::to_string(c) + " " + failed);
                }
            }
        }
    }
    // The slot's counts; a flag's count is allowed none unless the criteria say more.
    for (const SlotCount& count : a.counts) {
        // Only a maximum replaces the default of none; a section with just dead_channels_min still
        // fails a chip with one dead channel.
        bool upperGiven = false;
        for (const Limit& limit : limits) {
            if (limit.figure != count.name) {
                continue;
            }
            upperGiven = upperGiven || limit.upper;
            const std::string failed = Outside(limit, count.value, 0, ChannelsOf(count));
            if (!failed.empty()) {
                verdict.failures.push_back(failed);
            }
        }
        if (count.flag && !upperGiven && count.value > 0) {
            verdict.failures.push_back(count.name + " " + std::to_string(count.value) +
                                       ChannelsOf(count) + " where the criteria allow none (no " +
                                       count.name + "_max)");
        }
    }
    // Channel flags are not among these failures. With dead_channels_max = 2 and two dead channels
    // the chip passes, though both their cells read "fail: dead".
    verdict.pass = verdict.failures.empty();
    a.table.header.push_back("verdict");
    // Row c is taken as channel c, so the table's rows must be in channel order.
    for (std::size_t c = 0; c < a.table.rows.size() && c < 16; ++c) {
        a.table.rows[c].push_back(ChannelVerdictCell(verdict, c));
    }
}

}  // namespace report
