/*
 * Sorts analysed files into one row per chip and one cell per measurement, then draws a verdict
 * for each chip and one for all of them. Decide fixes the columns first, places each file by chip
 * and slot (or by file name when the chip is unknown) and lets StateOf give its state and words.
 * Where several files share a cell, Weight picks the state that stays. Conclude then turns a row's
 * cells into a state and a line, and the banner follows from the rows. DecisionTable cuts its
 * reasons back out of those lines, so their wording and the cutting must change together.
 */
#include "report/analysis/ChipDecision.h"

#include <algorithm>
#include <filesystem>

namespace report {
namespace {

namespace fs = std::filesystem;

// The folder is dropped, so the messages and the key of a row without a known chip use the bare
// file name.
std::string FileName(const AnalysedFile& a) {
    return fs::path(a.file.path).filename().string();
}

// Worse states win when a chip has several files of one measurement: a failure over a stand
// fault, that over a stop, that over a file not judged, that over a pass.
int Weight(CellState state) {
    // The numbers matter by their order alone: Decide compares two of them and replaces a cell's
    // state on a strictly greater one.
    switch (state) {
        case CellState::kFail:
            return 5;
        case CellState::kStandFault:
            return 4;
        case CellState::kStopped:
            return 3;
        case CellState::kNotMeasured:
            return 2;
        case CellState::kNotJudged:
            return 1;
        case CellState::kPass:
        default:
            return 0;
    }
}

// "dead_channels" -> "dead", "no_hit_channels" -> "no hit".
std::string FlagWord(const std::string& countName) {
    // For a name without "_channels" rfind gives npos and substr keeps the whole name, so just the
    // underscores change.
    std::string word = countName.substr(0, countName.rfind("_channels"));
    std::replace(word.begin(), word.end(), '_', ' ');
    return word;
}

// The failures of a file in the grid's short form: a flag's count as the channels that carry
// it ("ch 5 dead", "ch 2, 9 no hit"), a figure's failure as it stands ("ch 12 walk_ns 14.20
// above walk_ns_max 12").
std::vector<std::string> ShortFailures(const AnalysedFile& a) {
    std::vector<std::string> items;
    // The verdict is dereferenced unchecked: StateOf calls this after it has found one that was
    // judged and did not pass.
    for (const std::string& failure : a.verdict->failures) {
        std::string item = failure;
        for (const SlotCount& count : a.counts) {
            // The failure must begin with the count's name and a space, so a count whose name
            // merely begins alike is not mistaken for it.
            if (!count.flag || failure.compare(0, count.name.size() + 1, count.name + " ") != 0) {
                continue;
            }
            std::string channels;
            for (std::size_t c = 0; c < count.channels.size(); ++c) {
                if (count.channels[c]) {
                    // With channels 2 and 9 set, the first pass gives "ch 2" and the second adds
                    // ", 9"; the flag's word then makes it "ch 2, 9 no hit".
                    channels += (channels.empty() ? "ch " : ", ") + std::to_string(c);
                }
            }
            // Without a marked channel the short form would be a bare "dead", so the failure keeps
            // its full wording.
            item = channels.empty() ? failure : channels + " " + FlagWord(count.name);
        }
        items.push_back(item);
    }
    return items;
}

// The separator goes in once text holds something, so an empty list gives an empty string and a
// single item stands without one.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

// Gives "run 7 of 2027-01-02 10:15 UTC", or "run 7" without a date. The empty result for an
// unknown origin tells Decide to leave the run out of the failure line.
std::string RunWords(const FileOrigin& o) {
    if (!o.known) {
        return "";
    }
    return "run " + std::to_string(o.run) + (o.date.empty() ? "" : " of " + o.date);
}

// The state of one file and the grid's text for it; why it was not judged into why.
CellState StateOf(const AnalysedFile& a, const FileOrigin& o, std::string& text, std::string& why) {
    const std::string measurement = MeasurementName(a.measurement);
    // How the run ended is asked before the verdict: rows from a stand fault or a stopped run
    // count neither as pass nor as failure, even when the criteria were applied to them. A run
    // that has both marks is reported as a stand fault.
    if (o.known && o.status == kStandFaultStatus) {
        text = "stand fault (run " + std::to_string(o.run) + ")";
        why = "its run " + std::to_string(o.run) + " ended with a stand fault (status 4)";
        return CellState::kStandFault;
    }
    if (o.known && o.stopped) {
        text = "stopped (run " + std::to_string(o.run) + ", " + std::to_string(o.pointsDone) +
               " of " + std::to_string(o.points) + " points)";
        why = "its run " + std::to_string(o.run) + " was stopped after " +
              std::to_string(o.pointsDone) + " of " + std::to_string(o.points) + " points";
        return CellState::kStopped;
    }
    if (!a.verdict) {
        text = "not judged: no criteria";
        why = "no criteria were given (-criteria FILE)";
        return CellState::kNotJudged;
    }
    // A verdict can exist without a judgement, when the criteria have no section for this
    // measurement. Its pass is true by default, so judged has to be tested before pass.
    if (!a.verdict->judged) {
        text = "not judged: no [" + measurement + "] in the criteria";
        why = "the criteria have no [" + measurement + "] section";
        return CellState::kNotJudged;
    }
    if (a.verdict->pass) {
        text = "pass";
        return CellState::kPass;
    }
    // Conclude removes the leading "FAIL: " by its length of six characters; a changed prefix
    // needs a changed count there. For a pass or a failure why stays untouched, as Decide uses it
    // for unjudged files alone.
    text = "FAIL: " + Joined(ShortFailures(a), "; ");
    return CellState::kFail;
}

// Says which files share a row. Either chip and slot are set or file is, and the rest keep their
// defaults, so comparing all three is enough. The same chip number in two slots gives two rows.
struct RowKey {
    std::optional<std::int64_t> chip;
    std::int64_t slot = 0;
    std::string file;  // a file whose chip is unknown stands alone
    bool operator==(const RowKey& other) const {
        return chip == other.chip && slot == other.slot && file == other.file;
    }
};

std::string ChipName(std::int64_t chip, std::int64_t slot) {
    return "chip " + std::to_string(chip) + " (slot " + std::to_string(slot) + ")";
}

// The line of one chip: its verdict and, after it, what decided it.
void Conclude(ChipRow& row, bool criteria) {
    std::vector<std::string> failed;
    std::vector<std::string> open;
    std::vector<std::string> unjudged;
    int judged = 0;
    std::size_t taken = 0;
    for (const DecisionCell& cell : row.cells) {
        // A measurement counts as taken when it was planned or has a file. Columns that exist
        // because of another chip's files stay out of this chip's total.
        taken += cell.planned || !cell.files.empty() ? 1 : 0;
        const std::string name = MeasurementName(cell.measurement);
        switch (cell.state) {
            case CellState::kFail:
                ++judged;
                // The chip's line says FAIL once at its front, so the cell's own "FAIL: " is cut:
                // "FAIL: ch 5 dead" becomes "CountVsDac ch 5 dead".
                failed.push_back(name + " " + cell.text.substr(6));
                break;
            case CellState::kPass:
                ++judged;
                break;
            case CellState::kStandFault:
            case CellState::kStopped:
                open.push_back(name + " " + cell.text);
                break;
            case CellState::kNotMeasured:
                // Only a plan's measurement is missing; another chip's is none of this one's.
                if (cell.planned) {
                    open.push_back(name + " not measured");
                }
                break;
            case CellState::kNotJudged:
                unjudged.push_back(name);
                break;
        }
    }
    const std::string measured = std::to_string(judged) + " of " + std::to_string(taken) +
                                 (taken == 1 ? " measurement" : " measurements");
    // The order of these branches is the rule: one failure fails the chip whatever else is open,
    // and a stand fault, a stop or a missing planned measurement keeps it from passing. A
    // measurement that was merely not judged does not block a pass as long as another one was
    // judged; the line then names it.
    if (!failed.empty()) {
        row.state = CellState::kFail;
        row.line = row.name + ": FAIL: " + Joined(failed, "; ");
    } else if (!open.empty()) {
        row.state = CellState::kNotJudged;
        row.line = row.name + ": NOT JUDGED: " + Joined(open, "; ");
    } else if (judged == 0) {
        row.state = CellState::kNotJudged;
        row.line = row.name + ": NOT JUDGED: " +
                   (criteria ? "the criteria judge none of its measurements (" +
                                   Joined(unjudged, ", ") + ")"
                             : std::string("no criteria were given (-criteria FILE)"));
    } else {
        row.state = CellState::kPass;
        row.line = row.name + ": PASS (" + measured +
                   (unjudged.empty() ? "" : "; not judged: " + Joined(unjudged, ", ")) + ")";
    }
}

}  // namespace

const char* StateWord(CellState state) {
    switch (state) {
        case CellState::kPass:
            return "pass";
        case CellState::kFail:
            return "FAIL";
        case CellState::kStandFault:
            return "stand fault";
        case CellState::kStopped:
            return "stopped";
        case CellState::kNotMeasured:
            return "not measured";
        case CellState::kNotJudged:
        default:
            return "not judged";
    }
}

Decision Decide(const std::vector<AnalysedFile>& files, const std::vector<FileOrigin>& origins,
                const std::vector<Measurement>& planned) {
    Decision decision;
    decision.files = static_cast<int>(files.size());
    // The columns: the measurements of the files and of the plan, in the report's order.
    for (const Measurement m : Measurements()) {
        const bool present =
            std::any_of(files.begin(), files.end(),
                        [m](const AnalysedFile& a) { return a.measurement == m; }) ||
            std::find(planned.begin(), planned.end(), m) != planned.end();
        if (present) {
            decision.columns.push_back(m);
        }
    }
    std::vector<RowKey> keys;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const AnalysedFile& a = files[i];
        // origins may be shorter than files or empty; a file without an entry gets a default
        // origin, which is unknown.
        const FileOrigin origin = i < origins.size() ? origins[i] : FileOrigin();
        decision.criteria = decision.criteria || a.verdict.has_value();
        RowKey key;
        if (origin.known && origin.chip) {
            key.chip = origin.chip;
            key.slot = origin.slot;
        } else {
            key.file = FileName(a);
        }
        auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            ChipRow row;
            row.chip = key.chip;
            row.slot = key.slot;
            row.name = key.chip ? ChipName(*key.chip, key.slot) : key.file;
            for (const Measurement m : decision.columns) {
                DecisionCell cell;
                cell.measurement = m;
                cell.planned = std::find(planned.begin(), planned.end(), m) != planned.end();
                // The text for a cell that no file reaches: "not measured" if the plan asked for
                // it, "-" if the column is there for other chips.
                cell.text = cell.planned ? StateWord(CellState::kNotMeasured) : "-";
                row.cells.push_back(cell);
            }
            decision.chips.push_back(row);
            // push_back may have moved the keys, so found is set anew. keys and decision.chips
            // grow together, which lets the key's index pick the row.
            found = keys.end() - 1;
        }
        ChipRow& row = decision.chips[static_cast<std::size_t>(found - keys.begin())];
        const auto column = static_cast<std::size_t>(
            std::find(decision.columns.begin(), decision.columns.end(), a.measurement) -
            decision.columns.begin());
        DecisionCell& cell = row.cells[column];
        std::string text;
        std::string why;
        const CellState state = StateOf(a, origin, text, why);
        if (state == CellState::kPass || state == CellState::kFail) {
            ++decision.judged;
        } else {
            decision.unjudged.push_back(
                FileName(a) + " (" + MeasurementName(a.measurement) +
                (origin.known && origin.chip ? ", " + row.name : std::string()) + "): " + why);
        }
        const bool first = cell.files.empty();
        cell.files.push_back(FileName(a));
        if (origin.known) {
            cell.runs.push_back(origin.run);
        }
        // The first file replaces the placeholder whatever its weight: the cell starts as
        // kNotMeasured with weight 2, which a pass (0) or an unjudged file (1) would not beat.
        // Later files need a greater weight, so on a tie the earlier text stays.
        if (first || Weight(state) > Weight(cell.state)) {
            cell.state = state;
            cell.text = text;
        }
        if (state == CellState::kFail) {
            const std::string where = RunWords(origin);
            // Each failing file adds its full failure lines, even when the cell's short text comes
            // from an earlier file. The same line goes to the cell and to the overall list.
            for (const std::string& failure : a.verdict->failures) {
                const std::string line = row.name + " " + MeasurementName(a.measurement) + ": " +
                                         failure + " (" + FileName(a) +
                                         (where.empty() ? "" : ", " + where) + ")";
                cell.failures.push_back(line);
                decision.failures.push_back(line);
            }
        }
    }
    int passed = 0;
    std::vector<std::string> failedNames;
    for (ChipRow& row : decision.chips) {
        // Rows are concluded after the last file, since any later file can still change a cell.
        Conclude(row, decision.criteria);
        passed += row.state == CellState::kPass ? 1 : 0;
        if (row.state == CellState::kFail) {
            failedNames.push_back(row.name);
        }
    }
    const int chips = static_cast<int>(decision.chips.size());
    // No chips at all is not a pass, although 0 of 0 would compare equal.
    decision.passed = chips > 0 && passed == chips;
    std::string given = std::to_string(decision.files) +
                        (decision.files == 1 ? " slot file given, " : " slot files given, ") +
                        std::to_string(decision.judged) + " judged";
    if (!decision.unjudged.empty()) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const AnalysedFile& a = files[i];
            // This repeats the conditions under which StateOf returns pass or fail; the two must
            // stay in step, or the banner's names and its judged count would disagree.
            const bool judged = a.verdict && a.verdict->judged &&
                                !(i < origins.size() && origins[i].known &&
                                  (origins[i].stopped || origins[i].status == kStandFaultStatus));
            if (!judged) {
                names.push_back(FileName(a));
            }
        }
        given += "; not judged: " + Joined(names, ", ");
    }
    if (!decision.criteria) {
        decision.banner = "NOT JUDGED: no criteria were given (-criteria FILE); " + given;
    } else if (!failedNames.empty()) {
        decision.banner = "FAIL: " + Joined(failedNames, ", ") + " failed (" +
                          std::to_string(passed) + " of " + std::to_string(chips) +
                          (chips == 1 ? " chip" : " chips") + " passed; " + given + ")";
    } else if (decision.passed) {
        decision.banner = std::string(chips == 1 ? "PASS: the chip passed its criteria"
                                                 : "PASS: every chip passed its criteria") +
                          " (" + std::to_string(chips) + (chips == 1 ? " chip; " : " chips; ") +
                          given + ")";
    } else {
        // No chip failed on this branch, so those that did not pass are the unjudged ones: 2 chips
        // with 1 passed give "1 of 2 chips could not be judged".
        decision.banner = "NOT JUDGED: " + std::to_string(chips - passed) + " of " +
                          std::to_string(chips) + (chips == 1 ? " chip" : " chips") +
                          " could not be judged (" + given + ")";
    }
    return decision;
}

