#include "run_control/RunOptions.h"

#include <cstring>
#include <limits>
#include <sstream>

#include "crate/MeasurementTable.h"
#include "ini/DecimalNumber.h"
#include "run_control/CloseNames.h"

namespace {

constexpr int32_t kSixteenBitMax = std::numeric_limits<int16_t>::max();
// The window end goes to the crate doubled, as TDC counts of 0.5 ns.
constexpr int32_t kTimeMax = kSixteenBitMax / 2;

const char* const kOrdinals[3] = {"first", "second", "third"};

// Every option the program takes, for the guess at a mistyped one.
const std::vector<std::string> kOptionNames = {
    "-help", "-ini",  "-dir",      "-measurement", "-codes", "-thresholds", "-pulses",
    "-tdc",  "-le32", "-le32_trh", "-threshold",   "-time",  "-slot1",      "-slot2",
    "-add1", "-add2", "-files",    "-files_add",   "-plan"};

// The stations of the crate.
constexpr int32_t kFirstStation = 1;
constexpr int32_t kLastStation = 23;

// The help argument as the program spells it, and as other programs do, which asks for the
// help all the same.
bool OwnHelpSpelling(const char* argument) {
    return std::strcmp(argument, "-help") == 0 || std::strcmp(argument, "?") == 0;
}
bool OtherHelpSpelling(const char* argument) {
    for (const char* spelling : {"--help", "-h", "-?", "/?", "help"}) {
        if (std::strcmp(argument, spelling) == 0) {
            return true;
        }
    }
    return false;
}

// " (did you mean -pulses?)" when names hold one close to word, else nothing.
std::string Guess(const std::string& word, const std::vector<std::string>& names) {
    const std::vector<std::string> close = CloseNames(word, names);
    return close.empty() ? std::string() : " (did you mean " + EitherOf(close) + "?)";
}

std::vector<std::string> MeasurementNameList() {
    std::vector<std::string> names;
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        names.emplace_back(row.name);
    }
    return names;
}

// Walks the arguments by the reading rules and keeps the messages of refused values.
class ArgumentReader {
  public:
    ArgumentReader(int argc, const char* const argv[], RunOptions& options)
        : count(argc), arguments(argv), options(options) {}

    ReadOutcome Read() {
        for (position = 1; position < count; ++position) {
            const char* argument = arguments[position];
            if (OwnHelpSpelling(argument) || OtherHelpSpelling(argument)) {
                helpSpelling = argument;
                return ReadOutcome::Help;
            }
            ReadOne(argument);
        }
        NameTheMeasurementMeasured();
        WarnWhenTheScanIsEmpty();
        WarnWhenAStationIsOutside();
        WarnWhenTheWindowIsUpsideDown();
        WarnWhenATemplateReplacesNames("-files", options.filesTemplate, "-slot1", options.slot1Name,
                                       "-slot2", options.slot2Name);
        WarnWhenATemplateReplacesNames("-files_add", options.filesAddTemplate, "-add1",
                                       options.add1Name, "-add2", options.add2Name);
        return refusals.tellp() > 0 ? ReadOutcome::Refused : ReadOutcome::Run;
    }

    std::string Refusals() const { return refusals.str(); }
    // The warnings' words, one each.
    const std::vector<std::string>& Notices() const { return notices; }
    // The help argument met, as typed; null when none was.
    const char* HelpSpelling() const { return helpSpelling; }

