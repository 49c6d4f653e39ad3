/*
 * Finds the run records near the paths given and prints what they hold of one chip, run by run,
 * with a trend per measurement at the end. ReadRecord turns each matching record line into a
 * ChipRun, and TakeFiles works out which of the run's files belong to the chip. PrintChipHistory
 * sorts the runs by start, analyses the files that Unchanged accepts and collects a TrendPoint for
 * each one analysed. PrintTrend and TrendTable both present those points. Reading records depends
 * on PELORIN_WITH_RECORD; without it PrintChipHistory just gives a reason and fails.
 */
#include "report/analysis/ChipHistory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "crate/MeasurementTable.h"
#include "record/RecordReader.h"
#include "report/analysis/ChipPlans.h"
#include "report/analysis/SlotSummary.h"
#include "report/read/RecordFiles.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Goes by the file name alone and does not look at the disk, so a record that does not exist is
// still recognised as one.
bool IsRecord(const fs::path& path) {
    return path.filename() == kRunRecordName;
}

}  // namespace

// An argument that is a record stands for itself. For a folder, or the folder of a file, the
// record is looked for there and one level up; without arguments it is looked for in the current
// folder.
std::vector<std::string> RecordsFor(const std::vector<std::string>& arguments) {
    std::vector<fs::path> candidates;
    for (const std::string& argument : arguments) {
        const fs::path path(argument);
        std::error_code error;
        if (IsRecord(path)) {
            candidates.push_back(path);
            continue;
        }
        // A path that is not a directory counts as a file, existing or not. A bare file name has
        // an empty parent, which "." replaces.
        const fs::path folder = fs::is_directory(path, error) ? path
                                : path.parent_path().empty()  ? "."
                                                              : path.parent_path();
        candidates.push_back(folder / kRunRecordName);
        // A relative folder such as "results" has no parent in its own text; made absolute, say
        // "/work/results", it yields "/work".
        candidates.push_back(fs::absolute(folder, error).parent_path() / kRunRecordName);
    }
    if (arguments.empty()) {
        candidates.push_back(kRunRecordName);
    }
    std::vector<std::string> records = EachRecordOnce(candidates);
    // A record named by the operator that does not exist is said; one looked for is not.
    std::vector<std::string> kept;
    for (const std::string& record : records) {
        std::error_code error;
        bool named = false;
        for (const std::string& argument : arguments) {
            // The comparison is by exact text, so an argument counts as named where the record in
            // the list is spelled the same way.
            named = named || argument == record;
        }
        if (named || fs::exists(record, error)) {
            kept.push_back(record);
        }
    }
    return kept;
}

#if defined(PELORIN_WITH_RECORD)