Table DecisionTable(const Decision& decision) {
    Table table;
    table.header = {"chip", "slot", "verdict", "judged", "measurements", "why"};
    for (const ChipRow& row : decision.chips) {
        int judged = 0;
        int taken = 0;
        for (const DecisionCell& cell : row.cells) {
            judged += cell.state == CellState::kPass || cell.state == CellState::kFail ? 1 : 0;
            taken += cell.planned || !cell.files.empty() ? 1 : 0;
        }
        // The line is the row's name, ": " and the verdict with its reason. "chip 102 (slot 2):
        // PASS (2 of 2 measurements)" is cut to "PASS (2 of 2 measurements)" here and to "(2 of 2
        // measurements)" below.
        const std::size_t colon = row.line.find(": ");
        std::string why = colon == std::string::npos ? "" : row.line.substr(colon + 2);
        // "FAIL: ..." and "PASS (...)": the verdict stands in a column of its own.
        for (const char* word : {"FAIL: ", "NOT JUDGED: ", "PASS "}) {
            if (why.rfind(word, 0) == 0) {
                why.erase(0, std::string(word).size());
            }
        }
        const std::string verdict = row.state == CellState::kPass   ? "pass"
                                    : row.state == CellState::kFail ? "fail"
                                                                    : "not judged";
        // Without a known chip the first two columns hold "-", so the file's name goes in front of
        // the reason to tell such rows apart.
        table.rows.push_back({row.chip ? std::to_string(*row.chip) : "-",
                              row.chip ? std::to_string(row.slot) : "-", verdict,
                              std::to_string(judged), std::to_string(taken),
                              row.chip ? why : row.name + ": " + why});
    }
    return table;
}

}  // namespace report
