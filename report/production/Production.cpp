#include "report/production/Production.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <system_error>

#include "crate/MeasurementTable.h"
#include "platform/SmallFile.h"
#include "record/PlanRecord.h"
#include "record/RecordReader.h"
#include "record/RunRecord.h"
#include "report/analysis/SlotSummary.h"
#include "report/read/RecordFiles.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// A record is read whole, as the history reads it: up to this size (100,000 lines of runs
// are some 80 MB).
constexpr std::size_t kLargestRecord = std::size_t{512} << 20;

// "2026-12-20T16:17:22.807Z" shown to the minute.
std::string Shown(const std::string& start) {
    return start.size() >= 16 ? start.substr(0, 10) + " " + start.substr(11, 5) + " UTC" : start;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// One file of a run that holds a chip: its slot file and, for a time scan, its RMS file.
struct ChipFile {
    std::int64_t chip = 0;
    std::int64_t slot = 0;
    Measurement measurement = Measurement::kCountVsDac;
    std::int64_t run = 0;
    std::string start;
    std::string record;
    std::string path;  // as found from the folder the run was started in
    std::int64_t bytes = 0;
    bool written = true;
    std::string rmsPath;
    std::int64_t rmsBytes = 0;
    std::int64_t pulses = 0;
    std::string plan;  // the id of the plan the run is a step of; empty: none
    FileOrigin origin;
};

}  // namespace

std::vector<std::string> ProductionRecords(const std::vector<std::string>& arguments) {
    std::vector<fs::path> candidates;
    for (const std::string& argument : arguments) {
        const fs::path path(argument);
        std::error_code error;
        // A record of plans named stands for the run record beside it, which it is read with.
        candidates.push_back(fs::is_directory(path, error) ? path / kRunRecordName
                             : path.filename() == kPlanRecordName
                                 ? path.parent_path() / kRunRecordName
                                 : path);
    }
    if (arguments.empty()) {
        candidates.push_back(kRunRecordName);
    }
    return EachRecordOnce(candidates);
}

bool EpochSeconds(const std::string& time, double& seconds) {
    if (time.size() < 19 || time[10] != 'T' || time[13] != ':' || time[16] != ':' ||
        IsoWeek(time).empty()) {
        return false;
    }
    for (const std::size_t i : {11, 12, 14, 15, 17, 18}) {
        if (time[i] < '0' || time[i] > '9') {
            return false;
        }
    }
    const long long days = DaysFromCivil(std::stoll(time.substr(0, 4)),
                                         static_cast<unsigned>(std::stoi(time.substr(5, 2))),
                                         static_cast<unsigned>(std::stoi(time.substr(8, 2))));
    seconds =
        static_cast<double>(days * 86400 + std::stoll(time.substr(11, 2)) * 3600 +
                            std::stoll(time.substr(14, 2)) * 60 + std::stoll(time.substr(17, 2)));
    return true;
}

std::string IsoWeek(const std::string& date) {
    if (date.size() < 10 || date[4] != '-' || date[7] != '-') {
        return "";
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') {
            return "";
        }
    }
    const long long y = std::stoll(date.substr(0, 4));
    const auto m = static_cast<unsigned>(std::stoi(date.substr(5, 2)));
    const auto d = static_cast<unsigned>(std::stoi(date.substr(8, 2)));
    if (m < 1 || m > 12 || d < 1 || d > 31) {
        return "";
    }
    const long long days = DaysFromCivil(y, m, d);
    // 1970-01-01 was a Thursday; Monday is 1, Sunday 7.
    const long long weekday = ((days + 3) % 7 + 7) % 7 + 1;
    // The week's Thursday decides its year.
    const long long thursday = days - weekday + 4;
    long long year = y;
    if (thursday < DaysFromCivil(y, 1, 1)) {
        year = y - 1;
    } else if (thursday >= DaysFromCivil(y + 1, 1, 1)) {
        year = y + 1;
    }
    const long long week = (thursday - DaysFromCivil(year, 1, 1)) / 7 + 1;
    std::string text = std::to_string(year) + "-W" + (week < 10 ? "0" : "") + std::to_string(week);
    return text;
}

