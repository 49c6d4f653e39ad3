/*
 * Turns the words of the command line into ReportOptions and carries out the report they ask for:
 * the help, a production report, the history of one chip, or tables of single result files.
 * ParseReportOptions comes first; TakeRecordedFacts may then fill in what the command line left
 * open, and RunReport picks the branch and returns the exit status. Each branch prints its tables
 * to out and flushes them before it tries a page or pictures, so trouble with those costs no
 * figures. Messages go to err. One WriteGuard, told of every input before any writing, passes
 * through the branches, and a failed chip outranks a failed picture in the status.
 */
#include "report/cli/ReportRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "crate/MeasurementTable.h"
#include "ini/DecimalNumber.h"
#include "report/analysis/ChipHistory.h"
#include "report/analysis/Criteria.h"
#include "report/page/ReportPage.h"
#include "report/production/Production.h"
#include "report/production/ProductionPage.h"
#include "report/production/ProductionPictures.h"
#include "report/read/RecordedRun.h"
#include "report/render/Plot.h"
#include "run_control/CloseNames.h"

namespace report {
namespace {

// A whole number written with digits alone (and a leading minus sign where minus is read),
// nothing before or after them, within the signed 32-bit range.
bool WholeNumber(const std::string& text, decimal_number::Minus minus, int32_t& value) {
    // The reading has to cover the text from its first character to its last, so "12x", whose
    // digits end at 2 while the size is 3, is refused. The plus sign has a test of its own, and a
    // saturated reading is refused instead of passed on as the nearest limit. On false the
    // caller's value is untouched.
    const decimal_number::Reading reading = decimal_number::Read(text, minus);
    if (reading.begin != 0 || (!text.empty() && text[0] == '+') || !reading.HasDigits() ||
        reading.end != text.size() || reading.saturated) {
        return false;
    }
    value = reading.value;
    return true;
}

// The character test comes before strtod because strtod by itself also takes blanks, signs,
// exponents, hexadecimal, "inf" and "nan". What is left is checked by where strtod stops: "1.2.3"
// stops at the second point and "." at its start, so both are refused. value may have been
// overwritten even when the answer is false.
bool PositiveDecimal(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && value > 0 && value < 1e9;
}

// Every option the report takes, for the guess at a mistyped one.
const std::vector<std::string> kReportOptions = {
    "-help", "-tsv",      "-plot",   "-html",        "-watch",      "-chip", "-rms",
    "-near", "-criteria", "-pulses", "-measurement", "-production", "-ini"};

// " (did you mean -plot?)" when names hold one close to word, as the program guesses at its
// own options; else nothing.
std::string CloseGuess(const std::string& word, const std::vector<std::string>& names) {
    // The text starts with its own space, so callers append it directly to their message and need
    // not ask whether there was a guess.
    const std::vector<std::string> close = CloseNames(word, names);
    return close.empty() ? std::string() : " (did you mean " + EitherOf(close) + "?)";
}

// The names of the measurements the report reads.
std::vector<std::string> MeasurementNameList() {
    // Built from Measurements() at each call, so a measurement added there is guessed at without a
    // second list to keep up.
    std::vector<std::string> names;
    for (const Measurement measurement : Measurements()) {
        names.emplace_back(MeasurementName(measurement));
    }
    return names;
}

}  // namespace

#if defined(PELORIN_WITH_RECORD)
// Has to run after ParseReportOptions, which sets the measurement and the pulse count of every
// input at its end and would wipe what was taken here. Facts that are already set win; only the
// open ones are filled from the run record.
void TakeRecordedFacts(ReportOptions& options, std::ostream& err) {
    for (ReportInput& input : options.inputs) {
        FileFacts& facts = input.facts;
        // Looked up even when the command line gives the facts: a file that has changed since
        // its run wrote it is said whatever the report is told.
        RecordedRun found;
        std::string note;
        // No run found is not an error: the input keeps the facts it has. Only a note, as for a
        // file that has changed since its run, is worth a warning.
        if (!FindRecordedRun(input.path, found, note)) {
            if (!note.empty()) {
                err << "pelorin-report: warning: " << note << "\n";
            }
            continue;
        }
        if (!found.sizeOnly.empty()) {
            err << "pelorin-report: warning: " << found.sizeOnly << "\n";
        }
        const RunRecord& run = found.run;
        std::vector<std::string> taken;
        // A measurement name that MeasurementNamed does not know gives no value, and the fact then
        // stays open instead of being set to something wrong.
        const std::optional<Measurement> measurement = MeasurementNamed(run.measurementName);
        if (!facts.measurement && measurement) {
            facts.measurement = measurement;
            taken.push_back("measurement");
        }
        // A count of 0 or less in the record is treated as no count, so the pulses stay open.
        if (!facts.pulses && run.pulses > 0) {
            facts.pulses = run.pulses;
            taken.push_back("pulses");
        }
        if (!taken.empty()) {
            // Names just the facts that came from the record, at most two. With both taken from
            // run 12 it reads "measurement and pulses from run 12 in" and the record; with the
            // pulses given on the command line, "measurement from run 12 in" and the record.
            facts.recordedBy = (taken.size() == 2 ? taken[0] + " and " + taken[1] : taken[0]) +
                               " from run " + std::to_string(run.numbers.runNumber) + " in " +
                               found.record;
        }
    }
    err << std::flush;
}
#endif

// Reads the words from left to right and stops at the first one it cannot use, with the reason set
// and options only partly filled, so options are fit for use only after true. An option given
// twice keeps its last value: "-chip 3 -chip 5" asks for chip 5.
bool ParseReportOptions(const std::vector<std::string>& arguments, ReportOptions& options,
                        std::string& reason) {
    // Starts from the defaults, so nothing of an earlier parse into the same object survives.
    options = ReportOptions();
    std::optional<Measurement> measurement;
    std::optional<long long> pulses;
    bool filesOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves the loop index on to the value, so the loop does not read that word again as an
        // option or a file. It takes the next word whatever it looks like; options that expect a
        // file or folder go through name below, which is stricter.
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                reason = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        // A file or folder name that begins with "-" is an option the value was forgotten
        // before ("-watch -html page.html"): refused, never taken as a name.
        const auto name = [&](std::string& into, const char* what) {
            if (!value(into)) {
                return false;
            }
            if (!into.empty() && into[0] == '-') {
                reason = argument + ": \"" + into + "\" is taken for an option, not for " + what +
                         " (a name that begins with \"-\" is written ./" + into + ")";
                return false;
            }
            if (into.empty()) {
                reason = argument + ": the name is empty";
                return false;
            }
            return true;
        };
        std::string text;
        // After "--" every word is a file, even "-tsv" or "?". An empty word is also kept as an
        // input, because argument[0] may only be looked at as an option when there is a first
        // character.
        if (filesOnly || argument.empty() || argument[0] != '-') {
            if (argument == "?" && !filesOnly) {
                options.help = true;
                continue;
            }
            // The facts start empty. -rms may add a path to them while the loop runs; measurement
            // and pulses follow after the loop.
            options.inputs.push_back({argument, {}});
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument == "-help") {
            options.help = true;
        } else if (argument == "-tsv") {
            options.tsv = true;
        } else if (argument == "-plot") {
            if (!name(text, "a folder")) {
                return false;
            }
            options.plotFolder = text;
        } else if (argument == "-html") {
            if (!name(text, "a page")) {
                return false;
            }
            options.htmlPage = text;
        } else if (argument == "-watch") {
            if (!name(text, "a page")) {
                return false;
            }
            options.watchPage = text;
        } else if (argument == "-ini") {
            if (!name(text, "a condition file")) {
                return false;
            }
            options.conditionFile = text;
        } else if (argument == "-criteria") {
            if (!name(text, "a criteria file")) {
                return false;
            }
            options.criteria = text;
        } else if (argument == "-chip") {
            // Uses value and not name because a chip number may be negative: "-chip -3" asks for
            // chip -3, which name would refuse as a forgotten value.
            if (!value(text)) {
                return false;
            }
            // 0 is written "0": "00" and "-0" are no chip numbers.
            int32_t n = 0;
            if (!WholeNumber(text, decimal_number::Minus::kRead, n) || (n == 0 && text != "0")) {
                reason = "-chip: \"" + text +
                         "\" is not a chip number (a whole number of the "
                         "condition file's Chip keys)";
                return false;
            }
            options.chip = n;
        } else if (argument == "-production") {
            options.production = true;
        } else if (argument == "-measurement") {
            // Kept in a local until the loop is done, as the files it holds for may come later on
            // the command line.
            if (!value(text)) {
                return false;
            }
            measurement = MeasurementNamed(text);
            if (!measurement) {
                reason = "-measurement: there is no measurement \"" + text + "\"" +
                         CloseGuess(text, MeasurementNameList()) + "; the report knows " +
                         MeasurementNames();
                return false;
            }
        } else if (argument == "-pulses") {
            int32_t n = 0;
            if (!value(text)) {
                return false;
            }
            // With the minus sign not read and 0 refused, a given pulse count is at least 1. A
            // larger number than 2147483647 comes back as saturated and is refused in WholeNumber,
            // not cut down.
            if (!WholeNumber(text, decimal_number::Minus::kNotRead, n) || n <= 0) {
                reason = "-pulses: \"" + text + "\" is not a pulse count from 1 to 2147483647";
                return false;
            }
            pulses = n;
        } else if (argument == "-rms") {
            if (!name(text, "an RMS file")) {
                return false;
            }
            // An RMS file belongs to the file named last before it: in "a.txt -rms ar.txt b.txt"
            // it goes to a.txt, and b.txt has none. Without this test back() would be called on an
            // empty list, which is undefined.
            if (options.inputs.empty()) {
                reason = "-rms " + text + ": name the file of mean times before its RMS file";
                return false;
            }
            options.inputs.back().facts.rmsPath = text;
        } else if (argument == "-near") {
            if (!value(text)) {
                return false;
            }
            // Written straight into the settings, so without -near their default stays in force. A
            // refused value may leave its mark there, but parsing ends with false at once.
            if (!PositiveDecimal(text, options.settings.nearNs)) {
                reason = "-near: \"" + text + "\" is not a positive time in ns";
                return false;
            }
        } else {
            reason = "unknown option " + argument + CloseGuess(argument, kReportOptions) +
                     " (-help lists the options)";
            return false;
        }
    }
    // Help skips the checks on how options combine, so "-help -chip 1 -production" still prints
    // the text. A word refused inside the loop has already ended the parse before this point.
    if (options.help) {
        return true;
    }
    if (options.chip && options.production) {
        reason = "-chip and -production: give one of them (-production lists every chip)";
        return false;
    }
    // -watch without files follows the runs of the condition file.
    if (options.inputs.empty() && !options.chip && !options.production && !options.watchPage) {
        reason = "no result file given (-help lists the options)";
        return false;
    }
    // The measurement and the pulse count hold for every file; a run record can later give
    // them per file where the command line does not.
    for (ReportInput& input : options.inputs) {
        // Done after the loop so that "-pulses 100" also reaches files named before it. Only these
        // two facts are assigned, which keeps the rmsPath set while the loop ran.
        input.facts.measurement = measurement;
        input.facts.pulses = pulses;
    }
    return true;
}

