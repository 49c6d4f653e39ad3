/*
 * Takes a chip pair through a plan: reads the plan and the condition file, starts the stand
 * program once per step that is not done, and ends with a verdict per chip, a page and an exit
 * status. PlanSession::Run() sets the order, and its stages share the session's fields: the
 * commands made first, the run found for each step, and the outcomes that decide the status. A
 * step reports back through its exit status and through the run record, which is read before and
 * after it. The begin line written ahead of the steps is what a later -resume looks for.
 */
#include "plan/PlanRun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "guard/WriteGuard.h"
#include "ini/CIniFile.h"
#include "plan/PlanFile.h"
#include "plan/PlanRuns.h"
#include "plan/PlanVerdict.h"
#include "plan/StandTime.h"
#include "platform/ChildProgram.h"
#include "platform/FileIdentity.h"
#include "record/PlanRecord.h"
#include "record/RunRecord.h"
#include "record/Timestamp.h"
#include "run_control/ConditionFileTransaction.h"
#include "run_control/RunFiles.h"

namespace plan {
namespace {

namespace fs = std::filesystem;

const char* const kParameters = "Current_Measurements_Parameters";

// What the plan has come to: each outcome that applies, of which the exit status takes the
// first of 3, 130, 2, 1, 4, 5 (none: every chip passed).
struct Outcomes {
    // Within a session these flags go from false to true and are not cleared, so an outcome met
    // early still counts when another joins it.
    bool notWritten = false;
    bool stopped = false;
    bool refused = false;
    bool noController = false;
    bool standFault = false;
    bool chipFailed = false;

    int Status() const {
        // The order of the tests is the precedence: with standFault and chipFailed both set the
        // status is 4, and with stopped added it becomes 130.
        if (notWritten) {
            return kPlanNotWritten;
        }
        if (stopped) {
            return kPlanStopped;
        }
        if (refused) {
            return kPlanRefused;
        }
        if (noController) {
            return kPlanNoController;
        }
        if (standFault) {
            return kPlanStandFault;
        }
        return chipFailed ? kPlanChipFailed : kPlanPassed;
    }
};

// Gives the reason text of the end line, so it has words for each status that Outcomes::Status()
// can return.
std::string StatusWords(int status) {
    switch (status) {
        case kPlanPassed:
            return "every chip passed";
        case kPlanChipFailed:
            return "a chip failed its criteria";
        case kPlanStandFault:
            return "a stand fault: its chips are not judged";
        case kPlanStopped:
            return "stopped by the operator";
        case kPlanRefused:
            return "refused";
        case kPlanNoController:
            return "no CAMAC controller";
        case kPlanNotWritten:
            return "a result file or a record was not written";
        default:
            return "exit status " + std::to_string(status);
    }
}

// The messages of the program's own units name the stand program; here they are the plan's.
std::string AsPlans(const std::string& said) {
    // Works line by line and replaces the nine characters of "pelorin: " at the start of a line,
    // so "pelorin: x" becomes "pelorin-plan: x" and other lines pass unchanged. A last line
    // without a line break gains one; empty text stays empty.
    std::string text;
    std::istringstream in(said);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("pelorin: ", 0) == 0) {
            line = "pelorin-plan: " + line.substr(9);
        }
        text += line + "\n";
    }
    return text;
}

// A plan's id: when it began, to the millisecond, and a random part, so that no two plans
// of one stand share one. Letters, digits and "-" only, as the stand program takes it.
std::string NewPlanId() {
    std::string time = UtcTimestamp(std::chrono::system_clock::now());
    // A ":" or "." left in the time would break the form the id has to keep. With the dashes gone
    // too, the one added below parts the time from the random part.
    time.erase(std::remove_if(time.begin(), time.end(),
                              [](char c) { return c == '-' || c == ':' || c == '.'; }),
               time.end());
    std::random_device device;
    std::ostringstream id;
    // The low 24 bits of one random value as six hexadecimal digits, padded with zeros: 0x1A2B is
    // written "001a2b".
    id << time << "-" << std::hex << std::setw(6) << std::setfill('0') << (device() & 0xFFFFFF);
    return id.str();
}

// The condition file's numbers as the plan begins, read without its lock: the plan only
// looks; each step reads them again under the lock.
struct ConditionNumbers {
    // Stays false when the file is missing, and the defaults below then stand: slots 1 and 2,
    // zeros for the other numbers.
    bool exists = false;
    bool chipsNamed = false;  // both Chip keys are there
    int32_t condition = 0;
    int32_t slots[2] = {1, 2};
    int32_t chips[2] = {0, 0};
    int32_t lastRun = 0;
    std::string directory;  // Raw_Del_Directory
};