#if defined(PELORIN_WITH_RECORD)

namespace {

// The chips' files of one record line: each slot file with its chip and slot, and the RMS
// file of a time scan. A line whose files name their slot and chip is read by those keys; an
// older line by the order the run writes its files in (slot 1, slot 2, then the additional
// files), when it lists all that its measurement writes; otherwise it cannot tell whose
// file is whose, and gives none.
void TakeRun(const RunRecord& line, const std::string& record, std::vector<ChipFile>& found,
             int& unknown) {
    const std::optional<Measurement> measurement = MeasurementNamed(line.measurementName);
    const stand_crate::MeasurementRow* row =
        stand_crate::FindMeasurement(line.measurementName.c_str());
    if (!measurement || row == nullptr || !line.keys.Has(record_key::kChip1) ||
        !line.keys.Has(record_key::kChip2)) {
        return;
    }
    ChipFile base;
    base.measurement = *measurement;
    base.record = record;
    base.run = line.numbers.runNumber;
    base.start = line.startTime;
    base.pulses = line.pulses;
    base.plan = line.planId;
    base.origin.known = true;
    base.origin.run = base.run;
    base.origin.date = Shown(base.start);
    base.origin.status = line.status;
    base.origin.stopped = line.stopped;
    base.origin.pointsDone = line.pointsDone;
    base.origin.points = line.points;
    const std::int64_t slots[2] = {line.numbers.slot1Number, line.numbers.slot2Number};
    const std::int64_t chips[2] = {line.numbers.chip1Number, line.numbers.chip2Number};

    const auto where = [&line](const RecordedFile& f) {
        fs::path path(f.path);
        if (path.is_relative() && !line.workingDirectory.empty()) {
            path = fs::path(line.workingDirectory) / path;
        }
        return path.string();
    };
    const std::vector<RecordedFile>& all = line.files;
    const bool spreads = row->additionalFiles == stand_crate::Results::kSpreads;
    std::size_t expected = row->slotFiles != stand_crate::Results::kNone ? 2 : 0;
    expected += row->additionalFiles != stand_crate::Results::kNone ? 2 : 0;
    const bool named = !all.empty() && std::all_of(all.begin(), all.end(), [](const auto& f) {
        return f.slot.has_value() && f.chip.has_value();
    });
    for (int k = 0; k < 2; ++k) {
        ChipFile chipFile = base;
        chipFile.slot = slots[k];
        chipFile.chip = chips[k];
        chipFile.origin.slot = slots[k];
        chipFile.origin.chip = chips[k];
        const RecordedFile* slotFile = nullptr;
        const RecordedFile* rmsFile = nullptr;
        if (named) {
            // The first file of the slot is its slot file, the next its additional file.
            for (const RecordedFile& f : all) {
                if (*f.slot != slots[k] || *f.chip != chips[k]) {
                    continue;
                }
                if (slotFile == nullptr) {
                    slotFile = &f;
                } else if (rmsFile == nullptr) {
                    rmsFile = &f;
                }
            }
        } else if (expected > 0 && all.size() == expected) {
            slotFile = &all[static_cast<std::size_t>(k)];
            if (expected == 4) {
                rmsFile = &all[2 + static_cast<std::size_t>(k)];
            }
        } else if (!all.empty()) {
            ++unknown;
            return;
        }
        if (slotFile == nullptr) {
            continue;
        }
        chipFile.path = where(*slotFile);
        chipFile.bytes = slotFile->bytes;
        chipFile.written = slotFile->written;
        if (spreads && rmsFile != nullptr && rmsFile->written) {
            chipFile.rmsPath = where(*rmsFile);
            chipFile.rmsBytes = rmsFile->bytes;
        }
        found.push_back(chipFile);
    }
}

// The plan id a run's line names, looked at without parsing the line: the text of its
// "plan" key; empty when it has none.
std::string_view PlanIdOf(std::string_view line) {
    const std::string key = std::string("\"") + record_key::kPlan + "\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t start = at + key.size();
    const std::size_t end = line.find('"', start);
    return end == std::string_view::npos ? std::string_view() : line.substr(start, end - start);
}

// Reads the chips' files of the run record's lines; a line of a plan whose verdicts the
// record of plans holds (covered) is passed over unparsed.
bool ReadRuns(const std::string& record, const std::set<std::string, std::less<>>& covered,
              std::vector<ChipFile>& found, int& unknown, std::string& reason) {
    std::string text;
    std::string why;
    if (platform::ReadSmallFile(record, kLargestRecord, text, why) != platform::ReadOutcome::Read) {
        reason = "-production: cannot read the run record " + record + ": " + why;
        return false;
    }
    std::size_t start = 0;
    std::string line;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view view(text.data() + start, end - start);
        const std::size_t first = start;
        start = end + 1;
        // A line that names no chip is no run of a chip: passed over unparsed.
        if (view.find(std::string("\"") + record_key::kChip1 + "\"") == std::string_view::npos) {
            continue;
        }
        if (!covered.empty()) {
            const std::string_view plan = PlanIdOf(view);
            if (!plan.empty() && covered.count(plan) != 0) {
                continue;
            }
        }
        line.assign(text, first, view.size());
        RunRecord run;
        if (ReadRecordLine(line, run)) {
            TakeRun(run, record, found, unknown);
        }
    }
    return true;
}

