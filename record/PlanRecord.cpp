/*
 * Turns the begin and end lines of a test plan into JSON text and back, and appends them to the
 * record beside the condition file. Writing starts in AppendPlanLine, which takes the condition
 * file's lock and then appends what PlanLineText gives; reading starts in ReadPlanLines, which
 * hands each line of the file to ReadPlanLine. Both directions spell the keys as literals of their
 * own, so a key changed in one must be changed in the other, and a missing key reads as a default.
 * A build without the record keeps just the path, the wording and an append that reports failure.
 */
#include "record/PlanRecord.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/AppendFile.h"
#include "platform/FileLock.h"
#include "record/RecordText.h"
#include "record/RunRecord.h"

namespace {

// How long an append waits for a run that holds the condition file's lock: the plan appends
// between its steps, when no run of its own holds it.
constexpr int kLockTries = 50;
// With 50 tries there are 49 pauses between them, so an append gives up after about 4.9 s plus the
// time the tries take.
constexpr int kLockPauseMilliseconds = 100;

#if defined(PELORIN_WITH_RECORD)

using Json = record_text::Json;

// A text as the run record keeps it (a string, or escaped bytes), and back.
Json Text(const std::string& text) {
    return record_text::Encode(text);
}

// An empty list becomes an empty JSON array, not null, because the vector converts to an array
// whatever its size.
std::vector<Json> Texts(const std::vector<std::string>& texts) {
    std::vector<Json> list;
    list.reserve(texts.size());
    for (const std::string& text : texts) {
        list.push_back(Text(text));
    }
    return list;
}

// A missing value is written as null, so its key is still there; OptionalOf turns the null back
// into an empty optional.
Json Optional(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json MeasurementJson(const ChipMeasurement& m) {
    Json entry = Json::object();
    entry["step"] = Text(m.step);
    entry["measurement"] = Text(m.measurement);
    entry["run"] = m.run;
    entry["file"] = Text(m.file);
    entry["judged"] = m.judged;
    entry["pass"] = m.pass;
    entry["reasons"] = Texts(m.reasons);
    Json figures = Json::object();
    for (const ChipMeasurement::Figure& f : m.figures) {
        // A count is written as a bare integer and a figure over channels as an object.
        // MeasurementOf has nothing but this difference in shape to tell them apart, so a count
        // must not become an object. The cast drops any fraction of the mean.
        if (f.count) {
            figures[f.name] = f.mean ? Json(static_cast<int64_t>(*f.mean)) : Json(nullptr);
            continue;
        }
        Json figure = Json::object();
        figure["mean"] = Optional(f.mean);
        figure["spread"] = Optional(f.spread);
        figure["lowest"] = Optional(f.lowest);
        figure["highest"] = Optional(f.highest);
        figure["channels"] = f.channels;
        // Figures are keyed by name, so of two with the same name in one measurement the later
        // replaces the earlier.
        figures[f.name] = figure;
    }
    entry["figures"] = figures;
    return entry;
}

// A missing key and a value that does not decode both give an empty text, so the caller cannot
// tell them from a text that was recorded empty.
std::string String(const Json& object, const char* key) {
    const auto it = object.find(key);
    std::string text;
    return it != object.end() && record_text::Decode(*it, text) ? text : std::string();
}

// Any JSON number is taken and converted to Number, so 2.9 read as an int32_t gives 2; null, a
// text or a flag gives the fallback.
template <typename Number>
Number NumberOf(const Json& object, const char* key, Number otherwise) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<Number>() : otherwise;
}

std::optional<double> OptionalOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? std::optional<double>(it->get<double>())
                                                 : std::nullopt;
}

// An item that does not decode is dropped and the rest are kept, so the list can come back shorter
// than the array in the record.
std::vector<std::string> Strings(const Json& object, const char* key) {
    std::vector<std::string> texts;
    const auto it = object.find(key);
    if (it != object.end() && it->is_array()) {
        for (const Json& value : *it) {
            std::string text;
            if (record_text::Decode(value, text)) {
                texts.push_back(text);
            }
        }
    }
    return texts;
}

// The entry must be a JSON object, since value() throws on any other kind; ReadPlanLine checks
// this before it calls.
ChipMeasurement MeasurementOf(const Json& entry) {
    ChipMeasurement m;
    m.step = String(entry, "step");
    m.measurement = String(entry, "measurement");
    m.run = NumberOf<int32_t>(entry, "run", 0);
    m.file = String(entry, "file");
    m.judged = entry.value("judged", false);
    m.pass = entry.value("pass", false);
    m.reasons = Strings(entry, "reasons");
    const auto figures = entry.find("figures");
    if (figures != entry.end() && figures->is_object()) {
        for (const auto& [name, value] : figures->items()) {
            ChipMeasurement::Figure f;
            f.name = name;
            // The shape decides the kind: {"mean": 3.5, "channels": 16} is a figure over channels,
            // while a bare 12 is a count whose value goes into mean. A null is a count without a
            // value.
            if (value.is_object()) {
                f.mean = OptionalOf(value, "mean");
                f.spread = OptionalOf(value, "spread");
                f.lowest = OptionalOf(value, "lowest");
                f.highest = OptionalOf(value, "highest");
                f.channels = NumberOf<int>(value, "channels", 0);
            } else {
                f.count = true;
                f.mean =
                    value.is_number() ? std::optional<double>(value.get<double>()) : std::nullopt;
            }
            m.figures.push_back(f);
        }
    }
    return m;
}

