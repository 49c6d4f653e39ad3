/*
 * Writes a run's settings and numbers to the given stream before the scan, and the names of its
 * result files after it. Neither function checks the stream; RunMeasurement calls OutputReached
 * after each, and text that did not get through ends the run with kRunNotSaved.
 */
#include "run_control/RunSummary.h"

void PrintSummary(const RunOptions& options, bool conditionFileOpened, const Bookkeeping& numbers,
                  std::ostream& out) {
    const RunParameters& p = options.parameters;
    out << "Configurational IniFile \"" << options.iniFileName
        << (conditionFileOpened ? "\" was OPENED\n\n" : "\" was CREATED!!!\n\n");
    // SaveCount has already stored these numbers, so the run number shown is used up even if the
    // scan is killed.
    out << "Cond = " << numbers.conditionNumber << ", Run = " << numbers.runNumber
        << ", Slot 1 = " << numbers.slot1Number << ", Slot 2 = " << numbers.slot2Number
        << ", Chip 1 = " << numbers.chip1Number << ", Chip 2 = " << numbers.chip2Number << "\n\n";
    // These come from the parsed options, since Measure configures the crate only later.
    out << "Min = " << p.codeMin << ", Max = " << p.codeMax << ", Step = " << p.codeStep
        << ", Pulses = " << p.pulses << "\n";
    out << "TDC = " << p.tdcStation << ", LE32 = " << p.generatorStation
        << ", Threshold = " << p.thresholdCode << ", Station = " << p.thresholdStation << "\n\n";
    // A scan can take hours: the summary is on the console, or in the log, before it starts.
    out << std::flush;
}

void PrintFilesSaved(const RunFiles& files, std::ostream& out) {
    out << "Files Saved : " << files.names[0] << " , " << files.names[1] << std::endl;
    out << "              " << files.names[2] << " , " << files.names[3] << std::endl;
}