namespace {

// One result file as the run's line describes it. path is what gets printed, where is what gets
// opened, and bytes is what Unchanged holds against the size on disk.
struct RunFile {
    std::string path;  // as the run wrote it
    fs::path where;    // from the folder the run was started in
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
    bool written = true;
};

// One run seen from one of its two positions. A line that names the chip at both positions gives
// two of these, each with its own slot and files.
struct ChipRun {
    std::string start;
    std::string record;
    std::int64_t run = 0;
    std::int64_t condition = 0;
    int position = 0;       // 1 or 2: chip_1 or chip_2
    std::int64_t slot = 0;  // the slot number the condition file gave that position
    std::string measurement;
    std::int64_t pulses = 0;
    std::int64_t status = 0;
    bool stopped = false;
    std::int64_t pointsDone = 0;
    std::int64_t points = 0;
    std::string reason;
    std::vector<RunFile> files;  // the chip's files (all the run's when the record cannot tell)
    bool slotKnown = true;
    std::vector<RunFile> rms;  // the RMS files that pair with them, when the record tells
};

// The files of a run in the order the run writes them: the two slot files, then the two
// additional files, each only when named and not empty. When the record holds all that the
// measurement writes, the chip's are those of its position; otherwise it cannot tell.
void TakeFiles(const RunRecord& line, ChipRun& run) {
    std::vector<RunFile> all;
    for (const RecordedFile& file : line.files) {
        RunFile f;
        f.path = file.path;
        f.rows = file.rows;
        f.bytes = file.bytes;
        f.written = file.written;
        f.where = fs::path(f.path);
        // A relative path holds from the folder the run was started in, which need not be the one
        // the report runs in. Without a recorded folder it stays relative to the current one.
        if (f.where.is_relative() && !line.workingDirectory.empty()) {
            f.where = fs::path(line.workingDirectory) / f.where;
        }
        all.push_back(f);
    }
    const stand_crate::MeasurementRow* row = stand_crate::FindMeasurement(run.measurement.c_str());
    std::size_t expected = 0;
    if (row != nullptr) {
        // Files come in pairs, one per position, so expected ends as 0, 2 or 4.
        expected += row->slotFiles != stand_crate::Results::kNone ? 2 : 0;
        expected += row->additionalFiles != stand_crate::Results::kNone ? 2 : 0;
    }
    const auto k = static_cast<std::size_t>(run.position - 1);
    // One file without slot or chip makes the line unusable for this way of matching. The test for
    // an empty list is needed because all_of is true for one.
    const bool named =
        !line.files.empty() &&
        std::all_of(line.files.begin(), line.files.end(), [](const RecordedFile& file) {
            return file.slot.has_value() && file.chip.has_value();
        });
    if (named) {
        // The line names each file's slot and chip: the chip's are those of its slot, its
        // slot file first, then its additional file.
        const std::int64_t chip =
            run.position == 1 ? line.numbers.chip1Number : line.numbers.chip2Number;
        // all was filled in the order of line.files, so index i means the same file in both. Slot
        // and chip must both match.
        for (std::size_t i = 0; i < line.files.size(); ++i) {
            if (*line.files[i].slot != run.slot || *line.files[i].chip != chip) {
                continue;
            }
            // The first match is the slot file. A later one is an RMS file if the measurement's
            // additional files are spreads, and otherwise one more result file of the chip.
            const bool rms = !run.files.empty() && row != nullptr &&
                             row->additionalFiles == stand_crate::Results::kSpreads;
            (rms ? run.rms : run.files).push_back(all[i]);
        }
    } else if (row != nullptr && expected > 0 && all.size() == expected) {
        // Here the position in the list decides: slot files at 0 and 1, additional files at 2 and
        // 3. Position 2 has k = 1 and takes all[1] and, when four files are expected, all[3].
        run.files.push_back(all[k]);
        if (expected == 4 && row->additionalFiles == stand_crate::Results::kSpreads) {
            run.rms.push_back(all[2 + k]);
        } else if (expected == 4) {
            run.files.push_back(all[2 + k]);
        }
    } else {
        // The files cannot be told apart, so the chip gets the whole list and slotKnown warns the
        // reader. An empty list leaves slotKnown true, as there is nothing to be unsure of.
        run.files = all;
        run.slotKnown = all.empty();
    }
}

// Adds the runs of the record that measured chip. False, with why, when the record cannot
// be read.
bool ReadRecord(const std::string& record, std::int64_t chip, std::vector<ChipRun>& runs,
                std::vector<std::string>& skipped, std::string& why) {
    const auto look = [&](const RunRecord& line) {
        const RecordedNumbers& numbers = line.numbers;
        for (const int position : {1, 2}) {
            const char* chipKey = position == 1 ? record_key::kChip1 : record_key::kChip2;
            const std::int64_t number = position == 1 ? numbers.chip1Number : numbers.chip2Number;
            // The key is tested besides the number, so that a line without this chip's key never
            // matches through whatever the number field holds.
            if (!line.keys.Has(chipKey) || number != chip) {
                continue;
            }
            // A line without what every run's line has describes no run of the chip.
            std::string missing;
            for (const char* key : {record_key::kRun, record_key::kStart, record_key::kMeasurement,
                                    record_key::kFiles, record_key::kStatus}) {
                if (!line.keys.Has(key)) {
                    missing += (missing.empty() ? "" : ", ") + std::string(key);
                }
            }
            if (!missing.empty()) {
                std::string said = record;
                said += " line " + std::to_string(line.recordLine);
                said += " names chip " + std::to_string(chip);
                said += " but not " + missing;
                said += ", as a run's line does: it is left out";
                skipped.push_back(said);
                // Leaves the loop over the positions, so a line naming the chip at both of them is
                // reported as skipped once.
                break;
            }
            ChipRun run;
            run.record = record;
            run.position = position;
            run.start = line.startTime;
            run.run = numbers.runNumber;
            run.condition = numbers.conditionNumber;
            run.slot = position == 1 ? numbers.slot1Number : numbers.slot2Number;
            run.measurement = line.measurementName;
            run.pulses = line.pulses;
            run.status = line.status;
            run.stopped = line.stopped;
            run.pointsDone = line.pointsDone;
            run.points = line.points;
            run.reason = line.reason;
            // TakeFiles reads the position, slot and measurement from run, so it has to come after
            // they are set.
            TakeFiles(line, run);
            runs.push_back(run);
        }
    };
    return ReadRunRecord(record, look, why) == platform::ReadOutcome::Read;
}

// Whether the file still holds the bytes the run wrote; why not when it does not.
bool Unchanged(const RunFile& file, std::string& why) {
    std::error_code error;
    // Compares presence and size, not content. The recorded write failure comes first, because a
    // file found at that path would then not be this run's.
    if (!file.written) {
        why = "the run could not write it";
        return false;
    }
    if (!fs::is_regular_file(file.where, error)) {
        why = "no longer there";
        return false;
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(file.where, error));
    // file_size reports a failure through error instead of throwing, so error is tested along with
    // the size.
    if (error || size != file.bytes) {
        why = "now " + std::to_string(size) + " bytes where the run wrote " +
              std::to_string(file.bytes) + ": it no longer holds this run's rows";
        return false;
    }
    return true;
}

// The run's point of the trend: the chip's file judged (with criteria) as the decision over a
// chip pair judges it, a stand fault or a stop leaving it not judged.
TrendPoint PointOf(const ChipRun& run, AnalysedFile& analysed,
                   const std::optional<Criteria>& criteria) {
    // Judge works on the caller's object, not on a copy: PrintChipHistory looks at its verdict
    // after this call to print the verdict line.
    if (criteria) {
        Judge(analysed, *criteria);
    }
    FileOrigin origin;
    origin.known = true;
    // Any number serves here: it makes Decide key the row by chip, and neither the number nor the
    // row's name is taken into the point.
    origin.chip = 0;
    origin.run = run.run;
    origin.status = static_cast<int>(run.status);
    origin.stopped = run.stopped;
    origin.pointsDone = run.pointsDone;
    origin.points = run.points;
    const Decision decision = Decide({analysed}, {origin});
    TrendPoint point;
    point.run = run.run;
    point.slot = run.slot;
    point.start = run.start;
    point.measurement = analysed.measurement;
    point.file = analysed.file.path;
    point.figures = KeyFigures(analysed);
    // One file gives one chip row, so front() is there. The cell brings the state and the grid's
    // words, such as "pass" or "stopped (run 7, 3 of 16 points)".
    for (const DecisionCell& cell : decision.chips.front().cells) {
        if (cell.measurement == analysed.measurement) {
            point.state = cell.state;
            point.why = cell.text;
        }
    }
    return point;
}

// The trend at the end of the history: per measurement a line per run, oldest first, with its
// verdict and key figures, in aligned columns.
void PrintTrend(const ChipTrend& trend, std::ostream& out) {
    for (const Measurement m : Measurements()) {
        std::vector<std::vector<std::string>> lines;
        for (const TrendPoint& p : trend.points) {
            if (p.measurement != m) {
                continue;
            }
            // The first point of a measurement sets the columns for the points after it. Figures
            // are matched by name, so one that a later point lacks shows as "-", and one that the
            // first point lacked is not shown.
            if (lines.empty()) {
                std::vector<std::string> header = {"run", "date", "verdict"};
                for (const KeyFigure& f : p.figures) {
                    header.push_back(f.name);
                }
                lines.push_back(header);
            }
            // Takes the date from characters 0 to 9 and the time from 11 to 15, whatever stands
            // between them: "2027-01-02T10:15:00" gives "2027-01-02 10:15 UTC". A text shorter
            // than 16 characters is printed as it is, since substr would throw on a start past its
            // end.
            std::vector<std::string> line = {
                std::to_string(p.run),
                p.start.size() >= 16 ? p.start.substr(0, 10) + " " + p.start.substr(11, 5) + " UTC"
                                     : p.start,
                p.why};
            // Columns 0 to 2 are run, date and verdict; the figures begin at 3.
            for (std::size_t i = 3; i < lines.front().size(); ++i) {
                std::string value = "-";
                for (const KeyFigure& f : p.figures) {
                    value = f.name == lines.front()[i] ? Fixed(f.value, f.decimals) : value;
                }
                line.push_back(value);
            }
            lines.push_back(line);
        }
        if (lines.empty()) {
            continue;
        }
        // The header is one of the lines, hence the minus one, and two lines mean a single run.
        out << "\ntrend of chip " << trend.chip << ", " << MeasurementName(m) << " ("
            << lines.size() - 1 << (lines.size() == 2 ? " run" : " runs") << ", oldest first):\n";
        std::vector<std::size_t> widths(lines.front().size(), 0);
        for (const auto& line : lines) {
            for (std::size_t i = 0; i < line.size() && i < widths.size(); ++i) {
                widths[i] = std::max(widths[i], line[i].size());
            }
        }
        for (const auto& line : lines) {
            out << " ";
            for (std::size_t i = 0; i < line.size() && i < widths.size(); ++i) {
                // widths holds the longest entry of each column, so the unsigned subtraction
                // cannot fall below zero.
                out << " " << line[i] << std::string(widths[i] - line[i].size(), ' ');
            }
            out << "\n";
        }
    }
}

// Returns false so that the caller can set the reason and leave in one statement.
bool Unreadable(const std::string& record, const std::string& why, std::string& reason) {
    reason = "-chip: cannot read the run record " + record + ": " + why;
    return false;
}

}  // namespace

