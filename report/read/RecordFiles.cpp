/*
 * Reduces a list of record paths to one entry per file, keeping the first name given for each.
 */
#include "report/read/RecordFiles.h"

#include <system_error>

namespace report {

std::vector<std::string> EachRecordOnce(const std::vector<std::filesystem::path>& candidates) {
    namespace fs = std::filesystem;
    std::vector<std::string> records;
    std::vector<fs::path> seen;
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        bool again = false;
        for (const fs::path& earlier : seen) {
            // Equal names match before the disk is asked, so a repeated name is dropped even when
            // no such file exists.
            again = again || earlier == candidate || fs::equivalent(earlier, candidate, error);
        }
        if (!again) {
            seen.push_back(candidate);
            records.push_back(candidate.string());
        }
    }
    return records;
}

}  // namespace report
