/*
 * Turns a plan file into a Plan, or stops at the first thing it cannot take and gives a reason
 * that names the place. PlanReader walks the lines of a CIniFile once, with the present section
 * deciding how a key line is read, and Finish then checks what depends on several lines, since
 * sections may come in varied order. Step options are tried on the stand program's own argument
 * reader, and lines of criteria are only marked during the walk and read at the end. PageName
 * stands apart: it fills a page template with numbers.
 */
#include "plan/PlanFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ini/CIniFile.h"
#include "ini/IniText.h"
#include "report/analysis/Measurement.h"
#include "run_control/CloseNames.h"

namespace plan {
namespace {

const char* const kPlanSection = "plan";
// The blank at the end is part of the prefix: "[step]" and "[steps]" open no step. Both names are
// compared with letter case, so "[Plan]" is not the plan's section.
const char* const kStepPrefix = "step ";

// The order here is the order in which a refusal lists the keys.
const std::vector<std::string>& PlanKeys() {
    static const std::vector<std::string> keys = {"name", "files", "files_add", "page", "criteria"};
    return keys;
}

using ini_text::Trimmed;

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 may be.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Any run of white space parts two words and there is no quoting, so a word cannot hold a blank.
// Blank text gives an empty list.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// A step's name goes into the run record and onto the stand program's command line: letters,
// digits, "_" and "-" only.
bool GoodStepName(const std::string& name) {
    if (name.empty() || name.size() > 40) {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// Empty when no name is close; otherwise the hint brings its own leading blank, so callers can
// append it to a message unconditionally.
std::string Guess(const std::string& word, const std::vector<std::string>& names) {
    const std::vector<std::string> close = CloseNames(word, names);
    return close.empty() ? std::string() : " (did you mean " + EitherOf(close) + "?)";
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// What the program says of options, without its own prefixes: the plan names the line.
std::string Said(const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The longer prefix must come first: the shorter one also fits a warning and would leave
        // "warning: " in the text. One prefix at most is cut per line, and the lines are joined
        // with "; ".
        for (const char* prefix : {"pelorin: warning: ", "pelorin: "}) {
            if (line.rfind(prefix, 0) == 0) {
                line = line.substr(std::string(prefix).size());
                break;
            }
        }
        if (!line.empty()) {
            lines += (lines.empty() ? "" : "; ") + line;
        }
    }
    return lines;
}

// Reads options as the stand program reads its command line. True when the program takes
// them exactly as written: no refusal and nothing it would read otherwise (said).
bool ProgramTakes(const std::vector<std::string>& options, RunOptions& settings,
                  std::string& said) {
    // The first entry stands for the program's name, as on a real command line. The others point
    // into the strings of options, which must stay unchanged until ReadArguments returns.
    std::vector<const char*> argv = {"pelorin"};
    for (const std::string& option : options) {
        argv.push_back(option.c_str());
    }
    // Starts from fresh defaults, so nothing from an earlier trial remains in settings.
    settings = RunOptions();
    std::ostringstream err;
    const ReadOutcome outcome =
        ReadArguments(static_cast<int>(argv.size()), argv.data(), settings, err);
    said = Said(err.str());
    for (const std::string& warning : settings.warnings) {
        said += (said.empty() ? "" : "; ") + warning;
    }
    // A warning alone is enough for false: the program would run, but on something other than what
    // the plan says.
    return outcome == ReadOutcome::Run && said.empty();
}

// One line of the plan file as the reader met it.
struct Line {
    // 0 when a refusal concerns the file as a whole; where is then the path alone.
    int number = 0;
    std::string where;  // "plan.ini line 7"
};

// What is being read: the section a line stands in.
enum class In { kNothing, kPlan, kStep, kCriteria };

// Serves for one reading: the section state, the keys seen and the line marks are not reset
// between calls of Read. It keeps references to the caller's plan and reason, which must outlive
// it.
class PlanReader {
  public:
    PlanReader(const std::string& path, Plan& plan, std::string& reason)
        : plan(plan), reason(reason) {
        // Emptied first, so no steps of an earlier plan remain. After a refusal the plan holds
        // what had been taken until then.
        plan = Plan();
        plan.path = path;
    }

    bool Read() {
        CIniFile ini;
        if (ini.Open(plan.path.c_str()) == 0) {
            reason = "cannot read the plan file " + plan.path + ": " +
                     (ini.LastError().empty() ? "it cannot be opened" : ini.LastError());
            return false;
        }
        int number = 0;
        for (const IniLine* line = ini.FirstLine(); line != nullptr; line = line->next) {
            ++number;
            // Added before TakeLine, which sets the mark through back(). Line n thus has its mark
            // at index n - 1, blank lines and comments included.
            criteriaLines.push_back(false);
            Line at{number, plan.path + " line " + std::to_string(number)};
            if (!TakeLine(*line, at)) {
                return false;
            }
        }
        // The store is still open here because Finish may read the marked criteria lines from it.
        return Finish(ini);
    }

  private:
    // Returns false so that a check can refuse and leave in one statement; the callers pass that
    // false up to ReadPlan.
    bool Refuse(const Line& at, const std::string& what) {
        reason = at.where + ": " + what;
        return false;
    }

    bool TakeLine(const IniLine& line, const Line& at) {
        const std::string body = Trimmed(line.text.substr(0, line.text.find(';')));
        if (line.kind == kIniSection) {
            return TakeSection(body, at);
        }
        // Blank lines and comments have an empty body and pass in whatever section they stand;
        // other text is refused, so a mistyped line is not silently lost.
        if (line.kind != kIniKey) {
            if (!body.empty()) {
                return Refuse(at, "\"" + body +
                                      "\" is neither a section, a key = value line nor a "
                                      "comment (comments begin with \";\")");
            }
            return true;
        }
        // A key line has an "=" before its first ";", so equals is found in body. Only the first
        // one divides: "name = a=b" gives the key "name" and the value "a=b".
        const std::size_t equals = body.find('=');
        const std::string key = Trimmed(body.substr(0, equals));
        const std::string value = Trimmed(body.substr(equals + 1));
        switch (in) {
            case In::kNothing:
                return Refuse(at, key +
                                      " stands before any section; begin the plan file with "
                                      "[plan]");
            case In::kCriteria:
                // Only marked here; whether the key and its limit make sense is left to the
                // criteria reader called from ReadPlanCriteria.
                criteriaLines.back() = true;
                return true;
            case In::kPlan:
                return TakePlanKey(key, value, at);
            case In::kStep:
                return TakeStepKey(key, value, at);
        }
        return true;
    }

    bool TakeSection(const std::string& body, const Line& at) {
        // The store calls a line a header when it holds both brackets anywhere, so "name = pair
        // [7]" arrives here too. It does not begin with "[" and is refused instead of being taken
        // for a section.
        if (body.size() < 2 || body.front() != '[' || body.back() != ']') {
            return Refuse(at, "\"" + body +
                                  "\" is no section header: write [plan], [step NAME] or a "
                                  "measurement's criteria as [CountVsDac]");
        }
        const std::string name = Trimmed(body.substr(1, body.size() - 2));
        // Checked before the kind of section is known, so it covers plan, steps and criteria
        // alike: "[Step A]" after "[step a]" is refused as a repeat.
        if (!sections.insert(Lower(name)).second) {
            return Refuse(at, "[" + name +
                                  "] stands twice (sections are told apart whatever "
                                  "their letter case); give each its own name");
        }
        // Keys need to be unique only within a section: two steps may both set "pulses".
        keys.clear();
        if (name == kPlanSection) {
            in = In::kPlan;
            planLine = at.number;
            return true;
        }
        if (report::MeasurementNamed(name)) {
            in = In::kCriteria;
            criteriaLines.back() = true;
            // Holds the latest criteria section's line; a value other than 0 also tells
            // ReadPlanCriteria that the plan has criteria of its own.
            criteriaSectionLine = at.number;
            return true;
        }
        if (name.rfind(kStepPrefix, 0) == 0) {
            const std::string stepName = Trimmed(name.substr(std::string(kStepPrefix).size()));
            if (!GoodStepName(stepName)) {
                return Refuse(at, "[" + name +
                                      "]: a step's name is up to 40 letters, digits, \"_\" and "
                                      "\"-\"; write it as [step count]");
            }
            // The section check above misses names that differ in inner blanks: "[step a]" and
            // "[step  a]" are two sections but the same step once trimmed.
            for (const PlanStep& step : plan.steps) {
                if (Lower(step.name) == Lower(stepName)) {
                    return Refuse(at, "the step " + stepName + " stands twice (line " +
                                          std::to_string(step.line) +
                                          "); give each step its own name");
                }
            }
            in = In::kStep;
            PlanStep step;
            step.name = stepName;
            step.line = at.number;
            plan.steps.push_back(step);
            // Added together with the step, so stepLines[i] is the header of plan.steps[i]; Finish
            // pairs them by index.
            stepLines.push_back(at);
            return true;
        }
        return Refuse(at, "[" + name +
                              "] is no section of a plan: write [plan], [step NAME] for a "
                              "step, or a measurement's name (" +
                              stand_crate::MeasurementNames() + ") for its criteria" +
                              Guess(name, {"plan"}));
    }

    // Notes the key's line on first sight and refuses the second, naming the first. Since keys is
    // emptied at each accepted header, a repeat is looked for in the present section only.
    bool Once(const std::string& key, const Line& at) {
        const auto found = keys.find(key);
        if (found != keys.end()) {
            return Refuse(at, key + " stands twice in its section (line " +
                                  std::to_string(found->second) + "); keep one");
        }
        keys[key] = at.number;
        return true;
    }

    // The checks go from the key to its value: known, not repeated, not empty, then what the value
    // holds. Because an empty value is refused here, Finish can take an empty field to mean that
    // the key was not written.
    bool TakePlanKey(const std::string& key, const std::string& value, const Line& at) {
        const std::vector<std::string>& known = PlanKeys();
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return Refuse(at, "[plan] " + key + " is no key of the plan; write one of " +
                                  Listed(known) + Guess(key, known));
        }
        if (!Once(key, at)) {
            return false;
        }
        if (value.empty()) {
            return Refuse(at, "[plan] " + key + " has no value; write " + key + " = ...");
        }
        if (key == "name") {
            plan.name = value;
        } else if (key == "files" || key == "files_add") {
            // "run_slot_chip.txt" passes; "slot_chip.txt" is refused, since a second run would get
            // the same file names.
            if (value.find("run") == std::string::npos || value.find("slot") == std::string::npos) {
                return Refuse(at, "[plan] " + key + " = " + value +
                                      ": a result file template must hold \"run\" and "
                                      "\"slot\", so that each run and each slot gets files of "
                                      "its own; write it as run_slot_chip.txt");
            }
            (key == "files" ? plan.filesTemplate : plan.filesAddTemplate) = value;
            // The comparison with files waits for Finish, as files may stand below files_add; the
            // line is kept for that message.
            if (key == "files_add") {
                filesAddLine = at.number;
            }
        } else if (key == "page") {
            if (value.find("run") == std::string::npos) {
                return Refuse(at, "[plan] page = " + value +
                                      ": the page template must hold \"run\", so that a later "
                                      "test of the same chips keeps this one's page; write "
                                      "it as chips_run_chip.html");
            }
            plan.pageTemplate = value;
        } else {
            // Only "criteria" is left at this point. The file is not opened yet, because a
            // criteria section further down would make the two clash.
            criteriaFile = value;
            criteriaFileLine = at;
        }
        return true;
    }

    // There is a step to take the key: the reader enters In::kStep only in TakeSection, which adds
    // one.
    bool TakeStepKey(const std::string& key, const std::string& value, const Line& at) {
        PlanStep& step = plan.steps.back();
        const std::vector<std::string>& known = StepKeys();
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return Refuse(at, "[step " + step.name + "] " + key +
                                  " is no key of a step; write one of " + Listed(known) +
                                  Guess(key, known) +
                                  " (the plan gives the files, the condition file and the "
                                  "folder)");
        }
        if (!Once(key, at)) {
            return false;
        }
        const std::vector<std::string> values = Words(value);
        if (values.empty()) {
            return Refuse(at, "[step " + step.name + "] " + key + " has no value; write " + key +
                                  " = ... as after -" + key + " on the command line");
        }
        // Rebuilds the option as typed: the key "codes" with the value "1 2" becomes "-codes",
        // "1", "2".
        std::vector<std::string> options = {"-" + key};
        options.insert(options.end(), values.begin(), values.end());
        RunOptions taken;
        std::string said;
        // Each key is tried alone, so that a refusal can name its own line. The settings read here
        // are dropped; FinishStep reads the step's options together.
        if (!ProgramTakes(options, taken, said)) {
            // A wrong measurement gets its own message, with the known names, in place of the
            // program's words.
            if (key == "measurement") {
                return Refuse(at, "[step " + step.name + "] measurement = " + value +
                                      ": there is no such measurement; write one of " +
                                      stand_crate::MeasurementNames() +
                                      Guess(value, MeasurementNameList()));
            }
            return Refuse(at, "[step " + step.name + "] " + key + " = " + value +
                                  ": the program would not take it as written (" + said +
                                  "); write the value as after -" + key + " on the command line");
        }
        step.options.insert(step.options.end(), options.begin(), options.end());
        return true;
    }

    static std::vector<std::string> MeasurementNameList() {
        std::vector<std::string> names;
        for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
            names.emplace_back(row.name);
        }
        return names;
    }

