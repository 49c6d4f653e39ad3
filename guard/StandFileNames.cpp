#include "guard/StandFileNames.h"

#include "platform/PathSeparator.h"
#include "platform/SmallFile.h"

namespace guard {

namespace {

// Where "<name>" ends in a partial file's name "<name>.<run>.partial" or
// "<name>.<run>-<n>.partial"; npos when name is none.
std::size_t ResultNameEnd(const std::string& name) {
    const std::string suffix = ".partial";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::string::npos;
    }
    // Back over "<n>-" or nothing, then "<run>", to the dot after the result file's name.
    const std::size_t at = name.size() - suffix.size();
    const auto digitsBefore = [&name](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
            --start;
        }
        return start;
    };
    std::size_t start = digitsBefore(at);
    if (start == at) {
        return std::string::npos;
    }
    if (start > 0 && name[start - 1] == '-') {
        const std::size_t runEnd = start - 1;
        const std::size_t runStart = digitsBefore(runEnd);
        if (runStart < runEnd) {
            start = runStart;
        }
    }
    if (start < 2 || name[start - 1] != '.') {
        return std::string::npos;
    }
    return start - 1;
}

}  // namespace

std::string RunStatePathFor(const std::string& conditionFile) {
    return platform::FollowLinks(conditionFile) + ".state.json";
}

bool IsPartialName(const std::string& name, const std::string& resultName) {
    const std::size_t end = ResultNameEnd(name);
    if (end == std::string::npos) {
        return false;
    }
    return resultName.empty() ||
           (end == resultName.size() && name.compare(0, end, resultName) == 0);
}

std::string ResultNameOfPartial(const std::string& name) {
    const std::size_t end = ResultNameEnd(name);
    return end == std::string::npos ? std::string() : name.substr(0, end);
}

}  // namespace guard