// Whether the file still holds the bytes its run wrote; why not when it does not.
bool Unchanged(const std::string& path, std::int64_t bytes, std::string& why) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        why = "no longer there";
        return false;
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(path, error));
    if (error || size != bytes) {
        why = "now " + std::to_string(size) + " bytes where the run wrote " + std::to_string(bytes);
        return false;
    }
    return true;
}

// The chip's last test from its files: per measurement the newest run's file, read, judged
// and summarised.
ChipTest TestOf(const std::vector<const ChipFile*>& files, const std::optional<Criteria>& criteria,
                const AnalysisSettings& settings, Production& production) {
    ChipTest test;
    test.chip = files.front()->chip;
    std::vector<AnalysedFile> analysed;
    std::vector<FileOrigin> origins;
    std::vector<MeasurementTest> unread;
    std::vector<std::string> starts;  // of the analysed files' runs
    const ChipFile* newest = files.front();
    for (const ChipFile* f : files) {
        if (f->start >= newest->start) {
            newest = f;
        }
        test.runs.push_back(f->run);
        std::string why;
        if (!f->written) {
            why = "its run could not write it";
        } else if (Unchanged(f->path, f->bytes, why) &&
                   (f->rmsPath.empty() || Unchanged(f->rmsPath, f->rmsBytes, why))) {
            why.clear();
        }
        AnalysedFile a;
        std::string failed;
        if (why.empty()) {
            FileFacts facts;
            facts.measurement = f->measurement;
            if (f->pulses > 0) {
                facts.pulses = f->pulses;
            }
            facts.rmsPath = f->rmsPath;
            ++production.filesAnalysed;
            if (!AnalyseFile(f->path, facts, settings, a, failed)) {
                why = failed;
            }
        }
        if (!why.empty()) {
            MeasurementTest m;
            m.measurement = f->measurement;
            m.run = f->run;
            m.start = f->start;
            m.file = f->path;
            m.why = "not judged: " + f->path + " " + why;
            production.notes.push_back("chip " + std::to_string(f->chip) + ", run " +
                                       std::to_string(f->run) + ": " + f->path + " " + why);
            unread.push_back(m);
            continue;
        }
        if (criteria) {
            Judge(a, *criteria);
        }
        analysed.push_back(std::move(a));
        origins.push_back(f->origin);
        starts.push_back(f->start);
    }
    std::sort(test.runs.begin(), test.runs.end());
    test.slot = newest->slot;
    test.start = newest->start;
    test.record = newest->record;
    const Decision decision = Decide(analysed, origins);
    const ChipRow* row = decision.chips.empty() ? nullptr : &decision.chips.front();
    for (std::size_t i = 0; i < analysed.size(); ++i) {
        MeasurementTest m;
        m.measurement = analysed[i].measurement;
        m.run = origins[i].run;
        m.start = starts[i];
        m.file = analysed[i].file.path;
        m.figures = KeyFigures(analysed[i]);
        for (const DecisionCell& cell : row->cells) {
            if (cell.measurement == m.measurement) {
                m.state = cell.state;
                m.why = cell.text;
            }
        }
        test.measurements.push_back(m);
    }
    test.measurements.insert(test.measurements.end(), unread.begin(), unread.end());
    // In the report's order of measurements.
    const std::vector<Measurement> order = Measurements();
    const auto place = [&order](Measurement m) {
        return std::find(order.begin(), order.end(), m) - order.begin();
    };
    std::stable_sort(test.measurements.begin(), test.measurements.end(),
                     [&place](const MeasurementTest& x, const MeasurementTest& y) {
                         return place(x.measurement) < place(y.measurement);
                     });
    const std::string name =
        "chip " + std::to_string(test.chip) + " (slot " + std::to_string(test.slot) + ")";
    test.state = row != nullptr ? row->state : CellState::kNotJudged;
    test.line = row != nullptr ? row->line : name + ": NOT JUDGED";
    // A measurement whose file cannot be read leaves the chip not judged, unless it failed.
    if (!unread.empty() && test.state != CellState::kFail) {
        test.state = CellState::kNotJudged;
        std::string what;
        for (const MeasurementTest& m : unread) {
            what += (what.empty() ? "" : "; ") + std::string(MeasurementName(m.measurement)) +
                    " file gone or changed";
        }
        test.line = name + ": NOT JUDGED: " + what;
    }
    return test;
}

