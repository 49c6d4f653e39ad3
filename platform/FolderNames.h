// The names in a folder, read in one listing of it: what a run needs to find the files
// earlier runs left beside its own, with tens of thousands of files in one folder.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of the entries of folder (without "." and ".."), in the order the system lists
// them. False, with reason, when the folder cannot be listed; names then holds what was read.
bool NamesInFolder(const std::string& folder, std::vector<std::string>& names, std::string& reason);

}  // namespace platform