// The help text spells the limit out as "64 MiB", which is 67108864 bytes. When the constant
// changes, the build stops here until the text is changed with it.
static_assert(kLargestResultFile == std::size_t{64} << 20, "the help states the largest file");

namespace {

// One option of the help: the option in its column, then its text in words, lines of at
// most 80 characters, the following ones starting under the text's first.
std::string HelpEntry(const std::string& option, const std::string& text) {
    // The text starts in column 21, the indentation used in the hand-written entries of
    // PrintReportHelp, so the two line up. "  -measurement NAME" is 19 characters long and gets 2
    // blanks; an option that reaches the column still gets one.
    const std::size_t column = 21;
    std::string entry = "  " + option;
    entry.append(column > entry.size() ? column - entry.size() : 1, ' ');
    std::size_t lineStart = 0;
    bool first = true;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // The 1 is the blank before the word: a line of 74 characters takes a word of 5 (74 + 1 +
        // 5 = 80) and sends one of 6 to the next line. The first word is never wrapped, so the
        // option is not left alone on its line.
        if (!first && entry.size() - lineStart + 1 + word.size() > 80) {
            entry += "\n";
            // Taken after the line end was added, so that the newline does not count towards the
            // 80 characters.
            lineStart = entry.size();
            entry.append(column, ' ');
        } else if (!first) {
            entry += ' ';
        }
        entry += word;
        first = false;
    }
    return entry + "\n";
}

}  // namespace