  private:
    void ReadOne(const char* argument) {
        option = argument;
        if (std::strcmp(argument, "-ini") == 0) {
            if (TakeText(argument, options.iniFileName, kNameLimit, "name")) {
                options.iniFileGiven = true;
            }
        } else if (std::strcmp(argument, "-dir") == 0) {
            if (TakeText(argument, options.directory, kDirectoryLimit, "directory")) {
                options.directoryGiven = true;
            }
        } else if (argument[0] != '-') {
            Warn(std::string("\"") + argument + "\": no option takes this argument; it is ignored" +
                 Guess(argument, kOptionNames));
        } else if (std::strcmp(argument, "-measurement") == 0) {
            TakeMeasurement();
        } else if (std::strcmp(argument, "-codes") == 0) {
            RunParameters& p = options.parameters;
            TakeRange(argument, p.codeMin, p.codeMax, p.codeStep);
        } else if (std::strcmp(argument, "-thresholds") == 0) {
            RunParameters& p = options.parameters;
            TakeRange(argument, p.thresholdMin, p.thresholdMax, p.thresholdStep);
        } else if (std::strcmp(argument, "-pulses") == 0) {
            TakePulses(argument);
        } else if (std::strcmp(argument, "-tdc") == 0) {
            TakeSixteenBit(argument, options.parameters.tdcStation, nullptr);
        } else if (std::strcmp(argument, "-le32") == 0) {
            TakeSixteenBit(argument, options.parameters.generatorStation, nullptr);
        } else if (std::strcmp(argument, "-le32_trh") == 0) {
            TakeSixteenBit(argument, options.parameters.thresholdStation, nullptr);
        } else if (std::strcmp(argument, "-threshold") == 0) {
            TakeSixteenBit(argument, options.parameters.thresholdCode, nullptr);
        } else if (std::strcmp(argument, "-time") == 0) {
            if (TakeTime(argument, options.parameters.timeMin, kOrdinals[0])) {
                TakeTime(argument, options.parameters.timeMax, kOrdinals[1]);
            }
        } else if (std::strcmp(argument, "-slot1") == 0) {
            TakeText(argument, options.slot1Name, kNameLimit, "name");
        } else if (std::strcmp(argument, "-slot2") == 0) {
            TakeText(argument, options.slot2Name, kNameLimit, "name");
        } else if (std::strcmp(argument, "-add1") == 0) {
            TakeText(argument, options.add1Name, kNameLimit, "name");
        } else if (std::strcmp(argument, "-add2") == 0) {
            TakeText(argument, options.add2Name, kNameLimit, "name");
        } else if (std::strcmp(argument, "-files") == 0) {
            if (const char* value = TakeValue()) {
                options.filesTemplate = value;
            }
        } else if (std::strcmp(argument, "-files_add") == 0) {
            if (const char* value = TakeValue()) {
                options.filesAddTemplate = value;
            }
        } else if (std::strcmp(argument, "-plan") == 0) {
            TakePlanStep(argument);
        } else {
            Warn(std::string(argument) + ": there is no such option; it is ignored" +
                 Guess(argument, kOptionNames));
        }
    }

    // One warning line.
    void Warn(const std::string& text) { notices.push_back(text); }

    // The value at the next position, or null when there is none: at the last position
    // nothing is left; an argument beginning with '-' in the value position is used up,
    // and the operator is told, since it is often an option or a negative number meant
    // as such.
    const char* TakeValue() {
        if (position + 1 >= count) {
            return nullptr;
        }
        ++position;
        const char* value = arguments[position];
        if (value[0] == '-') {
            Warn(std::string(option) + ": \"" + value +
                 "\" stands where a value goes and is used up unread (a value never begins "
                 "with \"-\")");
            return nullptr;
        }
        return value;
    }

    bool TakeText(const char* option, std::string& field, std::size_t limit, const char* what) {
        const char* value = TakeValue();
        if (value == nullptr) {
            return false;
        }
        const std::size_t length = std::strlen(value);
        if (length > limit) {
            refusals << "pelorin: " << option << ": the " << what << " has " << length
                     << " characters; at most " << limit << " fit\n";
            return true;
        }
        field = value;
        return true;
    }

    // An unknown name leaves the measurement as it was, and says which names there are.
    void TakeMeasurement() {
        const char* value = TakeValue();
        if (value == nullptr) {
            return;
        }
        if (const stand_crate::MeasurementRow* row = stand_crate::FindMeasurement(value)) {
            options.measurement = row->number;
            return;
        }
        // Which measurement the run measures instead is known once every argument is read.
        unknownMeasurements.push_back(notices.size());
        notices.push_back(std::string("-measurement: there is no measurement \"") + value + "\"" +
                          Guess(value, MeasurementNameList()));
    }

    void NameTheMeasurementMeasured() {
        const stand_crate::MeasurementRow* row =
            stand_crate::MeasurementNumber(options.measurement);
        for (const std::size_t at : unknownMeasurements) {
            notices[at] += std::string("; the run measures ") +
                           (row ? row->name : "no measurement") + " (the measurements are " +
                           stand_crate::MeasurementNames() + ")";
        }
    }

