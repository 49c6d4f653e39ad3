// The run records that the report's listings read: each once, however it was named.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace report {

// The candidates' names in their order, each file once: a record named twice (a folder and
// the record in it, a relative and an absolute name, a link) is read once.
std::vector<std::string> EachRecordOnce(const std::vector<std::filesystem::path>& candidates);

}  // namespace report
