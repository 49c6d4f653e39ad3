/*
 * Builds the state file's path from where the condition file's links end.
 */
#include "guard/StandFileNames.h"

#include "platform/SmallFile.h"

namespace guard {

std::string RunStatePathFor(const std::string& conditionFile) {
    return platform::FollowLinks(conditionFile) + ".state.json";
}

}  // namespace guard