void PrintReportHelp(std::ostream& out) {
    out << "pelorin-report: per-channel summaries and pictures of Pelorin's result files\n"
           "\n"
           "pelorin-report [options] FILE [-rms RMSFILE] [FILE ...]\n"
           "pelorin-report -chip N [-criteria FILE] [RECORD | FILE | FOLDER ...]\n"
           "pelorin-report -production [-criteria FILE] [RECORD | FOLDER ...]\n"
           "pelorin-report -watch PAGE [-ini FILE] [-criteria FILE]\n"
           "pelorin-report -watch PAGE [-ini FILE] [options] FILE [-rms RMSFILE] [FILE ...]\n"
           "\n";
    // Only this entry is put together at run time, because its names come from the measurement
    // table. The entries below are fixed text, broken by hand, and the defaults they quote, such
    // as the 10 of -near, have to be changed here when they change elsewhere.
    out << HelpEntry("-measurement NAME",
                     "what the files hold: " + MeasurementNames() +
                         " (default: from the content: counts " +
                         MeasurementName(DefaultFor(Content::kCounts)) + ", times " +
                         MeasurementName(DefaultFor(Content::kTimes)) + ", time keys " +
                         MeasurementName(DefaultFor(Content::kHistogram)) + ")");
    out << "  -pulses N          pulses per scan point (count scans: the S-curve plateau;\n"
           "                     fitted per channel when not given)\n"
           "  -rms RMSFILE       the RMS file (additional file) of the time file before it\n"
           "  -near NS           histogram: hits within NS of the peak belong to it (10)\n"
           "  -tsv               TAB-separated output with a header line\n"
           "  -plot DIR          gnuplot scripts, data and (with gnuplot) PNG pictures in DIR\n"
           "  -criteria FILE     judge each channel and chip (slot file) against the limits\n"
           "                     of FILE, an INI file: [CountVsDac] half_code_min = 4, ...\n"
           "  -html PAGE         also one self-contained HTML page of the files (tables,\n"
           "                     verdict, pictures embedded; opens in any browser, prints\n"
           "                     on A4); without gnuplot the page says the pictures need it\n"
           "  -watch PAGE        follow the stand, until Ctrl-C: every run of the condition\n"
           "                     file (-ini), from the state file each run keeps beside it;\n"
           "                     PAGE, which reloads itself, shows the running run (point i\n"
           "                     of n, time left, verdict so far) or the last one, and each\n"
           "                     run's final page, which says how it ended, is kept as\n"
           "                     PAGE-RUN (live-5.html). With FILE (the run's result files\n"
           "                     as the run names them), only the run that writes them,\n"
           "                     until it has ended: PAGE is then what -html writes of its\n"
           "                     final files, with how the run ended\n"
           "  -ini FILE          the condition file whose runs -watch follows (Condition.ini)\n"
           "  -chip N            every run of the run records (pelorin-runs.jsonl given, or\n"
           "                     beside the files and folders given, or in the current\n"
           "                     folder) that measured chip N, with the summary of each of\n"
           "                     its files that still holds that run's rows; with\n"
           "                     -criteria each run's verdict and the chip's trend; then\n"
           "                     the test plans it went through with their verdicts on it\n"
           "  -production        every chip the run records name (pelorin-runs.jsonl given,\n"
           "                     or in the folders given, or in the current folder): its\n"
           "                     last test, verdict and key figures, the yield overall and\n"
           "                     per week, each figure's spread over the chips; -tsv gives\n"
           "                     rows of chip, slot, run, date, measurement, figure, value,\n"
           "                     unit, verdict; -html a page, -plot DIR the distributions\n"
           "  -help, ?           this text\n"
           "\n"
           "Result files are read only when they are plain files of at most 64 MiB; a device,\n"
           "a FIFO, a folder or a larger file is refused unread.\n"
           "\n"
           "Exit status: 0 done, 2 an option, the criteria file or an input file is not usable\n"
           "(nothing printed), 3 the tables were printed but a picture could not be made,\n"
           "5 the tables were printed and a chip failed its criteria (5 wins over 3),\n"
           "6 -watch with FILE: the run ended without its final files (killed, or a file it\n"
           "could not write); PAGE shows what its partial files hold. -watch without FILE\n"
           "ends with 0 at Ctrl-C; with FILE, a Ctrl-C before the run has ended gives 130.\n";
}