    // Runs once the last line is taken. The order counts: the steps are finished before the
    // criteria are read, because JudgesAStep uses the measurement that FinishStep sets and takes
    // the first step for granted.
    bool Finish(CIniFile& ini) {
        const Line whole{0, plan.path};
        if (planLine == 0) {
            return Refuse(whole,
                          "there is no [plan] section; begin the plan file with [plan] "
                          "and its name, files and page");
        }
        const Line planAt{planLine, plan.path + " line " + std::to_string(planLine)};
        struct Needed {
            const char* key;
            bool given;
            const char* example;
        };
        const Needed needed[] = {
            {"name", !plan.name.empty(), "standard test of a chip pair"},
            {"files", !plan.filesTemplate.empty(), "run_slot_chip.txt"},
            {"page", !plan.pageTemplate.empty(), "chips_run_chip.html"},
        };
        for (const Needed& n : needed) {
            if (!n.given) {
                return Refuse(planAt, std::string("[plan] has no ") + n.key + "; write " + n.key +
                                          " = " + n.example);
            }
        }
        // Without files_add its template is empty, and there is nothing to compare.
        if (!plan.filesAddTemplate.empty() && plan.filesAddTemplate == plan.filesTemplate) {
            return Refuse(Line{filesAddLine, plan.path + " line " + std::to_string(filesAddLine)},
                          "[plan] files_add is the same template as files: the additional "
                          "files would be the result files; write it as run_slot_chip_rms.txt");
        }
        if (plan.steps.empty()) {
            return Refuse(whole,
                          "the plan has no step; add one as [step count] with "
                          "measurement = CountVsDac");
        }
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            if (!FinishStep(plan.steps[i], stepLines[i])) {
                return false;
            }
        }
        return ReadPlanCriteria(ini, planAt);
    }

