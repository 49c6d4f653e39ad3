/*
 * Keeps the separator when it cuts off the name; a condition file named without a folder gives the
 * bare record name.
 */
#include "record/RunRecord.h"

#include "platform/PathSeparator.h"

std::string RunRecordPath(const std::string& conditionFile) {
    const std::size_t last = conditionFile.find_last_of(platform::kFolderEnds);
    const std::string directory =
        last == std::string::npos ? std::string() : conditionFile.substr(0, last + 1);
    return directory + kRunRecordName;
}