// Both ways to fail, no record and an unreadable one, come before the first output, so a false
// result leaves out untouched. Lines that ReadRecord leaves out do not fail the call; they are
// collected in trend.skipped.
bool PrintChipHistory(std::int64_t chip, const std::vector<std::string>& records,
                      const AnalysisSettings& settings, const std::optional<Criteria>& criteria,
                      std::ostream& out, ChipTrend& trend, std::string& reason) {
    trend = ChipTrend();
    trend.chip = chip;
    trend.records = records;
    trend.criteria = criteria;
    const std::vector<std::string>& readable = records;
    if (readable.empty()) {
        reason = std::string("-chip: no run record found (") + kRunRecordName +
                 " in the current folder, or beside the files and folders given)";
        return false;
    }
    std::vector<ChipRun> runs;
    for (const std::string& record : readable) {
        std::string why;
        if (!ReadRecord(record, chip, runs, trend.skipped, why)) {
            return Unreadable(record, why, reason);
        }
    }
    // start is compared as text, which is time order while the texts begin with year, month, day
    // and time in fixed width. Runs with equal starts keep the order in which they were read.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ChipRun& a, const ChipRun& b) { return a.start < b.start; });
    std::string names;
    for (const std::string& record : readable) {
        names += names.empty() ? "" : ", ";
        names += record;
    }
    out << "chip " << chip << ": " << runs.size() << (runs.size() == 1 ? " run" : " runs") << " in "
        << names << "\n";
    for (const ChipRun& run : runs) {
        out << "\nrun " << run.run << " of condition " << run.condition << ", " << run.start
            << ", slot " << run.slot << " (chip_" << run.position << "), " << run.measurement
            << ", " << run.pulses << " pulses per point, status " << run.status << " ("
            << run.reason << ")\n";
        if (!run.slotKnown) {
            out << "  the record does not say which of these files is the chip's:\n";
        }
        if (run.files.empty()) {
            out << "  no result file\n";
        }
        for (const RunFile& file : run.files) {
            out << "  " << file.path << ": " << file.rows << " rows, " << file.bytes << " bytes";
            std::string why;
            // A file that is gone or has another size is listed with the reason but not analysed,
            // and so adds no point to the trend.
            if (!Unchanged(file, why)) {
                out << "; " << why << "\n";
                continue;
            }
            out << "\n";
            FileFacts facts;
            facts.measurement = MeasurementNamed(run.measurement);
            // Without a positive pulse count the fact is left unset, so that zero is not passed on
            // as a known count.
            if (run.pulses > 0) {
                facts.pulses = run.pulses;
            }
            // An RMS file that fails the same check is not handed on, and the slot file is
            // analysed without it; the output does not mention this.
            for (const RunFile& rms : run.rms) {
                std::string rmsWhy;
                if (Unchanged(rms, rmsWhy)) {
                    facts.rmsPath = rms.where.string();
                }
            }
            AnalysedFile analysed;
            std::string failed;
            // An unknown measurement ends the test before AnalyseFile is called. failed is then
            // still empty, so the message below names the measurement instead.
            if (!facts.measurement ||
                !AnalyseFile(file.where.string(), facts, settings, analysed, failed)) {
                out << "    not summarised: "
                    << (facts.measurement ? failed : "the report reads no " + run.measurement)
                    << "\n";
                continue;
            }
            for (const std::string& line : SummaryLines(analysed)) {
                out << "  " << line << "\n";
            }
            // This must come before the verdict line, because the file is judged inside PointOf;
            // without criteria there is no verdict to print.
            trend.points.push_back(PointOf(run, analysed, criteria));
            if (analysed.verdict) {
                out << "  " << VerdictLine(analysed) << "\n";
            }
        }
    }
    PrintTrend(trend, out);
    PrintChipPlans(chip, readable, out);
    return true;
}