    bool FinishStep(PlanStep& step, const Line& at) {
        const std::string section = "[step " + step.name + "]";
        bool named = false;
        for (std::size_t i = 0; i < step.options.size(); ++i) {
            // Looked for among the options as written, so a step that leaves the key out is
            // refused whatever settings would hold by default.
            named = named || step.options[i] == "-measurement";
        }
        if (!named) {
            return Refuse(at, section + " names no measurement; write measurement = one of " +
                                  stand_crate::MeasurementNames());
        }
        std::string said;
        // Options that pass one by one may still be refused together. This reading fills the
        // settings that stay in the step.
        if (!ProgramTakes(step.options, step.settings, said)) {
            return Refuse(
                at, section + ": the program would not take the step as written (" + said + ")");
        }
        step.measurement = stand_crate::MeasurementNumber(step.settings.measurement);
        // Needs the measurement from the line above and the whole [plan] section, which may stand
        // below the step; so it cannot be checked while the lines are read.
        if (step.measurement->additionalFiles != stand_crate::Results::kNone &&
            plan.filesAddTemplate.empty()) {
            return Refuse(at, section + ": " + step.measurement->name +
                                  " writes additional files (the RMS of the hit times), and "
                                  "[plan] names no template for them; write files_add = "
                                  "run_slot_chip_rms.txt in [plan]");
        }
        return true;
    }