bool ReadCondition(const std::string& name, ConditionNumbers& numbers, std::string& reason) {
    CIniFile ini;
    // Open gives 0 on failure. A missing file is accepted, since with -chips the plan can go on
    // without it; a file that is there but cannot be read is refused with the reader's own
    // message.
    if (ini.Open(name.c_str()) == 0) {
        if (!ini.FileMissing()) {
            reason = "cannot read the condition file " + name + ": " + ini.LastError();
            return false;
        }
        return true;
    }
    numbers.exists = true;
    numbers.condition = ini.ReadInteger(kParameters, "Condition_Number", 0);
    numbers.slots[0] = ini.ReadInteger(kParameters, "Slot_1", 1);
    numbers.slots[1] = ini.ReadInteger(kParameters, "Slot_2", 2);
    numbers.chips[0] = ini.ReadInteger(kParameters, "Chip_1_Number", 0);
    numbers.chips[1] = ini.ReadInteger(kParameters, "Chip_2_Number", 0);
    // ReadString gives the default pointer itself when the key is not there.
    static const char* const kNotThere = "";
    // Pointers are compared here, not text, so the same static string has to serve as the default
    // and in the test. ReadInteger alone could not tell a missing key from a chip numbered 0.
    numbers.chipsNamed = ini.ReadString(kParameters, "Chip_1_Number", kNotThere) != kNotThere &&
                         ini.ReadString(kParameters, "Chip_2_Number", kNotThere) != kNotThere;
    numbers.lastRun = ini.ReadInteger(kParameters, "Run_Number", 0);
    numbers.directory = ini.ReadString("Dirrectory_and_File_Templates", "Raw_Del_Directory", "");
    return true;
}

// One step as this plan runs it: the stand program's whole command line.
struct StepCommand {
    // Points into the session's plan.steps, so that vector must not change once the commands are
    // made.
    const PlanStep* step = nullptr;
    int number = 0;
    // The last element is the value of "-plan". RunStep() replaces it by its position, so nothing
    // may be appended after it.
    std::vector<std::string> arguments;  // the program first
    RunOptions options;                  // what the program makes of them
    StandTime time;
    std::optional<StepRun> done;  // a run of an earlier start that did it (-resume)
};

// One start of a plan, good for a single Run(), since commands, ran and outcomes are filled as it
// goes and not reset. The options, the streams and the stop flag are held by reference and have to
// outlive the session.
class PlanSession {
  public:
    PlanSession(const PlanOptions& options, const std::string& stepProgram, std::ostream& out,
                std::ostream& err, const std::atomic<bool>& stop)
        : options(options), stepProgram(stepProgram), out(out), err(err), stop(stop) {}