// Gives one "chips" entry for all runs together, then one entry per file in the order of runs. No
// runs give no facts at all, not an empty "chips" entry.
std::vector<PageFact> FactsOfRuns(const std::vector<std::pair<std::string, RecordedRun>>& runs) {
    std::vector<PageFact> facts;
    std::vector<std::string> chips;
    std::vector<PageFact> files;
    for (const auto& [path, found] : runs) {
        const RunRecord& run = found.run;
        const int32_t chipNumbers[2] = {run.numbers.chip1Number, run.numbers.chip2Number};
        const int32_t slotNumbers[2] = {run.numbers.slot1Number, run.numbers.slot2Number};
        for (int k = 0; k < 2; ++k) {
            // Number and slot together decide what counts as the same. Two files of one run with
            // chips 7 and 8 give "7 (slot 1), 8 (slot 2)" once, while a chip that sat in both
            // slots is listed for each.
            const std::string chip =
                std::to_string(chipNumbers[k]) + " (slot " + std::to_string(slotNumbers[k]) + ")";
            if (std::find(chips.begin(), chips.end(), chip) == chips.end()) {
                chips.push_back(chip);
            }
        }
        // "2026-12-20T16:17:22.807Z" shown to the minute.
        const std::string& start = run.startTime;
        // The length is tested first because substr throws when it starts beyond the end. Ten
        // characters of date, the T at position 10 skipped, and five of time from position 11 make
        // the 16; a shorter text is shown as it stands.
        const std::string date =
            start.size() >= 16 ? start.substr(0, 10) + " " + start.substr(11, 5) + " UTC" : start;
        std::string settings = "run " + std::to_string(run.numbers.runNumber) + ", " + date + ", " +
                               run.measurementName;
        // The row says which settings mattered for this kind of measurement. For a name the table
        // does not have it is null, and the text then leaves out the codes and the window and
        // gives the single threshold.
        const stand_crate::MeasurementRow* row =
            stand_crate::FindMeasurement(run.measurementName.c_str());
        if (row != nullptr && row->stepped == stand_crate::Stepped::kCode) {
            settings += ", codes " + std::to_string(run.codeMin) + " to " +
                        std::to_string(run.codeMax) + " step " + std::to_string(run.codeStep);
        }
        settings += ", " + std::to_string(run.pulses) + " pulses per point";
        // A threshold scan steps the threshold over its range; the others hold it at one code.
        if (row != nullptr && row->stepped == stand_crate::Stepped::kThreshold) {
            settings += ", thresholds " + std::to_string(run.thresholdMin) + " to " +
                        std::to_string(run.thresholdMax) + " step " +
                        std::to_string(run.thresholdStep);
        } else {
            settings += ", threshold " + std::to_string(run.thresholdCode);
        }
        if (row != nullptr && row->window != stand_crate::WindowUse::kUnused) {
            settings += ", window " + std::to_string(run.windowMinNs) + " to " +
                        std::to_string(run.windowMaxNs) + " ns";
            // The asked window is compared only when the record has both of its keys; otherwise
            // there is nothing to compare with. Asked 0 to 100 and run with 0 to 96, the text
            // reads "window 0 to 96 ns (asked 0 to 100 ns)"; equal windows are given once.
            const bool asked = run.keys.Has(record_key::kWindowMinNsAsked) &&
                               run.keys.Has(record_key::kWindowMaxNsAsked);
            if (asked && (run.windowMinNsAsked != run.windowMinNs ||
                          run.windowMaxNsAsked != run.windowMaxNs)) {
                settings += " (asked " + std::to_string(run.windowMinNsAsked) + " to " +
                            std::to_string(run.windowMaxNsAsked) + " ns)";
            }
        }
        settings += ", condition " + std::to_string(run.numbers.conditionNumber) + " (" +
                    found.record + ")";
        if (!found.sizeOnly.empty()) {
            settings += "; " + found.sizeOnly;
        }
        files.push_back({path, settings});
    }
    if (!chips.empty()) {
        std::string list;
        for (const std::string& chip : chips) {
            list += (list.empty() ? "" : ", ") + chip;
        }
        facts.push_back({"chips", list});
    }
    facts.insert(facts.end(), files.begin(), files.end());
    return facts;
}