    // Takes exactly one source of criteria. Both at once are refused at the criteria key's line,
    // none at the [plan] header; otherwise the limits come from the marked lines or from the named
    // file.
    bool ReadPlanCriteria(CIniFile& ini, const Line& planAt) {
        const bool written = criteriaSectionLine != 0;
        if (written && !criteriaFile.empty()) {
            return Refuse(criteriaFileLine,
                          "[plan] names a criteria file and the plan file holds criteria too "
                          "(line " +
                              std::to_string(criteriaSectionLine) + "); keep one of them");
        }
        if (!written && criteriaFile.empty()) {
            return Refuse(planAt,
                          "the plan has no criteria to judge the chips by; write "
                          "criteria = FILE in [plan], or a section of limits per "
                          "measurement as [CountVsDac] with half_code_min = 3");
        }
        if (written) {
            // Takes the marks with the store they were made for, as the two match by line
            // position. It is handed reason directly, so its failure is passed on without Refuse.
            return report::ReadCriteriaLines(ini, plan.path, plan.path, criteriaLines,
                                             plan.criteria, reason) &&
                   JudgesAStep(planAt);
        }
        // A criteria file named by the plan lies beside the plan file unless its path says
        // otherwise.
        std::filesystem::path file(criteriaFile);
        if (file.is_relative()) {
            // With the plan "plans/a.ini", "limits.ini" becomes "plans/limits.ini". A plan path
            // without a folder has an empty parent, and the name stays relative to the working
            // directory.
            file = std::filesystem::path(plan.path).parent_path() / file;
        }
        std::string why;
        if (!report::ReadCriteria(file.string(), plan.criteria, why)) {
            return Refuse(criteriaFileLine, "[plan] criteria = " + criteriaFile + ": " + why);
        }
        return JudgesAStep(planAt);
    }