    // The stages up to CheckWrites() exist to refuse a plan ahead of its own first writes, which
    // are SaveChips() and the begin line. Once the begin line is written there is no early return:
    // each path leads on to the end line.
    int Run() {
        std::string reason;
        if (!ReadPlan(options.planFile, plan, reason)) {
            return Refused(reason);
        }
        if (!ReadCondition(options.iniFileName, condition, reason)) {
            return Refused(reason);
        }
        // A verdict is about two chips: without -chips the condition file must name them.
        if (!options.chips[0] && !condition.chipsNamed) {
            return Refused("the condition file " + options.iniFileName +
                           (condition.exists ? " names no chips (Chip_1_Number, Chip_2_Number)"
                                             : " is not there, so it names no chips") +
                           "; give them with -chips N1 N2");
        }
        for (int k = 0; k < 2; ++k) {
            chips[k] = options.chips[k] ? *options.chips[k] : condition.chips[k];
        }
        if (!MakeCommands()) {
            return kPlanRefused;
        }
        if (options.resume && !FindEarlierStart()) {
            return kPlanRefused;
        }
        // A resumed plan keeps the id that FindEarlierStart() took from the record, so the runs of
        // both starts stand under one id. A new id here would hide the finished steps from the
        // next -resume.
        if (!options.resume) {
            planId = NewPlanId();
        }
        SayPlan();
        // A dry run has read the files and tested each step's command line by now. It returns
        // before the stand program is looked for, so it works without that program.
        if (options.dry) {
            return kPlanPassed;
        }
        std::error_code error;
        if (!fs::is_regular_file(fs::path(stepProgram), error)) {
            return Refused("the stand program " + stepProgram +
                           " is not there: a plan's steps are runs of the program beside "
                           "pelorin-plan");
        }
        if (!CheckWrites()) {
            return kPlanRefused;
        }
        // The chips are saved ahead of the steps because each step reads them from the condition
        // file; RunStep() later compares them with what the run recorded.
        if (options.chips[0] && !SaveChips()) {
            return outcomes.Status();
        }
        // A stop during the checks leaves no begin line, so a later -resume will not find this
        // start. Chip numbers given with -chips have been saved by then.
        if (stop.load()) {
            err << "pelorin-plan: stopped before the first step; nothing was measured" << std::endl;
            return kPlanStopped;
        }
        // FindEarlierStart() looks at begin lines alone, so a plan without one could not be
        // resumed. Nothing is measured if the line cannot be written.
        if (!Append(BeginLine())) {
            return kPlanNotWritten;
        }
        RunSteps();
        // The runs at hand decide here, not the way RunSteps() ended. A stop that arrives while
        // the last step completes still leads to a verdict, though the exit status is then 130, or
        // 3 if something was not written.
        if (AllStepsRan()) {
            Judge();
        } else {
            SayStepsDone();
        }
        // The verdict lines are the plan's decision: a standard output that could not take them
        // is a record not written.
        if (!(out << std::flush)) {
            err << "pelorin-plan: standard output could not be written; the record of plans "
                   "holds the decision"
                << std::endl;
            outcomes.notWritten = true;
        }
        // EndLine() takes the status as it stands now, with a failed standard output already
        // counted. If this append fails, the record cannot tell of it, but the exit status 3 does.
        if (!Append(EndLine())) {
            outcomes.notWritten = true;
        }
        return outcomes.Status();
    }

  private:
    int Refused(const std::string& reason) {
        err << "pelorin-plan: " << reason << std::endl;
        return kPlanRefused;
    }

    std::string ChipsText() const {
        return "chips " + std::to_string(chips[0]) + " (slot " +
               std::to_string(condition.slots[0]) + ") and " + std::to_string(chips[1]) +
               " (slot " + std::to_string(condition.slots[1]) + ")";
    }