// The unit and decimals of a figure of a measurement's channels, as its analysis names it
// (found once per measurement by analysing a row of zeros of its kind).
std::pair<std::string, int> UnitOf(Measurement m, const std::string& figure) {
    static std::map<std::pair<int, std::string>, std::pair<std::string, int>> known;
    const auto key = std::make_pair(static_cast<int>(m), figure);
    const auto found = known.find(key);
    if (found != known.end()) {
        return found->second;
    }
    std::pair<std::string, int> unit{"", 2};
    AnalyseZeroRow(m, [&](const AnalysedFile& a) {
        for (const ChannelFigure& f : a.figures) {
            if (f.name == figure) {
                unit = {f.unit, std::max(f.decimals, 2)};
            }
        }
    });
    known[key] = unit;
    return unit;
}

// A chip's test by a plan, from the plan's end line: its verdict, the runs of its steps and,
// per measurement, the verdict and the mean of each figure over the slot's channels.
ChipTest PlanTest(const PlanLine& plan, const ChipVerdict& v, const std::string& record) {
    ChipTest test;
    test.chip = v.chip;
    test.slot = v.slot;
    test.start = plan.time;
    test.plan = plan.name + " (" + plan.planId + ")";
    test.record = record;
    test.state = v.outcome == PlanOutcome::kPass   ? CellState::kPass
                 : v.outcome == PlanOutcome::kFail ? CellState::kFail
                                                   : CellState::kNotJudged;
    test.line = VerdictLine(v);
    for (const RecordedStep& step : plan.steps) {
        if (step.run) {
            test.runs.push_back(*step.run);
        }
    }
    std::sort(test.runs.begin(), test.runs.end());
    for (const ChipMeasurement& cm : v.measurements) {
        const std::optional<Measurement> m = MeasurementNamed(cm.measurement);
        if (!m) {
            continue;
        }
        MeasurementTest t;
        t.measurement = *m;
        t.run = cm.run;
        t.start = plan.time;
        t.file = cm.file;
        std::string why;
        for (const std::string& reason : cm.reasons) {
            why += (why.empty() ? "" : "; ") + reason;
        }
        t.state = !cm.judged ? CellState::kNotJudged
                  : cm.pass  ? CellState::kPass
                             : CellState::kFail;
        t.why = !cm.judged ? "not judged" + (why.empty() ? "" : ": " + why)
                : cm.pass  ? "pass"
                           : "FAIL: " + why;
        for (const ChipMeasurement::Figure& f : cm.figures) {
            if (f.count || !f.mean) {
                continue;
            }
            const auto [unit, decimals] = UnitOf(*m, f.name);
            t.figures.push_back({f.name + "_mean", unit, *f.mean, decimals});
        }
        test.measurements.push_back(t);
    }
    return test;
}