// The inverse of OutcomeWord. A missing or unknown word counts as not judged, so a damaged verdict
// is never read as a pass.
PlanOutcome OutcomeNamed(const std::string& word) {
    if (word == "PASS") {
        return PlanOutcome::kPass;
    }
    return word == "FAIL" ? PlanOutcome::kFail : PlanOutcome::kNotJudged;
}

#endif

}  // namespace

// Swaps the file name at the end of the run record's path: "data/pelorin-runs.jsonl" gives
// "data/pelorin-plans.jsonl". This relies on RunRecordPath ending in kRunRecordName, as the length
// to cut is taken from that name alone.
std::string PlanRecordPath(const std::string& conditionFile) {
    const std::string runs = RunRecordPath(conditionFile);
    return runs.substr(0, runs.size() - std::string(kRunRecordName).size()) + kPlanRecordName;
}

// These words are also stored in the record as the verdict, so a changed word must be changed in
// OutcomeNamed too, or it reads back as not judged.
const char* OutcomeWord(PlanOutcome outcome) {
    switch (outcome) {
        case PlanOutcome::kPass:
            return "PASS";
        case PlanOutcome::kFail:
            return "FAIL";
        case PlanOutcome::kNotJudged:
            return "NOT JUDGED";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new outcome lacks its case.
    return "NOT JUDGED";
}

std::string VerdictLine(const ChipVerdict& chip) {
    std::string line = "chip " + std::to_string(chip.chip) + " (slot " + std::to_string(chip.slot) +
                       "): " + OutcomeWord(chip.outcome);
    std::string reasons;
    for (const std::string& reason : chip.reasons) {
        // The separator goes before each reason but the first: "a" and "b" give "a; b".
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    // A pass shows its counts and leaves the reasons out; the other two outcomes show the reasons
    // and leave the counts out.
    switch (chip.outcome) {
        case PlanOutcome::kPass:
            return line + " (" + std::to_string(chip.passed) + " of " +
                   std::to_string(chip.judged) +
                   (chip.judged == 1 ? " measurement)" : " measurements)");
        case PlanOutcome::kFail:
            return line + ": " + reasons;
        case PlanOutcome::kNotJudged:
            return line + " (" + reasons + ")";
    }
    return line;
}

#if defined(PELORIN_WITH_RECORD)

std::string PlanLineText(const PlanLine& l) {
    Json line = Json::object();
    line["version"] = l.version;
    line["event"] = l.event;
    line["plan_id"] = l.planId;
    line["plan"] = Text(l.name);
    line["plan_file"] = Text(l.planFile);
    line["condition_file"] = Text(l.conditionFile);
    line["working_directory"] = Text(l.workingDirectory);
    line["time"] = l.time;
    line["chip_1"] = l.chips[0];
    line["chip_2"] = l.chips[1];
    line["slot_1"] = l.slots[0];
    line["slot_2"] = l.slots[1];
    line["resumed"] = l.resumed;
    Json steps = Json::array();
    for (const RecordedStep& s : l.steps) {
        Json step = Json::object();
        step["name"] = Text(s.name);
        step["measurement"] = s.measurement;
        step["estimated_seconds"] = s.estimatedSeconds;
        // Null until the step has a run, and likewise for its status, so a step not yet done
        // differs from one that ended with status 0.
        step["run"] = s.run ? Json(*s.run) : Json(nullptr);
        step["status"] = s.status ? Json(*s.status) : Json(nullptr);
        step["earlier"] = s.earlier;
        steps.push_back(step);
    }
    line["steps"] = steps;
    // A begin line leaves these keys out. It therefore reads back with status 0 and no verdicts,
    // and a reader must look at the event before it takes that 0 for a plan that ended well.
    if (l.event == "end") {
        line["status"] = l.status;
        line["reason"] = Text(l.reason);
        Json verdicts = Json::array();
        for (const ChipVerdict& v : l.verdicts) {
            Json verdict = Json::object();
            verdict["chip"] = v.chip;
            verdict["slot"] = v.slot;
            verdict["verdict"] = OutcomeWord(v.outcome);
            verdict["judged"] = v.judged;
            verdict["passed"] = v.passed;
            verdict["reasons"] = Texts(v.reasons);
            Json measurements = Json::array();
            for (const ChipMeasurement& m : v.measurements) {
                measurements.push_back(MeasurementJson(m));
            }
            verdict["measurements"] = measurements;
            verdicts.push_back(verdict);
        }
        line["verdicts"] = verdicts;
        line["page"] = Text(l.page);
        line["page_written"] = l.pageWritten;
    }
    // Every text is valid UTF-8 by now (Text), so the dump cannot fail; it escapes line ends
    // and other control characters, so the object stays on one line.
    return line.dump() + "\n";
}

// The parse is asked not to throw: text that is not JSON, such as a line cut off in the middle,
// comes back as discarded. A line without a plan_id is turned down too, and l is left untouched in
// these cases.
bool ReadPlanLine(const std::string& text, PlanLine& l) {
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object() || String(line, "plan_id").empty()) {
        return false;
    }
    // ReadPlanLines passes the same object for every line, so without this reset the steps and
    // verdicts of earlier lines would pile up in later ones.
    l = PlanLine();
    l.version = String(line, "version");
    l.event = String(line, "event");
    l.planId = String(line, "plan_id");
    l.name = String(line, "plan");
    l.planFile = String(line, "plan_file");
    l.conditionFile = String(line, "condition_file");
    l.workingDirectory = String(line, "working_directory");
    l.time = String(line, "time");
    l.chips[0] = NumberOf<int32_t>(line, "chip_1", 0);
    l.chips[1] = NumberOf<int32_t>(line, "chip_2", 0);
    l.slots[0] = NumberOf<int32_t>(line, "slot_1", 1);
    l.slots[1] = NumberOf<int32_t>(line, "slot_2", 2);
    l.resumed = line.value("resumed", false);
    const auto steps = line.find("steps");
    if (steps != line.end() && steps->is_array()) {
        for (const Json& step : *steps) {
            if (!step.is_object()) {
                continue;
            }
            RecordedStep s;
            s.name = String(step, "name");
            s.measurement = String(step, "measurement");
            s.estimatedSeconds = NumberOf<double>(step, "estimated_seconds", 0);
            // The key is looked for first because [] on a const object requires it to be present.
            // A null, as written for a step without a run, is no integer and leaves the optional
            // empty.
            if (step.contains("run") && step["run"].is_number_integer()) {
                s.run = step["run"].get<int32_t>();
            }
            if (step.contains("status") && step["status"].is_number_integer()) {
                s.status = step["status"].get<int>();
            }
            s.earlier = step.value("earlier", false);
            l.steps.push_back(s);
        }
    }
    l.status = NumberOf<int>(line, "status", 0);
    l.reason = String(line, "reason");
    const auto verdicts = line.find("verdicts");
    if (verdicts != line.end() && verdicts->is_array()) {
        for (const Json& verdict : *verdicts) {
            if (!verdict.is_object()) {
                continue;
            }
            ChipVerdict v;
            v.chip = NumberOf<int32_t>(verdict, "chip", 0);
            v.slot = NumberOf<int32_t>(verdict, "slot", 0);
            v.outcome = OutcomeNamed(String(verdict, "verdict"));
            v.judged = NumberOf<int>(verdict, "judged", 0);
            v.passed = NumberOf<int>(verdict, "passed", 0);
            v.reasons = Strings(verdict, "reasons");
            const auto measurements = verdict.find("measurements");
            if (measurements != verdict.end() && measurements->is_array()) {
                for (const Json& m : *measurements) {
                    if (m.is_object()) {
                        v.measurements.push_back(MeasurementOf(m));
                    }
                }
            }
            l.verdicts.push_back(v);
        }
    }
    l.page = String(line, "page");
    l.pageWritten = line.value("page_written", false);
    return true;
}

// A file that cannot be opened gives an empty list, the same as a record without a readable line.
// No lock is taken here, so a line may be met half written; it then fails to parse and is left
// out.
std::vector<PlanLine> ReadPlanLines(const std::string& path) {
    std::vector<PlanLine> lines;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    PlanLine line;
    while (std::getline(in, text)) {
        if (ReadPlanLine(text, line)) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The reason has a meaning only when the result is false, since TryLock may write to it on a try
// that is later followed by success.
bool AppendPlanLine(const std::string& conditionFile, const PlanLine& line, std::string& reason) {
    // Declared outside the loop so that the lock object lives until the append below is done.
    platform::FileLock lock;
    for (int attempt = 0;; ++attempt) {
        const platform::LockOutcome outcome = lock.TryLock(conditionFile, reason);
        if (outcome == platform::LockOutcome::Locked) {
            break;
        }
        // A failed attempt ends the wait at once, with the lock's own text kept after the prefix;
        // only a lock that is held elsewhere is worth another try.
        if (outcome == platform::LockOutcome::Failed) {
            reason.insert(0, "cannot lock the condition file " + conditionFile + ": ");
            return false;
        }
        // Checked before the pause, so the last try is not followed by a useless wait.
        if (attempt + 1 >= kLockTries) {
            reason = "a run has held the condition file " + conditionFile +
                     " for longer than the plan waits to append its line";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPauseMilliseconds));
    }
    const std::string path = PlanRecordPath(conditionFile);
    std::string why;
    if (!platform::AppendToFile(path, PlanLineText(line), why)) {
        reason = "cannot append to " + path + ": " + why;
        return false;
    }
    return true;
}

#else

// The same signature as the real one, so callers compile unchanged and learn from the result that
// nothing was written.
bool AppendPlanLine(const std::string&, const PlanLine&, std::string& reason) {
    reason = "this build keeps no record (built without nlohmann-json3-dev)";
    return false;
}

#endif