    // Criteria that judge none of the steps' files would give no verdict.
    bool JudgesAStep(const Line& planAt) {
        // One step with limits is enough; the others may go unjudged.
        for (const PlanStep& step : plan.steps) {
            const std::optional<report::Measurement> m =
                report::MeasurementNamed(step.measurement->name);
            if (m && plan.criteria.limits.count(*m) != 0) {
                return true;
            }
        }
        return Refuse(planAt,
                      "the plan's criteria have limits for none of its steps' "
                      "measurements; write a section of limits for one of them, as [" +
                          std::string(plan.steps.front().measurement->name) +
                          "] with its figures' _min and _max");
    }

    Plan& plan;
    std::string& reason;
    // A key line met in this first state is refused, as no section has claimed it.
    In in = In::kNothing;
    std::set<std::string> sections;   // in lower case
    std::map<std::string, int> keys;  // of the present section, with their lines
    std::vector<Line> stepLines;
    std::vector<bool> criteriaLines;  // per line of the file: one of the criteria
    // 0 until [plan] is met; line numbers begin at 1, so 0 can mean that it is absent.
    int planLine = 0;
    int filesAddLine = 0;
    int criteriaSectionLine = 0;
    std::string criteriaFile;
    Line criteriaFileLine;
};

}  // namespace

// Each name is also the program's option once "-" is put before it, so a new entry must be one
// that ReadArguments knows.
const std::vector<std::string>& StepKeys() {
    static const std::vector<std::string> keys = {"measurement", "codes", "thresholds",
                                                  "pulses",      "time",  "threshold",
                                                  "tdc",         "le32",  "le32_trh"};
    return keys;
}

bool ReadPlan(const std::string& path, Plan& plan, std::string& reason) {
    return PlanReader(path, plan, reason).Read();
}

// Fills "run_cond_chip.html" for run 12, condition 5 and chips 3 and 4 as "12_5_3-4.html". A word
// the template lacks is left out, and text put in is not searched again.
std::string PageName(const std::string& pageTemplate, int32_t firstRun, int32_t condition,
                     int32_t chip1, int32_t chip2) {
    struct Word {
        const char* word;
        std::string text;
    };
    const Word words[] = {
        {"run", std::to_string(firstRun)},
        {"cond", std::to_string(condition)},
        {"chip", std::to_string(chip1) + "-" + std::to_string(chip2)},
    };
    // Each word at its first occurrence, in the order they stand in the template.
    std::vector<std::pair<std::size_t, const Word*>> found;
    for (const Word& w : words) {
        const std::size_t at = pageTemplate.find(w.word);
        if (at != std::string::npos) {
            found.emplace_back(at, &w);
        }
    }
    // Sorted by position, so the template can be copied from left to right in one pass. No two of
    // the words can start at the same place or overlap, so at is not less than from; a new word
    // must keep to that.
    std::sort(found.begin(), found.end());
    std::string name;
    std::size_t from = 0;
    for (const auto& [at, w] : found) {
        name += pageTemplate.substr(from, at - from) + w->text;
        // Moves past the word itself, not its replacement: in "run_cond_chip.html" from goes to 3,
        // 8 and 13, and the rest, ".html", is added at the end.
        from = at + std::string(w->word).size();
    }
    return name + pageTemplate.substr(from);
}

}  // namespace plan