// A top-level value of a record line, looked at without parsing the line: the text after
// "key": up to the next comma or brace (a string without its quotes). Empty when the line has
// no such key, or the string holds an escape (the line must then be parsed to tell).
std::string_view Peek(std::string_view line, const char* key) {
    const std::string quoted = std::string("\"") + key + "\":";
    const std::size_t at = line.find(quoted);
    if (at == std::string_view::npos) {
        return {};
    }
    std::size_t start = at + quoted.size();
    if (start < line.size() && line[start] == '"') {
        const std::size_t end = line.find('"', ++start);
        if (end == std::string_view::npos ||
            line.substr(start, end - start).find('\\') != std::string_view::npos) {
            return {};
        }
        return line.substr(start, end - start);
    }
    const std::size_t end = line.find_first_of(",}", start);
    return end == std::string_view::npos ? std::string_view() : line.substr(start, end - start);
}

bool PeekInteger(std::string_view line, const char* key, std::int64_t& value) {
    const std::string_view text = Peek(line, key);
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("-0123456789") != std::string_view::npos) {
        return false;
    }
    value = std::stoll(std::string(text));
    return true;
}

using ChipKey = std::pair<std::int64_t, std::int64_t>;

// Reads the record of plans at path: every plan's name by its id and, when verdicts are
// taken, the ids of the plans that ended with verdicts (covered, whose runs need not be read)
// and each chip's test by its newest such plan. A plan's lines are looked at before they are
// parsed: of the end lines only the newest of each chip is parsed whole, and a begin line not at
// all unless its text holds an escape; a line that cannot be told apart so is parsed whole.
bool ReadPlans(const std::string& path, bool verdicts,
               const std::function<ChipKey(std::int64_t, std::int64_t)>& keyOf,
               std::map<ChipKey, ChipTest>& planned, std::map<std::string, std::string>& names,
               std::set<std::string, std::less<>>& covered, std::string& reason) {
    std::string text;
    std::string why;
    if (platform::ReadSmallFile(path, kLargestRecord, text, why) != platform::ReadOutcome::Read) {
        reason = "-production: cannot read the record of plans " + path + ": " + why;
        return false;
    }
    struct Newest {
        std::string time;
        std::size_t start = 0;
        std::size_t length = 0;
    };
    std::map<ChipKey, Newest> newest;
    std::vector<std::pair<std::size_t, std::size_t>> whole;  // lines to parse whole
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + start, end - start);
        const std::size_t first = start;
        start = end + 1;
        const std::string_view event = Peek(line, "event");
        const std::string_view id = Peek(line, "plan_id");
        const std::string_view name = Peek(line, "plan");
        std::int64_t numbers[4] = {0, 0, 0, 0};
        const std::string_view time = Peek(line, "time");
        const bool told =
            !id.empty() && !name.empty() && !time.empty() &&
            PeekInteger(line, "chip_1", numbers[0]) && PeekInteger(line, "chip_2", numbers[1]) &&
            PeekInteger(line, "slot_1", numbers[2]) && PeekInteger(line, "slot_2", numbers[3]);
        if (!told || (event != "begin" && event != "end")) {
            whole.push_back({first, line.size()});
            continue;
        }
        names[std::string(id)] = std::string(name);
        if (!verdicts || event != "end" || line.find("\"verdicts\":[{") == std::string_view::npos) {
            continue;
        }
        covered.insert(std::string(id));
        for (int k = 0; k < 2; ++k) {
            Newest& kept = newest[keyOf(numbers[k], numbers[2 + k])];
            if (kept.time.empty() || time >= kept.time) {
                kept = {std::string(time), first, line.size()};
            }
        }
    }
    // The lines to parse: those that could not be told apart, and each chip's newest plan.
    std::set<std::pair<std::size_t, std::size_t>> parse(whole.begin(), whole.end());
    if (verdicts) {
        for (const auto& each : newest) {
            parse.insert({each.second.start, each.second.length});
        }
    }
    PlanLine line;
    for (const auto& [first, length] : parse) {
        if (!ReadPlanLine(text.substr(first, length), line)) {
            continue;
        }
        names[line.planId] = line.name;
        if (!verdicts || line.event != "end" || line.verdicts.empty()) {
            continue;
        }
        covered.insert(line.planId);
        for (const ChipVerdict& v : line.verdicts) {
            ChipTest test = PlanTest(line, v, path);
            ChipTest& kept = planned[keyOf(v.chip, v.slot)];
            if (kept.start.empty() || test.start >= kept.start) {
                kept = std::move(test);
            }
        }
    }
    return true;
}