// Looks each input up again and sorts it into one of two lists. Files that no longer match their
// run follow after all the others, whatever their place on the command line, and an input with
// neither a run nor a note adds nothing.
std::vector<PageFact> RecordedFacts(const std::vector<ReportInput>& inputs) {
    std::vector<std::pair<std::string, RecordedRun>> runs;
    std::vector<PageFact> changed;
    for (const ReportInput& input : inputs) {
        RecordedRun found;
        std::string note;
        if (FindRecordedRun(input.path, found, note)) {
            runs.emplace_back(input.path, found);
        } else if (!note.empty()) {
            // The page says it too: a file changed since its run wrote it.
            changed.push_back({input.path, "not as its run wrote it: " + note});
        }
    }
    std::vector<PageFact> facts = FactsOfRuns(runs);
    facts.insert(facts.end(), changed.begin(), changed.end());
    return facts;
}

// The result has exactly one entry per input at the same index, which is how callers match origins
// to files. An input without a recorded run keeps a default entry instead of being left out, and a
// build without PELORIN_WITH_RECORD returns default entries only.
std::vector<FileOrigin> RecordedOrigins(const std::vector<ReportInput>& inputs) {
    std::vector<FileOrigin> origins(inputs.size());
#if defined(PELORIN_WITH_RECORD)
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        RecordedRun found;
        std::string note;
        if (!FindRecordedRun(inputs[i].path, found, note)) {
            continue;
        }
        const RunRecord& run = found.run;
        FileOrigin& o = origins[i];
        o.known = true;
        o.run = run.numbers.runNumber;
        const std::string& start = run.startTime;
        o.date =
            start.size() >= 16 ? start.substr(0, 10) + " " + start.substr(11, 5) + " UTC" : start;
        o.status = run.status;
        o.stopped = run.stopped;
        o.pointsDone = run.pointsDone;
        o.points = run.points;
        // The position tells which of the run's two slots the file belongs to. With another
        // position the run's facts are kept, but chip and slot stay as they were, since neither
        // can be named.
        if (found.position == 1) {
            o.chip = run.numbers.chip1Number;
            o.slot = run.numbers.slot1Number;
        } else if (found.position == 2) {
            o.chip = run.numbers.chip2Number;
            o.slot = run.numbers.slot2Number;
        }
    }
#endif
    return origins;
}

