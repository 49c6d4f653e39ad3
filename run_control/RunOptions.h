// Everything the command line sets for one run, and the reading of the arguments.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "crate/RunParameters.h"

// Longest text a file-name field holds (the condition file's name included).
inline constexpr std::size_t kNameLimit = 79;
// Longest text the result directory holds.
inline constexpr std::size_t kDirectoryLimit = 254;
// Most pulses per point: twice this, the most hits a channel keeps, fits a signed 32-bit count.
inline constexpr int32_t kPulsesLimit = 1073741823;

struct RunOptions {
    RunParameters parameters;
    int32_t measurement = stand_crate::NumberOf(stand_crate::kDefaultMeasurement);
    std::string iniFileName = "Condition.ini";
    bool iniFileGiven = false;  // "-ini" was given: a file it names that is missing is said
    std::string directory;
    bool directoryGiven = false;  // "-dir" was given: it wins over the condition file's key
    std::string slot1Name;
    std::string slot2Name;
    std::string add1Name;
    std::string add2Name;
    // Name templates: the argument strings themselves, which live for the whole run.
    const char* filesTemplate = nullptr;
    const char* filesAddTemplate = nullptr;
    // Every argument as given, the program's name first, for the run record.
    std::vector<std::string> commandLine;
    // What the reading rules took otherwise than typed, one warning's words each (without
    // "pelorin: warning: " and the line end); the run says them before the first pulse, or
    // refuses on them on a strict stand.
    std::vector<std::string> warnings;
    // The test plan this run is a step of ("-plan ID/STEP", as pelorin-plan starts its
    // steps): kept in the run record, so that the plan finds its runs. Empty: no plan.
    std::string planId;
    std::string planStep;
};

// What the arguments ask for.
enum class ReadOutcome {
    Run,      // the options are read; the run follows
    Help,     // a help argument was met: print the help text and end
    Refused,  // a value does not fit where it goes; the messages are on the error stream
};

// Reads the arguments argv[1] .. argv[argc - 1] into options. A value that does not fit its
// field is left out and named on err ("pelorin: <option>: ..."); every such value is named,
// and the outcome is then Refused unless a help argument came first. A help argument in
// another spelling ("--help", "-h", "-?", "/?", "help") asks for the help too, and err is told
// the program's own. What the reading rules ignore or read otherwise refuses nothing here and
// goes into options.warnings: an argument no option takes (with the option meant, when one is
// close to it), an argument beginning with "-" that a value position used up, a value read
// otherwise than as written (letters after its digits, no digit at all), an unknown
// measurement name (with the measurement the run measures instead), a scan that measures no
// point, a station outside the crate, a time window whose minimum is above its maximum, and
// names that a template given with them replaces. A refused reading says them on err, as
// warnings, before its refusals.
ReadOutcome ReadArguments(int argc, const char* const argv[], RunOptions& options,
                          std::ostream& err);

// The decimal reading of an integer value: leading white space skipped, an optional '+',
// then the digits up to the first other character; no digits read as 0. tooLarge is set
// when the digits stand for more than 2,147,483,647 (value is then that limit).
int32_t ReadDecimal(const char* text, bool& tooLarge);
