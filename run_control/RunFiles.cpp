/*
 * Builds the names of a run's files from its options and numbers, and tells which of them get
 * rows. An index means the same file in names, in options and in ResultsOfFile, so a change of
 * order has to be made in all three.
 */
#include "run_control/RunFiles.h"

#include "platform/PathSeparator.h"
#include "run_control/FileTemplate.h"

using stand_crate::MeasurementRow;
using stand_crate::Results;

RunFiles NameFiles(const RunOptions& options, const Bookkeeping& numbers,
                   const std::string& conditionDirectory) {
    // The flag decides, not the text: an empty -dir also overrides the condition file's directory.
    RunFiles files;
    // A directory given on the command line wins over the condition file's.
    files.directory = options.directoryGiven ? options.directory : conditionDirectory;
    files.directoryFrom = options.directoryGiven ? "-dir" : "Raw_Del_Directory";
    // Callers join directory and name directly. An empty directory gets no separator, or the path
    // would start at the root instead of the current directory.
    if (!files.directory.empty()) {
        files.directory += platform::kPathSeparator;
    }
    files.names[0] = options.slot1Name;
    files.names[1] = options.slot2Name;
    files.names[2] = options.add1Name;
    files.names[3] = options.add2Name;
    // Typed names are set first, so a template given as well replaces both names of its pair.
    if (options.filesTemplate != nullptr) {
        ExpandTemplate(options.filesTemplate, numbers, files.names[0], files.names[1]);
    }
    if (options.filesAddTemplate != nullptr) {
        ExpandTemplate(options.filesAddTemplate, numbers, files.names[2], files.names[3]);
    }
    const bool slotTemplate = options.filesTemplate != nullptr;
    const bool addTemplate = options.filesAddTemplate != nullptr;
    files.options[0] = slotTemplate ? "-files" : "-slot1";
    files.options[1] = slotTemplate ? "-files" : "-slot2";
    files.options[2] = addTemplate ? "-files_add" : "-add1";
    files.options[3] = addTemplate ? "-files_add" : "-add2";
    return files;
}

Results ResultsOfFile(const MeasurementRow& row, int file) {
    return file < 2 ? row.slotFiles : row.additionalFiles;
}

bool Writes(const MeasurementRow& row, const RunFiles& files, int file) {
    return ResultsOfFile(row, file) != Results::kNone && !files.names[file].empty();
}