    // A scan whose first point lies beyond its last measures nothing; its files get no row.
    void WarnWhenTheScanIsEmpty() {
        const stand_crate::MeasurementRow* row =
            stand_crate::MeasurementNumber(options.measurement);
        const RunParameters& p = options.parameters;
        if (row == nullptr) {
            return;
        }
        if (row->stepped == stand_crate::Stepped::kCode && p.codeMin > p.codeMax) {
            WarnEmpty("-codes", p.codeMin, p.codeMax, row->name);
        } else if (row->stepped == stand_crate::Stepped::kThreshold &&
                   p.thresholdMin > p.thresholdMax) {
            WarnEmpty("-thresholds", p.thresholdMin, p.thresholdMax, row->name);
        }
    }

    // A window whose minimum lies above its maximum holds no time at all.
    void WarnWhenTheWindowIsUpsideDown() {
        const stand_crate::MeasurementRow* row =
            stand_crate::MeasurementNumber(options.measurement);
        const RunParameters& p = options.parameters;
        if (row == nullptr || p.timeMin <= p.timeMax ||
            row->window == stand_crate::WindowUse::kUnused) {
            return;
        }
        const std::string what = row->window == stand_crate::WindowUse::kInside
                                     ? std::string("no hit can lie inside it: ") + row->name +
                                           " counts and times nothing, its rows hold zeros"
                                     : std::string("every hit counts as outside it: ") + row->name +
                                           " counts every hit the chips give";
        Warn("-time: the window runs from " + std::to_string(p.timeMin) + " to " +
             std::to_string(p.timeMax) + " ns, its minimum above its maximum; " + what);
    }

    // A template names both files of its pair, whatever the order of the options: a name
    // given for one of them as well is not used.
    void WarnWhenATemplateReplacesNames(const char* templateOption, const char* pattern,
                                        const char* slot1Option, const std::string& slot1,
                                        const char* slot2Option, const std::string& slot2) {
        if (pattern == nullptr) {
            return;
        }
        WarnWhenNotUsed(slot1Option, slot1, templateOption, pattern);
        WarnWhenNotUsed(slot2Option, slot2, templateOption, pattern);
    }

    void WarnWhenNotUsed(const char* nameOption, const std::string& name,
                         const char* templateOption, const char* pattern) {
        if (!name.empty()) {
            Warn(std::string(nameOption) + ": the name \"" + name + "\" is not used: " +
                 templateOption + " \"" + pattern + "\" names both files and wins");
        }
    }

    void WarnEmpty(const char* option, int32_t first, int32_t last, const char* measurement) {
        Warn(std::string(option) + ": the scan runs from " + std::to_string(first) + " to " +
             std::to_string(last) + ", below its start: " + measurement +
             " measures no point and no result file will be written");
    }