// After true, files has one entry per input in the same order, which RunReport relies on when it
// pairs them with the origins. After false it may hold only some of them and must not be reported
// on. The criteria are read first, so an unusable criteria file ends the work before any result
// file is opened.
bool AnalyseInputs(const ReportOptions& options, std::vector<AnalysedFile>& files,
                   std::ostream& err) {
    files.clear();
    Criteria criteria;
    if (options.criteria) {
        std::string reason;
        if (!ReadCriteria(*options.criteria, criteria, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return false;
        }
    }
    bool usable = true;
    for (const ReportInput& input : options.inputs) {
        AnalysedFile analysed;
        std::string reason;
        if (AnalyseFile(input.path, input.facts, options.settings, analysed, reason)) {
            // Goes over the file of mean times and, when there is one, its RMS file. A torn last
            // row is only a warning: the whole rows before it are still used.
            for (const ResultFile* read :
                 {&analysed.file, analysed.rms ? &*analysed.rms : nullptr}) {
                if (read != nullptr && read->tornTail > 0) {
                    err << "pelorin-report: warning: " << read->path << ": its last "
                        << read->tornTail
                        << " bytes are a row cut short (no line end, as a killed run leaves "
                           "it); the "
                        << read->rows.size() << " whole rows before them are read\n";
                }
            }
            files.push_back(std::move(analysed));
        } else {
            err << "pelorin-report: " << reason << "\n";
            // The loop goes on after a bad file, so that one call names every unusable input and
            // not just the first.
            usable = false;
        }
    }
    err << std::flush;
    // Judged only once all inputs have proved usable, because otherwise the result is thrown away
    // anyway.
    if (usable && options.criteria) {
        for (AnalysedFile& a : files) {
            Judge(a, criteria);
        }
    }
    return usable;
}

// Only a verdict that was reached and is negative counts. A file without a verdict, as when no
// criteria were given, or with one that is not judged, does not make the report fail.
bool AnyChipFailed(const std::vector<AnalysedFile>& files) {
    for (const AnalysedFile& a : files) {
        if (a.verdict && a.verdict->judged && !a.verdict->pass) {
            return true;
        }
    }
    return false;
}

// Has to be called before the guard is asked about any output. The RMS files and the criteria file
// are entered as well as the main inputs, each with words that say what it is to the report.
void KeepReportInputs(const ReportOptions& options, guard::WriteGuard& guard) {
    for (const ReportInput& input : options.inputs) {
        guard.Kept().AddInput(input.path, options.chip || options.production
                                              ? "a record the report reads"
                                              : "a result file the report reads");
        if (!input.facts.rmsPath.empty()) {
            guard.Kept().AddInput(input.facts.rmsPath, "an RMS file the report reads");
        }
    }
    if (options.criteria) {
        guard.Kept().AddInput(*options.criteria, "the criteria file the report reads");
    }
}

namespace {

// -production: every chip of the records, the yield, the distributions; with -tsv the rows
// for a production database, with -html its page, with -plot its pictures.
int ProductionReport(const ReportOptions& options, guard::WriteGuard& guard, std::ostream& out,
                     std::ostream& err) {
    // Stays empty without -criteria, so the calls below can tell "not to be judged" from criteria
    // that were read.
    std::optional<Criteria> criteria;
    std::string reason;
    if (options.criteria) {
        criteria.emplace();
        if (!ReadCriteria(*options.criteria, *criteria, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportBadInput;
        }
    }
    std::vector<std::string> arguments;
    for (const ReportInput& input : options.inputs) {
        arguments.push_back(input.path);
    }
    Production production;
    // Everything is gathered before the first line goes to out, so unusable records end with
    // kReportBadInput and nothing printed there.
    if (!GatherProduction(ProductionRecords(arguments), criteria, options.settings, production,
                          reason)) {
        err << "pelorin-report: " << reason << std::endl;
        return kReportBadInput;
    }
    for (const std::string& note : production.notes) {
        err << "pelorin-report: -production: " << note << "\n";
    }
    if (production.filesAnalysed > 0) {
        err << "pelorin-report: -production: " << production.filesAnalysed
            << (production.filesAnalysed == 1 ? " result file" : " result files")
            << (criteria ? " read, analysed and judged against " + criteria->path
                         : std::string(" read and analysed"))
            << " (the slower way: from the files, not from plan records)\n";
    }
    err << std::flush;
    if (options.tsv) {
        const Table table = ProductionTable(production);
        PrintTable(out, table);
    } else {
        PrintProduction(out, production);
    }
    out << std::flush;
    bool failed = false;
    // One failed chip is enough; chips in any other state leave the result alone.
    for (const ChipTest& chip : production.chips) {
        failed = failed || chip.state == CellState::kFail;
    }
    int status = failed ? kReportChipFailed : kReportDone;
    const std::optional<std::string> gnuplot = FindGnuplot();
    if (options.htmlPage) {
        if (!WritePage(*options.htmlPage, ProductionPage(production, gnuplot), guard,
                       "the page (-html)", reason)) {
            err << "pelorin-report: " << reason << std::endl;
            // A page that could not be written changes the status only when no chip failed. With a
            // failed chip the status stays kReportChipFailed, and the trouble with the page is
            // told on err alone.
            status = failed ? status : kReportPlotFailed;
        }
    }
    if (options.plotFolder) {
        std::error_code error;
        std::filesystem::create_directories(*options.plotFolder, error);
        std::vector<std::string> reasons;
        if (error) {
            // Put among the reasons like a failed drawing, so that both end in the same messages
            // and the same status below.
            reasons.push_back("cannot make the plot folder " + *options.plotFolder + ": " +
                              error.message());
        } else {
            DrawDistributions(production, *options.plotFolder, ".png", gnuplot, guard, reasons);
            // A missing gnuplot is told here but adds no reason, so this message by itself does
            // not change the status.
            if (!gnuplot) {
                err << "pelorin-report: gnuplot is not on the PATH, so no picture was drawn; the "
                       "scripts are in "
                    << *options.plotFolder << "\n";
            }
        }
        for (const std::string& each : reasons) {
            err << "pelorin-report: " << each << "\n";
        }
        err << std::flush;
        if (!reasons.empty() && !failed) {
            status = kReportPlotFailed;
        }
    }
    return status;
}

// -chip N: the chip's history, with -criteria each run's verdict, and its trend; with -tsv
// only the trend's rows, with -html its page, with -plot the trend's pictures.
int ChipReport(const ReportOptions& options, const std::vector<std::string>& records,
               guard::WriteGuard& guard, std::ostream& out, std::ostream& err) {
    std::optional<Criteria> criteria;
    std::string reason;
    if (options.criteria) {
        criteria.emplace();
        if (!ReadCriteria(*options.criteria, *criteria, reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportBadInput;
        }
    }
    ChipTrend trend;
    // The history is written to a buffer because the call that prints it also fills trend. With
    // -tsv the text is dropped and only the trend's rows are printed, and when the call fails no
    // half-written history reaches out.
    std::ostringstream history;
    if (!PrintChipHistory(*options.chip, records, options.settings, criteria, history, trend,
                          reason)) {
        err << "pelorin-report: " << reason << std::endl;
        return kReportBadInput;
    }
    for (const std::string& skipped : trend.skipped) {
        err << "pelorin-report: warning: -chip: " << skipped << "\n";
    }
    err << std::flush;
    if (options.tsv) {
        PrintTable(out, TrendTable(trend));
    } else {
        out << history.str();
    }
    out << std::flush;
    // The chip fails when the newest run of one of its measurements failed.
    bool failed = false;
    // For each measurement the last matching point in trend.points decides, which counts on the
    // points standing in the order of the runs. A measurement that failed in run 4 and passed in
    // run 9 does not fail the chip; one without points leaves last null and is passed over.
    for (const Measurement m : Measurements()) {
        const TrendPoint* last = nullptr;
        for (const TrendPoint& p : trend.points) {
            last = p.measurement == m ? &p : last;
        }
        failed = failed || (last != nullptr && last->state == CellState::kFail);
    }
    int status = kReportDone;
    const std::optional<std::string> gnuplot = FindGnuplot();
    if (options.htmlPage && !WritePage(*options.htmlPage, ChipPage(trend, gnuplot), guard,
                                       "the page (-html)", reason)) {
        err << "pelorin-report: " << reason << std::endl;
        // No return here: the pictures are still tried when the page could not be written.
        status = kReportPlotFailed;
    }
    if (options.plotFolder) {
        std::error_code error;
        std::filesystem::create_directories(*options.plotFolder, error);
        std::vector<std::string> reasons;
        if (error) {
            reasons.push_back("cannot make the plot folder " + *options.plotFolder + ": " +
                              error.message());
        } else {
            DrawTrend(trend, *options.plotFolder, ".png", gnuplot, guard, reasons);
        }
        for (const std::string& each : reasons) {
            err << "pelorin-report: " << each << "\n";
        }
        err << std::flush;
        // Keeps the status of the page when the pictures give no trouble, instead of setting it
        // back to kReportDone.
        status = reasons.empty() ? status : kReportPlotFailed;
    }
    return failed ? kReportChipFailed : status;
}

}  // namespace

int RunReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
    if (options.help) {
        PrintReportHelp(out);
        return kReportDone;
    }
    // The page is refused before anything is read or printed when it would replace a file
    // the stand keeps or one of the report's inputs.
    guard::WriteGuard guard;
    // Comes before the check of the page, which can only recognise the inputs once they are
    // entered in the guard.
    KeepReportInputs(options, guard);
    if (options.htmlPage) {
        std::string reason;
        if (!PageMayBeWritten(*options.htmlPage, guard, "the page (-html)", reason)) {
            err << "pelorin-report: " << reason << std::endl;
            return kReportBadInput;
        }
    }
    // The order of this test and the next decides nothing for parsed options, as
    // ParseReportOptions refuses -chip together with -production.
    if (options.production) {
        return ProductionReport(options, guard, out, err);
    }
    if (options.chip) {
        std::vector<std::string> arguments;
        for (const ReportInput& input : options.inputs) {
            arguments.push_back(input.path);
        }
        return ChipReport(options, RecordsFor(arguments), guard, out, err);
    }
    std::vector<AnalysedFile> files;
    // All or nothing: one unusable file ends the report with no table printed, even when the
    // others could be read.
    if (!AnalyseInputs(options, files, err)) {
        return kReportBadInput;
    }
    const bool failed = AnyChipFailed(files);
    const std::vector<FileOrigin> origins = RecordedOrigins(options.inputs);
    if (options.tsv) {
        PrintTsv(out, files);
    } else {
        PrintAligned(out, files);
    }
    // Judged: the report ends with one line per chip (with -tsv, rows of their own).
    if (options.criteria) {
        // Takes files and origins as parallel lists, which holds here because every input was
        // analysed and RecordedOrigins gives one entry per input.
        const Decision decision = Decide(files, origins);
        if (options.tsv) {
            PrintTable(out, DecisionTable(decision));
        } else {
            out << "\n";
            for (const ChipRow& chip : decision.chips) {
                out << chip.line << "\n";
            }
        }
    }
    out << std::flush;
    const int judged = failed ? kReportChipFailed : kReportDone;
    if (options.htmlPage) {
        std::string reason;
        if (!WritePage(*options.htmlPage,
                       PageOf(files, RecordedFacts(options.inputs), FindGnuplot(), origins), guard,
                       "the page (-html)", reason)) {
            err << "pelorin-report: " << reason << std::endl;
            // Ends the report before the plot folder is made; the tables are already out. A failed
            // chip still decides the status.
            return failed ? judged : kReportPlotFailed;
        }
    }
    if (!options.plotFolder) {
        return judged;
    }

    const std::string& folder = *options.plotFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        err << "pelorin-report: cannot make the plot folder " << folder << ": " << error.message()
            << std::endl;
        return failed ? judged : kReportPlotFailed;
    }
    std::string unnamed;
    // There may be fewer names than files, and unnamed then says why. The loop below runs over
    // names and uses the same index into files, so it counts on the names belonging to the first
    // files in order.
    const std::vector<PlotFiles> names = PlotNames(files, folder, guard, unnamed);
    int status = kReportDone;
    if (names.size() < files.size()) {
        err << "pelorin-report: " << unnamed << "\n";
        status = kReportPlotFailed;
    }
    // Points into names, which is const and outlives this list, so the pointers stay valid. Only
    // files whose script and data were written are offered to gnuplot or listed for drawing by
    // hand.
    std::vector<const PlotFiles*> written;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string reason;
        if (WritePlotFiles(files[i], names[i], reason)) {
            written.push_back(&names[i]);
        } else {
            err << "pelorin-report: " << reason << "\n";
            status = kReportPlotFailed;
        }
    }
    const std::optional<std::string> gnuplot = FindGnuplot();
    // Without gnuplot the scripts and data are still in the folder, and the commands printed here
    // draw them later. That alone leaves the status as it was, so a report with no other trouble
    // ends with kReportDone.
    if (!gnuplot) {
        if (!written.empty()) {
            err << "pelorin-report: gnuplot is not on the PATH, so no picture was drawn; with "
                   "gnuplot "
                   "installed, draw them with:\n";
            for (const PlotFiles* each : written) {
                err << "  gnuplot " << each->script << "\n";
            }
        }
        err << std::flush;
        return failed ? judged : status;
    }
    for (const PlotFiles* each : written) {
        // The order of the two tests matters: gnuplot starts only after PlotFilesFree has answered
        // kWrite. Either one leaves its explanation in reason, so one message serves both, and a
        // picture that fails does not keep the next from being drawn.
        std::string reason;
        // What gnuplot is told to draw is asked about once more before it starts.
        if (PlotFilesFree(*each, guard, reason) != guard::Verdict::kWrite ||
            !RunGnuplot(*gnuplot, each->script, reason)) {
            err << "pelorin-report: " << reason << "\n";
            status = kReportPlotFailed;
        }
    }
    err << std::flush;
    // With a failed chip, judged is kReportChipFailed and hides a picture failure, as the help
    // promises with "5 wins over 3".
    return failed ? judged : status;
}

}  // namespace report