// The record of plans beside a run record.
std::string PlansBeside(const std::string& runRecord) {
    return (fs::path(runRecord).parent_path() / kPlanRecordName).string();
}

}  // namespace

bool GatherProduction(const std::vector<std::string>& records,
                      const std::optional<Criteria>& criteria, const AnalysisSettings& settings,
                      Production& production, std::string& reason) {
    production = Production();
    production.criteria = criteria;
    using Key = ChipKey;
    // A chip is known by its number; chip 0, the condition file's number when none is set,
    // stands apart in each slot.
    const auto keyOf = [](std::int64_t chip, std::int64_t slot) {
        return Key{chip, chip == 0 ? slot : 0};
    };
    // The plans' verdicts, unless the criteria are to judge again from the files: per chip
    // its newest plan, by the time the plan ended.
    std::map<Key, ChipTest> planned;
    std::map<std::string, std::string> planNames;  // by id, for runs whose plan did not end
    std::set<std::string, std::less<>> covered;
    for (const std::string& record : records) {
        std::error_code error;
        const std::string plans = PlansBeside(record);
        if (!fs::is_regular_file(plans, error)) {
            continue;
        }
        production.records.push_back(plans);
        if (!ReadPlans(plans, !criteria, keyOf, planned, planNames, covered, reason)) {
            return false;
        }
    }
    std::vector<ChipFile> found;
    int unknown = 0;
    for (const std::string& record : records) {
        std::error_code error;
        if (!fs::is_regular_file(record, error)) {
            reason = "-production: no run record " + record +
                     (fs::exists(record, error) ? " (it is not a plain file)" : "");
            return false;
        }
        if (!ReadRuns(record, covered, found, unknown, reason)) {
            return false;
        }
        production.records.push_back(record);
    }

    if (unknown > 0) {
        production.notes.push_back(std::to_string(unknown) + (unknown == 1 ? " run" : " runs") +
                                   " of older record lines that list fewer files than their "
                                   "measurement writes: whose file is whose cannot be told, "
                                   "left out");
    }
    // Per chip and measurement the newest run.
    // Per chip and measurement the newest run outside the plans read.
    std::map<Key, std::map<int, const ChipFile*>> newest;
    for (const ChipFile& f : found) {
        const ChipFile*& kept = newest[keyOf(f.chip, f.slot)][static_cast<int>(f.measurement)];
        if (kept == nullptr || f.start >= kept->start) {
            kept = &f;
        }
    }
    // Each chip's last test: its newest plan, unless a run outside it is newer.
    std::map<Key, ChipTest> tests;
    for (auto& [key, test] : planned) {
        tests[key] = std::move(test);
    }
    for (const auto& [key, byMeasurement] : newest) {
        std::vector<const ChipFile*> files;
        std::string latest;
        for (const auto& each : byMeasurement) {
            files.push_back(each.second);
            latest = std::max(latest, each.second->start);
        }
        const auto plan = tests.find(key);
        if (plan != tests.end() && plan->second.start >= latest) {
            continue;
        }
        ChipTest test = TestOf(files, criteria, settings, production);
        const std::string& id = files.front()->plan;
        if (!id.empty()) {
            const auto name = planNames.find(id);
            test.plan = (name != planNames.end() ? name->second + " " : "") + "(" + id + ")";
        }
        tests[key] = std::move(test);
    }
    std::map<std::string, WeekYield> weeks;
    for (auto& each : tests) {
        ChipTest& test = each.second;
        production.plans += fs::path(test.record).filename() == kPlanRecordName ? 1 : 0;
        if (test.state == CellState::kPass || test.state == CellState::kFail) {
            ++production.judged;
            const bool passed = test.state == CellState::kPass;
            production.passed += passed ? 1 : 0;
            WeekYield& week = weeks[IsoWeek(test.start)];
            week.week = IsoWeek(test.start);
            ++week.judged;
            week.passed += passed ? 1 : 0;
        }
        production.chips.push_back(std::move(test));
    }
    for (const auto& each : weeks) {
        production.weeks.push_back(each.second);
    }
    return true;
}