    // The plan and step of a run that pelorin-plan starts: "ID/STEP", each part letters,
    // digits, "_" and "-", as the plan program makes them.
    void TakePlanStep(const char* option) {
        const char* value = TakeValue();
        if (value == nullptr) {
            return;
        }
        const std::string text = value;
        const std::size_t slash = text.find('/');
        const auto good = [](const std::string& part) {
            if (part.empty() || part.size() > 40) {
                return false;
            }
            for (const char c : part) {
                if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') &&
                    c != '_' && c != '-') {
                    return false;
                }
            }
            return true;
        };
        if (slash == std::string::npos || !good(text.substr(0, slash)) ||
            !good(text.substr(slash + 1))) {
            refusals << "pelorin: " << option << ": \"" << text
                     << "\" is no step of a test plan (PLAN/STEP, as pelorin-plan starts its "
                        "steps)\n";
            return;
        }
        options.planId = text.substr(0, slash);
        options.planStep = text.substr(slash + 1);
    }

    // Up to three values, first, last and step of a scan, each taken only when the one
    // before it was.
    void TakeRange(const char* option, int32_t& first, int32_t& last, int32_t& step) {
        int32_t* fields[3] = {&first, &last, &step};
        for (int i = 0; i < 3; ++i) {
            if (!TakeSixteenBit(option, *fields[i], kOrdinals[i])) {
                break;
            }
        }
    }

    // Takes an integer value of at most limit into field; false when no value was taken.
    bool TakeInteger(const char* option, int32_t& field, int32_t limit, const char* ordinal,
                     const char* why) {
        const char* value = TakeValue();
        if (value == nullptr) {
            return false;
        }
        bool tooLarge = false;
        const int32_t number = ReadDecimal(value, tooLarge);
        const std::string which = std::string(ordinal ? ordinal : "") + (ordinal ? " " : "");
        if (tooLarge || number > limit) {
            refusals << "pelorin: " << option << ": the " << which << "value \"" << value
                     << "\" is above " << limit << why << "\n";
            return true;
        }
        WarnWhenReadOtherwise(option, which, value, number);
        field = number;
        return true;
    }

    // A value is read from its leading digits: what follows them, or a value with no digit
    // at all, is not what the operator meant, and the number it gave is said.
    void WarnWhenReadOtherwise(const char* option, const std::string& which, const char* value,
                               int32_t number) {
        const decimal_number::Reading reading =
            decimal_number::Read(value, decimal_number::Minus::kNotRead);
        const char* rest = value + reading.end;
        if (reading.HasDigits() && decimal_number::OnlySpaceFrom(value, reading.end)) {
            return;
        }
        const std::string read = std::to_string(number);
        if (!reading.HasDigits()) {
            Warn(std::string(option) + ": the " + which + "value \"" + value +
                 "\" does not begin with a number and is read as 0");
        } else {
            Warn(std::string(option) + ": the " + which + "value \"" + value + "\" is read as " +
                 read + " (what follows the digits, \"" + rest + "\", is not read)");
        }
    }

    bool TakeSixteenBit(const char* option, int32_t& field, const char* ordinal) {
        return TakeInteger(option, field, kSixteenBitMax, ordinal,
                           ", the largest value a crate setting holds (signed 16 bits)");
    }

    // A station outside the crate holds no module. The defaults are stations of the crate,
    // so a station outside it was given.
    void WarnWhenAStationIsOutside() {
        const RunParameters& p = options.parameters;
        const struct {
            const char* option;
            int32_t station;
            const char* module;
        } stations[] = {{"-tdc", p.tdcStation, "the TDC"},
                        {"-le32", p.generatorStation, "the generator"},
                        {"-le32_trh", p.thresholdStation, "the threshold module"}};
        for (const auto& each : stations) {
            if (each.station < kFirstStation || each.station > kLastStation) {
                Warn(std::string(each.option) + ": station " + std::to_string(each.station) +
                     " is outside the crate's stations " + std::to_string(kFirstStation) + " to " +
                     std::to_string(kLastStation) + ": no module can stand there, so " +
                     each.module + " cannot answer");
            }
        }
    }

    bool TakeTime(const char* option, int32_t& field, const char* ordinal) {
        return TakeInteger(option, field, kTimeMax, ordinal,
                           " ns: the crate keeps the window in TDC counts of 0.5 ns, at most "
                           "32767 (signed 16 bits)");
    }

    // At most two hits per channel and pulse are kept, so a point's count of a channel, at
    // most twice the pulses, always fits in 32 bits.
    void TakePulses(const char* option) {
        TakeInteger(option, options.parameters.pulses, kPulsesLimit, nullptr,
                    ", the largest pulse count per point (two hits per channel and pulse must "
                    "fit a 32-bit count)");
    }

    int count;
    const char* const* arguments;
    RunOptions& options;
    int position = 1;
    const char* option = "";             // the option whose values are being taken
    const char* helpSpelling = nullptr;  // the help argument met
    std::ostringstream refusals;
    std::vector<std::string> notices;              // each a whole line
    std::vector<std::size_t> unknownMeasurements;  // notices to be finished at the end
};

}  // namespace

int32_t ReadDecimal(const char* text, bool& tooLarge) {
    const decimal_number::Reading reading =
        decimal_number::Read(text, decimal_number::Minus::kNotRead);
    tooLarge = reading.saturated;
    return reading.value;
}

ReadOutcome ReadArguments(int argc, const char* const argv[], RunOptions& options,
                          std::ostream& err) {
    options.commandLine.assign(argv, argv + argc);
    ArgumentReader reader(argc, argv, options);
    const ReadOutcome outcome = reader.Read();
    switch (outcome) {
        case ReadOutcome::Help:
            if (!OwnHelpSpelling(reader.HelpSpelling())) {
                err << "pelorin: " << reader.HelpSpelling()
                    << " is read as a help argument: the program's own spelling is -help or ?\n";
            }
            break;
        case ReadOutcome::Refused:
            for (const std::string& notice : reader.Notices()) {
                err << "pelorin: warning: " << notice << "\n";
            }
            err << reader.Refusals();
            break;
        case ReadOutcome::Run:
            options.warnings = reader.Notices();
            break;
    }
    err << std::flush;
    return outcome;
}
