// pelorin-plan started as an operator starts it, in a folder of its own, on the simulated
// stand, with small plans whose scans end fast.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"

namespace plan_test {

namespace fs = std::filesystem;

inline fs::path PlanProgram() {
    return (fs::path(PELORIN_TEST_EXE_DIR) / PELORIN_PLAN_FILE).make_preferred();
}

// A plan file of the steps given (each "[step NAME]" with its lines), with the plan's
// section and criteria that the simulated stand's chips pass.
inline std::string PlanText(const std::string& steps, const std::string& criteria =
                                                          "[CountVsDac]\n"
                                                          "half_code_min = 3\n"
                                                          "half_code_max = 12\n"
                                                          "width_code_max = 2\n"
                                                          "dead_channels_max = 0\n"
                                                          "stuck_channels_max = 0\n"
                                                          "hot_channels_max = 0\n"
                                                          "nofit_channels_max = 0\n"
                                                          "[TimeVsDac]\n"
                                                          "walk_ns_max = 30\n"
                                                          "median_rms_ns_max = 5\n"
                                                          "no_hit_channels_max = 0\n") {
    return "[plan]\n"
           "name = short test\n"
           "files = run_slot_chip.txt\n"
           "files_add = run_slot_chip_rms.txt\n"
           "page = plan_run_chip.html\n\n" +
           steps + "\n" + criteria;
}

// A count scan and a time scan over the S-curves, small enough to end at once.
inline std::string CountStep(const std::string& name = "count", const std::string& more = "") {
    return "[step " + name + "]\nmeasurement = CountVsDac\ncodes = 0 15 1\npulses = 50\n" + more;
}
inline std::string TimeStep(const std::string& name = "time", const std::string& more = "") {
    return "[step " + name + "]\nmeasurement = TimeVsDac\ncodes = 0 15 1\npulses = 30\n" + more;
}

// The lines of a JSON Lines file.
inline std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace plan_test