    // The stand program's command line for each step, read as the program reads it: what it
    // would not take as written refuses the plan before anything is touched.
    bool MakeCommands() {
        // The options point into their command's arguments (the templates): each command is
        // made in its place and never moved.
        commands.reserve(plan.steps.size());
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const PlanStep& step = plan.steps[i];
            StepCommand& command = commands.emplace_back();
            command.step = &step;
            command.number = static_cast<int>(i) + 1;
            command.arguments = {stepProgram};
            command.arguments.insert(command.arguments.end(), step.options.begin(),
                                     step.options.end());
            command.arguments.insert(command.arguments.end(), {"-ini", options.iniFileName});
            if (options.directory) {
                command.arguments.insert(command.arguments.end(), {"-dir", *options.directory});
            }
            command.arguments.insert(command.arguments.end(), {"-files", plan.filesTemplate});
            // The option is given just to measurements with additional files, since the plan may
            // leave that template empty.
            if (step.measurement->additionalFiles != stand_crate::Results::kNone) {
                command.arguments.insert(command.arguments.end(),
                                         {"-files_add", plan.filesAddTemplate});
            }
            // The id is known only once the plan starts; its form is checked with a stand-in.
            command.arguments.insert(command.arguments.end(), {"-plan", "ID/" + step.name});
            // These pointers, and through them command.options, lead into the strings of
            // command.arguments. The strings must stay as they are from here on, which is why
            // RunStep() changes a copy.
            std::vector<const char*> argv;
            for (const std::string& argument : command.arguments) {
                argv.push_back(argument.c_str());
            }
            std::ostringstream said;
            const ReadOutcome read =
                ReadArguments(static_cast<int>(argv.size()), argv.data(), command.options, said);
            // Warnings join the same text, and the test below wants that text empty. A setting the
            // program would accept with a warning therefore refuses the plan just as an error
            // does.
            for (const std::string& warning : command.options.warnings) {
                said << "pelorin: warning: " << warning << "\n";
            }
            if (read != ReadOutcome::Run || !said.str().empty()) {
                err << "pelorin-plan: the program would not take step " << command.number << " ("
                    << step.name << ") as the plan starts it:\n"
                    << said.str() << std::flush;
                return false;
            }
            command.time = EstimateStandTime(*step.measurement, command.options.parameters);
        }
        return true;
    }

    // The last plan of this condition file for these chips, and which of its steps are done:
    // a run with status 0 whose files are still as the record says.
    bool FindEarlierStart() {
        const std::vector<PlanLine> lines = ReadPlanLines(PlanRecordPath(options.iniFileName));
        // Later matches replace earlier ones, so of several starts with these chips the one
        // furthest down the record is resumed. The pointer leads into lines and is good until this
        // method returns.
        const PlanLine* last = nullptr;
        for (const PlanLine& line : lines) {
            if (line.event != "begin") {
                continue;
            }
            // A relative name in the record counts from the folder that plan was started in:
            // "Condition.ini" with the working directory "/data" gives "/data/Condition.ini".
            // Taken bare, it would mean the file of that name in the present folder.
            const fs::path file(line.conditionFile);
            const std::string path = file.is_relative() && !line.workingDirectory.empty()
                                         ? (fs::path(line.workingDirectory) / file).string()
                                         : line.conditionFile;
            // The pair is compared slot by slot, so a start with chips 101 and 102 does not match
            // one with 102 and 101.
            if (platform::SameFile(path, options.iniFileName) && line.chips[0] == chips[0] &&
                line.chips[1] == chips[1]) {
                last = &line;
            }
        }
        if (last == nullptr) {
            err << "pelorin-plan: -resume: " << PlanRecordPath(options.iniFileName)
                << " holds no plan of " << ChipsText() << " with the condition file "
                << options.iniFileName << "; start the plan without -resume" << std::endl;
            return false;
        }
        // The last start of these chips decides, whatever its plan: if another plan has begun on
        // them since, resuming the earlier one is refused.
        if (last->name != plan.name) {
            err << "pelorin-plan: -resume: the last plan of " << ChipsText() << " is \""
                << last->name << "\" (" << last->planFile << "), not \"" << plan.name
                << "\"; resume it with its own plan file" << std::endl;
            return false;
        }
        planId = last->planId;
        const std::vector<StepRun> runs = RunsOfPlan(RunRecordPath(options.iniFileName), planId);
        for (StepCommand& command : commands) {
            for (const StepRun& run : runs) {
                // Status 0 alone counts as done, so a step that ended in a stand fault (4) is run
                // again. Steps are matched by name, and one renamed in the plan file finds no run.
                // The chips are compared too, because a run made after the condition file was
                // changed can carry this plan's id with other chips. Of several runs that fit, the
                // last one stays.
                if (run.step == command.step->name && run.status == 0 && FilesAsRecorded(run) &&
                    run.chips[0] == chips[0] && run.chips[1] == chips[1]) {
                    command.done = run;
                }
            }
        }
        return true;
    }

    // Counts the step at from as well, unless an earlier run did it. With steps of 60, 30 and 90 s
    // and the second one done, SecondsLeft(0) is 150 and SecondsLeft(2) is 90.
    double SecondsLeft(std::size_t from) const {
        double seconds = 0;
        for (std::size_t i = from; i < commands.size(); ++i) {
            if (!commands[i].done) {
                seconds += commands[i].time.Seconds();
            }
        }
        return seconds;
    }

    void SayPlan() {
        out << "plan \"" << plan.name << "\" (" << plan.path << "): " << commands.size()
            << (commands.size() == 1 ? " step" : " steps") << " on " << ChipsText()
            << (options.chips[0] ? " (from -chips)" : " (as " + options.iniFileName + " has them)")
            << "\n";
        if (options.resume) {
            out << "resuming plan " << planId << "\n";
        }
        std::size_t width = 0;
        for (const StepCommand& c : commands) {
            width = std::max(width, c.step->name.size());
        }
        for (const StepCommand& c : commands) {
            // Built in a stream of its own so that setw below pads the whole text; written
            // straight to out, the width would apply to the first number alone.
            std::ostringstream points;
            points << c.time.points << (c.time.points == 1 ? " point x " : " points x ")
                   << c.time.pulsesPerPoint << " pulses";
            out << "  step " << c.number << " " << std::left << std::setw(static_cast<int>(width))
                << c.step->name << "  " << std::setw(26) << c.step->measurement->name << " "
                << std::setw(28) << points.str();
            if (c.done) {
                out << " done in run " << c.done->run << "\n";
            } else {
                out << " about " << Clock(c.time.Seconds()) << "\n";
            }
        }
        out << "  the stand's time: about " << Clock(SecondsLeft(0))
            << " (a microsecond per CAMAC action, every channel answering every pulse; a TDC "
               "that has to load its mode first adds 1 to 10 s)\n"
            << std::flush;
    }

    // The guard of the files the stand keeps, knowing the plan's condition file and inputs.
    // Made anew for each look: the steps' runs add kept files as they go.
    void Guard(guard::WriteGuard& guard) const {
        guard.Kept().AddConditionFile(options.iniFileName);
        guard.Kept().AddInput(plan.path, "the plan file");
        // When the criteria come from the plan file itself, that file is already entered as the
        // plan file and gets no second role.
        if (plan.criteria.path != plan.path) {
            guard.Kept().AddInput(plan.criteria.path, "the plan's criteria file");
        }
    }

    // What the plan itself writes before its first step: the chip numbers into the condition
    // file, its lines into the record of plans. Refused before anything is touched when one
    // of them is a file the stand keeps in another role, or no plain file.
    bool CheckWrites() {
        guard::WriteGuard guard;
        Guard(guard);
        std::vector<guard::Write> writes;
        // The plan writes to the condition file in SaveChips() alone, so without -chips there is
        // no such write to ask about.
        if (options.chips[0]) {
            writes.push_back({guard::Writer::kConditionFile, options.iniFileName,
                              "the condition file (-ini), which -chips saves", ""});
        }
        writes.push_back({guard::Writer::kPlanRecord, PlanRecordPath(options.iniFileName),
                          "the record of plans of " + options.iniFileName, ""});
        // Every write is asked about before the first is made: if the record of plans is refused,
        // the condition file has not yet been given the new chip numbers.
        for (const guard::Write& write : writes) {
            std::string message;
            if (!guard.Allows(write, message)) {
                err << "pelorin-plan: " << message << std::endl;
                return false;
            }
        }
        return true;
    }

    // Goes through the transaction in its order: Take, Read, then SaveChips. A file that cannot be
    // taken counts as refused (2), numbers that cannot be saved as not written (3). The
    // transaction object ends with this method, before a step needs the condition file's lock for
    // itself.
    bool SaveChips() {
        CIniFile ini;
        ConditionFileTransaction transaction(options.iniFileName, ini);
        std::ostringstream said;
        if (!transaction.Take(said)) {
            err << AsPlans(said.str()) << "pelorin-plan: -chips: the chip numbers are not saved "
                << "and the plan runs no step" << std::endl;
            outcomes.refused = true;
            return false;
        }
        // What the reading rules make of the file is the steps' to say, each before its scan.
        InputWarnings warnings;
        transaction.Read(warnings, Strictness());
        if (!transaction.SaveChips(chips[0], chips[1], said)) {
            err << AsPlans(said.str()) << "pelorin-plan: -chips: the plan runs no step"
                << std::endl;
            outcomes.notWritten = true;
            return false;
        }
        err << AsPlans(said.str()) << std::flush;
        out << "chips " << chips[0] << " and " << chips[1] << " saved into " << options.iniFileName
            << "\n"
            << std::flush;
        return true;
    }

    // Fills what the begin and the end line have in common from the session as it stands at the
    // call. The begin line is made before the steps, so it shows runs just for steps done in an
    // earlier start; the end line adds those of this start.
    PlanLine Line(const char* event) const {
        PlanLine line;
        line.event = event;
        line.version = PELORIN_VERSION;
        line.planId = planId;
        line.name = plan.name;
        line.planFile = plan.path;
        line.conditionFile = options.iniFileName;
        // With an error code given, a working directory that cannot be found yields an empty path
        // instead of an exception. FindEarlierStart() then uses the condition file's name as
        // recorded.
        std::error_code error;
        line.workingDirectory = fs::current_path(error).string();
        line.time = UtcTimestamp(std::chrono::system_clock::now());
        for (int k = 0; k < 2; ++k) {
            line.chips[k] = chips[k];
            line.slots[k] = condition.slots[k];
        }
        line.resumed = options.resume;
        for (const StepCommand& c : commands) {
            RecordedStep step;
            step.name = c.step->name;
            step.measurement = c.step->measurement->name;
            step.estimatedSeconds = c.time.Seconds();
            // A step has one or the other, since RunSteps() skips what is already done. With
            // neither, step.run and step.status keep their defaults.
            const std::optional<StepRun>& run = c.done ? c.done : Ran(c);
            if (run) {
                step.run = run->run;
                step.status = run->status;
            }
            step.earlier = c.done.has_value();
            line.steps.push_back(step);
        }
        return line;
    }

    PlanLine BeginLine() const { return Line("begin"); }

    // To be called after Judge(), as it copies the verdicts and the page as they stand. If the
    // plan ended early, both are still empty and pageWritten is false.
    PlanLine EndLine() const {
        PlanLine line = Line("end");
        line.status = outcomes.Status();
        line.reason = StatusWords(line.status);
        line.verdicts = verdicts;
        line.page = page;
        line.pageWritten = pageWritten;
        return line;
    }

    bool Append(const PlanLine& line) {
        std::string reason;
        if (!AppendPlanLine(options.iniFileName, line, reason)) {
            err << "pelorin-plan: the record of plans has no " << line.event
                << " line for this plan: " << reason << std::endl;
            return false;
        }
        return true;
    }

    // The run may have ended with any status, as RunStep() stores it before looking at that, so
    // callers check the status themselves. Nothing comes back for a step that has not run or left
    // no record line.
    std::optional<StepRun> Ran(const StepCommand& c) const {
        const auto found = ran.find(c.number);
        return found == ran.end() ? std::nullopt : std::optional<StepRun>(found->second);
    }

    // Goes through the steps in plan order and ends at the first after which the plan cannot go
    // on; by then the cause is set in outcomes. The stop flag is read before each start, so a stop
    // between two steps starts no other.
    void RunSteps() {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            StepCommand& c = commands[i];
            if (c.done) {
                continue;
            }
            if (stop.load()) {
                outcomes.stopped = true;
                return;
            }
            if (!RunStep(c, i)) {
                return;
            }
        }
    }

    // Runs one step; false when the plan goes no further.
    bool RunStep(StepCommand& c, std::size_t index) {
        out << "step " << c.number << " of " << commands.size() << ": " << c.step->name << " ("
            << c.step->measurement->name << "), about " << Clock(c.time.Seconds())
            << "; the plan has about " << Clock(SecondsLeft(index)) << " left\n"
            << std::flush;
        // A copy, because c.options points into c.arguments and Judged() needs those options
        // later. For the id X and the step "count" the last element becomes "X/count".
        std::vector<std::string> arguments = c.arguments;
        arguments.back() = planId + "/" + c.step->name;
        // Taken before the start to tell the new run from older ones: after -resume, an earlier
        // try of this step stands under the same plan id.
        const std::vector<StepRun> before = RunsOfPlan(RunRecordPath(options.iniFileName), planId);
        platform::ProgramEnd end;
        std::string reason;
        if (!platform::RunProgram(arguments, end, reason, &stop)) {
            err << "pelorin-plan: step " << c.number << " (" << c.step->name << "): " << reason
                << std::endl;
            outcomes.refused = true;
            return false;
        }
        const std::string which = "step " + std::to_string(c.number) + " (" + c.step->name + ")";
        // Looked at before the status, since a program ended by a signal gives no exit status of
        // its own.
        if (end.signalled) {
            err << "pelorin-plan: " << which << " was ended by signal " << end.signal
                << " before it could write its record line; its rows are in its partial files"
                << std::endl;
            outcomes.notWritten = true;
            return false;
        }
        std::optional<StepRun> run;
        // Takes the last line of this step that was not there before the start; run number and
        // step name together identify a line. If before holds run 41 of "count" and the record now
        // has 41 and 45, run 45 is taken.
        for (const StepRun& r : RunsOfPlan(RunRecordPath(options.iniFileName), planId)) {
            const bool earlier = std::any_of(before.begin(), before.end(), [&](const StepRun& b) {
                return b.run == r.run && b.step == r.step;
            });
            if (r.step == c.step->name && !earlier) {
                run = r;
            }
        }
        // Stored before the status is looked at, so the end line also shows the run of a step that
        // was stopped or failed.
        if (run) {
            ran[c.number] = *run;
        }
        // Statuses 0 and 4 go on to the checks below, where 4 gets its message once the run number
        // is known. The others end the plan, each with its own outcome; a status without a case
        // here counts as not written.
        switch (end.status) {
            case 0:
            case 4:
                break;
            case 130:
                outcomes.stopped = true;
                err << "pelorin-plan: " << which << " was stopped; no further step starts"
                    << std::endl;
                return false;
            case 1:
                outcomes.noController = true;
                err << "pelorin-plan: " << which
                    << " found no CAMAC controller (status 1); the plan stops" << std::endl;
                return false;
            case 2:
                outcomes.refused = true;
                err << "pelorin-plan: " << which
                    << " was refused (status 2, the stand program said why); the plan stops"
                    << std::endl;
                return false;
            case 3:
                outcomes.notWritten = true;
                err << "pelorin-plan: " << which
                    << " could not write a result file or its record (status 3); the plan stops"
                    << std::endl;
                return false;
            default:
                outcomes.notWritten = true;
                err << "pelorin-plan: " << which << " ended with status " << end.status
                    << "; the plan stops" << std::endl;
                return false;
        }
        // Status 0 or 4 is not enough by itself: the verdict and a later -resume work from the
        // record line, so a step without one ends the plan.
        if (!run) {
            outcomes.notWritten = true;
            err << "pelorin-plan: " << which << " left no line in the run record "
                << RunRecordPath(options.iniFileName) << "; the plan stops" << std::endl;
            return false;
        }
        // MakeCommands() adds no chip numbers to the command line; the step reads them from the
        // condition file. An edit of that file between two steps shows up here.
        if (run->chips[0] != chips[0] || run->chips[1] != chips[1]) {
            outcomes.refused = true;
            err << "pelorin-plan: " << which << " (run " << run->run << ") measured chips "
                << run->chips[0] << " and " << run->chips[1] << ", not the plan's " << chips[0]
                << " and " << chips[1] << ": the condition file's chip numbers were changed "
                << "while the plan ran; the plan stops" << std::endl;
            return false;
        }
        if (end.status == 4) {
            // The flag stays set while the remaining steps run. In Judge() it accounts for a chip
            // without a verdict, which would otherwise count as a file not written.
            outcomes.standFault = true;
            err << "pelorin-plan: " << which << " (run " << run->run
                << "): the stand did not answer as it should (status 4); its chips will not be "
                   "judged, the plan goes on"
                << std::endl;
        }
        // The step completed although a stop was asked for: its run is kept for -resume, and no
        // further step starts.
        if (stop.load()) {
            outcomes.stopped = true;
            return false;
        }
        return true;
    }

    // Status 4 counts as having run, because the plan goes on after a stand fault and still
    // reaches Judge(). Steps taken over from an earlier start have status 0.
    bool AllStepsRan() const {
        return std::all_of(commands.begin(), commands.end(), [&](const StepCommand& c) {
            const std::optional<StepRun> run = c.done ? c.done : Ran(c);
            return run && (run->status == 0 || run->status == 4);
        });
    }

    void SayStepsDone() {
        std::string done;
        for (const StepCommand& c : commands) {
            const std::optional<StepRun> run = c.done ? c.done : Ran(c);
            // The same measure as -resume uses: a step with a stand fault is not listed as done
            // and will be run again.
            if (run && run->status == 0) {
                done += (done.empty() ? "" : ", ") + std::to_string(c.number) + " (" +
                        c.step->name + ", run " + std::to_string(run->run) + ")";
            }
        }
        err << "pelorin-plan: the plan ended before its last step; "
            << (done.empty() ? "no step is done" : "steps done: " + done)
            << "; no chip is judged. pelorin-plan " << plan.path
            << " -resume runs the steps that are not done" << std::endl;
    }

    // The result files of a step's run as the program names them.
    JudgedStep Judged(const StepCommand& c) const {
        JudgedStep judged;
        judged.step = c.step;
        judged.number = c.number;
        judged.run = c.done ? c.done : Ran(c);
        if (!judged.run) {
            return judged;
        }
        // The file names are worked out again from the numbers in the run's record line, because
        // the condition file's run number may have moved on with later runs.
        Bookkeeping numbers;
        numbers.conditionNumber = judged.run->condition;
        numbers.slot1Number = judged.run->slots[0];
        numbers.slot2Number = judged.run->slots[1];
        numbers.chip1Number = judged.run->chips[0];
        numbers.chip2Number = judged.run->chips[1];
        numbers.runNumber = judged.run->run;
        // Read afresh for the folder the condition file names now. If that fails the folder stays
        // empty, and the recorded paths below can still lead to the files.
        ConditionNumbers now;
        std::string reason;
        ReadCondition(options.iniFileName, now, reason);
        const RunFiles files = NameFiles(c.options, numbers, now.directory);
        // A file that this measurement does not write keeps an empty path, which the next loop
        // passes over.
        for (int i = 0; i < kFileCount; ++i) {
            if (Writes(*c.step->measurement, files, i)) {
                judged.paths[i] = files.directory + files.names[i];
            }
        }
        // A file the record names by another folder (the condition file's directory changed
        // since) is found by its name.
        for (int i = 0; i < kFileCount; ++i) {
            if (judged.paths[i].empty()) {
                continue;
            }
            for (const RunFileLine& f : judged.run->files) {
                // Only the last part of each path is compared. If "new/run45.txt" was worked out
                // and the record has "old/run45.txt", the recorded path is taken, as that is where
                // the run wrote it.
                if (fs::path(f.path).filename() == fs::path(files.names[i]).filename() &&
                    !platform::SameFile(f.path, judged.paths[i])) {
                    judged.paths[i] = f.path;
                }
            }
        }
        return judged;
    }

    void Judge() {
        std::vector<JudgedStep> steps;
        for (const StepCommand& c : commands) {
            steps.push_back(Judged(c));
        }
        const PlanVerdict verdict = JudgePlan(plan, steps, chips, condition.slots);
        verdicts = verdict.chips;
        for (const ChipVerdict& chip : verdicts) {
            // One failing chip is enough, and the || keeps a passing second chip from clearing the
            // flag.
            outcomes.chipFailed = outcomes.chipFailed || chip.outcome == PlanOutcome::kFail;
            // A chip not judged for another cause than a stand fault lacks a file the verdict
            // needs: a result file that was not written (or no longer is as written).
            if (chip.outcome == PlanOutcome::kNotJudged && !outcomes.standFault) {
                outcomes.notWritten = true;
            }
        }
        // Counts even when both chips have a verdict or when a stand fault accounts for a missing
        // one.
        if (verdict.filesUnusable) {
            outcomes.notWritten = true;
        }
        // The page beside the result files, named after the plan's first run.
        int32_t firstRun = 0;
        // Looks for the lowest run number, not the first step's: after -resume an early step that
        // was repeated has a later run than the steps done before it. Runs 50, 42 and 43 give 42.
        // Zero means that none has been found yet.
        for (const JudgedStep& s : steps) {
            if (s.run && (firstRun == 0 || s.run->run < firstRun)) {
                firstRun = s.run->run;
            }
        }
        // Just the folder of the result is used, so an empty Bookkeeping will do. front() relies
        // on ReadPlan() refusing a plan without steps.
        const RunFiles files =
            NameFiles(commands.front().options, Bookkeeping(), condition.directory);
        page = files.directory +
               PageName(plan.pageTemplate, firstRun,
                        steps.front().run ? steps.front().run->condition : condition.condition,
                        chips[0], chips[1]);
        std::string reason;
        guard::WriteGuard guard;
        Guard(guard);
        pageWritten = WritePlanPage(page, plan, verdict, guard, reason);
        // A page that cannot be written leaves the exit status as it is; the end line records it
        // through pageWritten.
        if (!pageWritten) {
            err << "pelorin-plan: " << reason
                << "; the verdict lines and the record of plans hold the decision" << std::endl;
        }
        out << "page: " << page << "\n";
        for (const ChipVerdict& chip : verdicts) {
            out << VerdictLine(chip) << "\n";
        }
        out << std::flush;
    }

    const PlanOptions& options;
    const std::string stepProgram;
    std::ostream& out;
    std::ostream& err;
    const std::atomic<bool>& stop;
    // Filled at the start of Run() and unchanged afterwards, since the commands and the judged
    // steps hold pointers to its steps.
    Plan plan;
    // The numbers as the plan began, not refreshed by the steps. The slots that are printed,
    // recorded and passed to JudgePlan() come from here, and so does the folder of the page.
    ConditionNumbers condition;
    // The pair this plan is about, from -chips or else from the condition file, with slot 1's chip
    // first. Each run's recorded chips are held against it.
    int32_t chips[2] = {0, 0};
    std::string planId;
    std::vector<StepCommand> commands;
    std::map<int, StepRun> ran;  // by step number: the runs of this start
    Outcomes outcomes;
    std::vector<ChipVerdict> verdicts;
    std::string page;
    bool pageWritten = false;
};

}  // namespace

int RunPlan(const PlanOptions& options, const std::string& stepProgram, std::ostream& out,
            std::ostream& err, const std::atomic<bool>& stop) {
    return PlanSession(options, stepProgram, out, err, stop).Run();
}

}  // namespace plan
