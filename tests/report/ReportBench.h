// pelorin-report started as an operator starts it, in a folder of the simulated stand where
// the program has run: the report's program and the folder that runs both.
#pragma once

#include <filesystem>
#include <string>

#include "e2e/ProgramStand.h"

namespace report_bench {

inline std::filesystem::path ReportProgram() {
    return (std::filesystem::path(PELORIN_TEST_EXE_DIR) / PELORIN_REPORT_FILE).make_preferred();
}

// A folder of its own for the program's scans and the report after them.
class Bench : public e2e::Stand {
  public:
    explicit Bench(const std::string& tag = "report") : e2e::Stand(tag) {}

    e2e::Started Report(const std::string& args) const {
        return Run(args, nullptr, ReportProgram());
    }
};

}  // namespace report_bench
