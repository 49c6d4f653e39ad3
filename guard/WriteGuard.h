// The one guard that every writer of every program of the build asks before it writes a
// file: nothing the stand keeps (KeptFiles) is written over in another role, by any name,
// and nothing that is no plain file is written at all. A refusal names both roles: what the
// writer meant to write and what the file is to the stand.
//
// What each writer may write over:
// - a condition file: only itself (and its own lock and save files), and no existing file
//   that holds neither a section header nor a key line but other lines (result rows, JSON);
// - a result file: nothing kept but a result file that a run of its own condition file
//   wrote (whether that run's number allows it is the earlier-results check's to say), and
//   no condition file of the stand's (a file holding the run's section);
// - the run record: only itself; the record of plans: only itself;
// - a page: nothing kept, and an existing file only when it is a page the report wrote (it
//   begins with kPageMarker);
// - a plot file or a picture gnuplot draws: nothing kept, and no condition file; the report
//   then takes the next free name.
// A record that is there but cannot be read refuses every write but a page's, since what
// earlier runs wrote is then not known.
#pragma once

#include <cstdint>
#include <string>

#include "guard/KeptFiles.h"

namespace guard {

// The first bytes of every page the report writes: what tells a page it may replace.
inline constexpr const char* kPageMarker = "<!DOCTYPE html>\n<!-- page of pelorin-report -->\n";

// What a writer is about to write.
enum class Writer {
    kConditionFile,  // a run's condition file, with its lock file and its temporary save file
    kResultFile,     // a run's result file
    kRunRecord,      // the run record a run appends its line to
    kPlanRecord,     // the record of plans a test plan appends its lines to
    kPage,           // a page of the report (-html, -watch)
    kPlotFile,       // a plot file of the report, or a picture that gnuplot is told to draw
};

struct Write {
    Writer writer = Writer::kPage;
    std::string path;
    std::string role;           // as a message names it: "the slot 1 file (-slot1)"
    std::string conditionFile;  // kResultFile: the condition file of the run that writes
};

enum class Verdict {
    kWrite,    // nothing the stand keeps is in the way
    kKept,     // the file is one the stand keeps, or no plain file: another name may do
    kUnknown,  // a record there cannot be read: no name in that folder is known to be free
};

class WriteGuard {
  public:
    // The files the guard keeps: a program adds its condition file and its inputs here.
    KeptFiles& Kept() { return kept; }

    // Whether write may go ahead; when not, message (without the program's name) says why,
    // naming both roles.
    Verdict Check(const Write& write, std::string& message);
    // Check, as a yes or no.
    bool Allows(const Write& write, std::string& message) {
        return Check(write, message) == Verdict::kWrite;
    }

  private:
    KeptFiles kept;
};

// What the lines of an existing file say it is, as a condition file would be judged.
struct ConditionLines {
    bool read = false;          // the file is a plain file of at most a condition file's size
    bool headerOrKey = false;   // a section header or a key line
    bool other = false;         // a line that is neither (result rows, JSON lines)
    bool measurements = false;  // the run's own section, [Current_Measurements_Parameters]
};
ConditionLines JudgeConditionLines(const std::string& path);

}  // namespace guard