#else

bool GatherProduction(const std::vector<std::string>&, const std::optional<Criteria>&,
                      const AnalysisSettings&, Production&, std::string& reason) {
    reason = "-production: this build reads no run record (it was built without nlohmann-json)";
    return false;
}

#endif

Table ProductionTable(const Production& production) {
    Table table;
    table.header = {"chip",   "slot",  "run",  "date",   "measurement",
                    "figure", "value", "unit", "verdict"};
    for (const ChipTest& chip : production.chips) {
        for (const MeasurementTest& m : chip.measurements) {
            const std::string verdict = m.state == CellState::kPass   ? "pass"
                                        : m.state == CellState::kFail ? "fail"
                                                                      : "not judged";
            if (m.figures.empty()) {
                table.rows.push_back({std::to_string(chip.chip), std::to_string(chip.slot),
                                      std::to_string(m.run), m.start,
                                      MeasurementName(m.measurement), "-", "-", "", verdict});
            }
            for (const KeyFigure& f : m.figures) {
                table.rows.push_back({std::to_string(chip.chip), std::to_string(chip.slot),
                                      std::to_string(m.run), m.start,
                                      MeasurementName(m.measurement), f.name,
                                      Fixed(f.value, f.decimals), f.unit, verdict});
            }
        }
    }
    return table;
}

std::vector<FigureDistribution> Distributions(const Production& production) {
    std::vector<FigureDistribution> all;
    for (const Measurement measurement : Measurements()) {
        for (const ChipTest& chip : production.chips) {
            for (const MeasurementTest& m : chip.measurements) {
                if (m.measurement != measurement) {
                    continue;
                }
                for (const KeyFigure& f : m.figures) {
                    auto it =
                        std::find_if(all.begin(), all.end(), [&](const FigureDistribution& d) {
                            return d.measurement == measurement && d.figure == f.name;
                        });
                    if (it == all.end()) {
                        FigureDistribution d;
                        d.measurement = measurement;
                        d.figure = f.name;
                        d.limitFigure = f.name.substr(0, f.name.rfind("_mean"));
                        d.unit = f.unit;
                        d.decimals = f.decimals;
                        all.push_back(d);
                        it = all.end() - 1;
                    }
                    it->values.push_back(f.value);
                    it->chips.push_back(chip.chip);
                    it->failed.push_back(m.state == CellState::kFail);
                }
            }
        }
    }
    return all;
}