#else

// Keeps the same signature for builds without the record reader, so callers need no condition of
// their own. The trend and the output stay untouched.
bool PrintChipHistory(std::int64_t, const std::vector<std::string>&, const AnalysisSettings&,
                      const std::optional<Criteria>&, std::ostream&, ChipTrend&,
                      std::string& reason) {
    reason = "-chip: this build reads no run record (it was built without nlohmann-json)";
    return false;
}

#endif

// Gives one row per figure, so a point without figures adds none. A stand fault or a stopped run
// reads "not judged" here, while the printed trend shows the fuller words of the cell.
Table TrendTable(const ChipTrend& trend) {
    Table table;
    table.header = {"chip",   "slot",  "run",  "date",   "measurement",
                    "figure", "value", "unit", "verdict"};
    for (const TrendPoint& p : trend.points) {
        const std::string verdict = p.state == CellState::kPass   ? "pass"
                                    : p.state == CellState::kFail ? "fail"
                                                                  : "not judged";
        for (const KeyFigure& f : p.figures) {
            table.rows.push_back({std::to_string(trend.chip), std::to_string(p.slot),
                                  std::to_string(p.run), p.start, MeasurementName(p.measurement),
                                  f.name, Fixed(f.value, f.decimals), f.unit, verdict});
        }
    }
    return table;
}

}  // namespace report
