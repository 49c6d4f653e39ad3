// A test plan: the standard sequence of runs that takes a chip pair through the stand, kept
// in an INI file read with the program's own INI reader. The plan's section ([plan]) names
// the plan, the file templates of its result files and its page, and its criteria (a file
// named by it, or sections of limits in the plan file itself); then one section per step,
// [step NAME], in the order they run, holds the step's measurement and settings under the
// names of the program's options.
//
//   [plan]
//   name = standard test of a chip pair
//   files = run_slot_chip.txt
//   files_add = run_slot_chip_rms.txt
//   page = chips_run_chip.html
//   criteria = criteria-example.ini
//
//   [step count]
//   measurement = CountVsDac
//   codes = 0 15 1
//   pulses = 200
#pragma once

#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "report/analysis/Criteria.h"
#include "run_control/RunOptions.h"

namespace plan {

// One step: a run of the stand program with these options.
struct PlanStep {
    std::string name;  // from [step NAME]
    int line = 0;      // the line of its section in the plan file
    const stand_crate::MeasurementRow* measurement = nullptr;
    // The step's own options as the program takes them ("-measurement", "CountVsDac",
    // "-codes", "0", "15", "1", ...), in the order of the plan file's keys.
    std::vector<std::string> options;
    // What the program makes of them: the settings the run will take.
    RunOptions settings;
};

struct Plan {
    std::string path;  // the plan file as given
    std::string name;
    std::string filesTemplate;     // result files of the slots ("-files")
    std::string filesAddTemplate;  // additional files ("-files_add"); may be empty
    std::string pageTemplate;      // the chip pair's page
    report::Criteria criteria;
    std::vector<PlanStep> steps;
};

// The keys a step takes, each the name of a program option without its "-".
const std::vector<std::string>& StepKeys();

// Reads the plan file at path. False, with reason naming the plan file's line and what to
// write there, when it cannot be read or is not a plan: a section that is neither [plan],
// a [step NAME] nor a measurement's criteria, a key that its section does not take or that
// stands twice, two sections of one name, a step without a measurement or with one that does
// not exist, a value that the program would not take as written, a file template that does
// not give each run names of its own (it must hold "run"; a result file template "slot"
// too), no criteria or criteria both named and written, no step.
bool ReadPlan(const std::string& path, Plan& plan, std::string& reason);

// The name of a plan's page for its numbers: the page template with "run" replaced by
// firstRun (the plan's first run), "cond" by the condition and "chip" by both chips'
// numbers, "101-102", each at its first occurrence.
std::string PageName(const std::string& pageTemplate, int32_t firstRun, int32_t condition,
                     int32_t chip1, int32_t chip2);

}  // namespace plan