namespace {

std::string Percent(int part, int whole) {
    return whole > 0 ? Fixed(100.0 * part / whole, 1) + " %" : "-";
}

std::string RunList(const std::vector<std::int64_t>& runs) {
    std::string text;
    for (const std::int64_t run : runs) {
        text += (text.empty() ? "" : ", ") + std::to_string(run);
    }
    return text;
}

}  // namespace

std::string YieldLine(const Production& p) {
    return "yield: " + std::to_string(p.passed) + " of " + std::to_string(p.judged) +
           " chips judged passed (" + Percent(p.passed, p.judged) + "); " +
           std::to_string(p.chips.size() - static_cast<std::size_t>(p.judged)) + " not judged";
}

void PrintProduction(std::ostream& out, const Production& production) {
    std::string names;
    for (const std::string& record : production.records) {
        names += (names.empty() ? "" : ", ") + record;
    }
    out << "production: " << production.chips.size()
        << (production.chips.size() == 1 ? " chip" : " chips") << " in " << names;
    if (production.criteria) {
        out << ", judged against " << production.criteria->path;
    }
    out << "\n\n";
    for (const ChipTest& chip : production.chips) {
        out << chip.line << "\n";
        out << "  last test " << Shown(chip.start) << ", "
            << (chip.runs.size() == 1 ? "run " : "runs ") << RunList(chip.runs)
            << (chip.plan.empty() ? ", no plan" : ", plan " + chip.plan) << " (" << chip.record
            << ")\n";
        for (const MeasurementTest& m : chip.measurements) {
            out << "  " << MeasurementName(m.measurement) << " (run " << m.run << "): ";
            std::string figures;
            for (const KeyFigure& f : m.figures) {
                figures += (figures.empty() ? "" : ", ") + f.name + " " +
                           Fixed(f.value, f.decimals) + (f.unit.empty() ? "" : " " + f.unit);
            }
            out << (figures.empty() ? "no figure" : figures) << "; " << m.why << "\n";
        }
    }
    out << "\n" << YieldLine(production) << "\n";
    for (const WeekYield& week : production.weeks) {
        out << "  " << (week.week.empty() ? "no date" : week.week) << ": " << week.passed << " of "
            << week.judged << " passed (" << Percent(week.passed, week.judged) << ")\n";
    }
    const std::vector<FigureDistribution> distributions = Distributions(production);
    if (!distributions.empty()) {
        out << "\nspread over the chips:\n";
    }
    for (const FigureDistribution& d : distributions) {
        const std::size_t n = d.values.size();
        double sum = 0;
        std::size_t low = 0;
        std::size_t high = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += d.values[i];
            low = d.values[i] < d.values[low] ? i : low;
            high = d.values[i] > d.values[high] ? i : high;
        }
        const double mean = sum / static_cast<double>(n);
        double squares = 0;
        for (const double v : d.values) {
            squares += (v - mean) * (v - mean);
        }
        const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0;
        out << "  " << MeasurementName(d.measurement) << " " << d.figure << ": " << n
            << (n == 1 ? " chip" : " chips") << ", mean " << Fixed(mean, d.decimals) << ", spread "
            << Fixed(sd, d.decimals) << ", lowest " << Fixed(d.values[low], d.decimals) << " (chip "
            << d.chips[low] << "), highest " << Fixed(d.values[high], d.decimals) << " (chip "
            << d.chips[high] << ")" << (d.unit.empty() ? "" : " " + d.unit) << "\n";
    }
}

}  // namespace report
