#include "plan/PlanRuns.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace plan {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

int64_t Integer(const Json& line, const char* key, int64_t otherwise) {
    const auto it = line.find(key);
    return it != line.end() && it->is_number_integer() ? it->get<int64_t>() : otherwise;
}

std::string String(const Json& line, const char* key) {
    const auto it = line.find(key);
    return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<StepRun> RunsOfPlan(const std::string& recordPath, const std::string& planId) {
    std::vector<StepRun> runs;
    std::ifstream in(recordPath, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        const Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object() || String(line, "plan") != planId ||
            planId.empty()) {
            continue;
        }
        StepRun run;
        run.planId = planId;
        run.step = String(line, "plan_step");
        run.run = static_cast<int32_t>(Integer(line, "run", 0));
        run.status = static_cast<int>(Integer(line, "status", -1));
        run.condition = static_cast<int32_t>(Integer(line, "condition", 0));
        run.slots[0] = static_cast<int32_t>(Integer(line, "slot_1", 1));
        run.slots[1] = static_cast<int32_t>(Integer(line, "slot_2", 2));
        run.chips[0] = static_cast<int32_t>(Integer(line, "chip_1", 0));
        run.chips[1] = static_cast<int32_t>(Integer(line, "chip_2", 0));
        run.measurement = String(line, "measurement");
        run.pulses = static_cast<int32_t>(Integer(line, "pulses", 0));
        run.end = String(line, "end");
        const std::string folder = String(line, "working_directory");
        const auto files = line.find("files");
        if (files != line.end() && files->is_array()) {
            for (const Json& file : *files) {
                if (!file.is_object()) {
                    continue;
                }
                RunFileLine f;
                f.path = String(file, "path");
                fs::path path(f.path);
                if (path.is_relative() && !folder.empty()) {
                    std::error_code error;
                    const fs::path current = fs::current_path(error);
                    path = fs::path(folder) / path;
                    const fs::path near = path.lexically_proximate(current);
                    f.path =
                        (!error && !near.empty() && *near.begin() != ".." ? near : path).string();
                }
                const auto written = file.find("written");
                f.written = written != file.end() && written->is_boolean() && written->get<bool>();
                f.rows = Integer(file, "rows", 0);
                f.bytes = Integer(file, "bytes", -1);
                run.files.push_back(f);
            }
        }
        runs.push_back(run);
    }
    return runs;
}

bool FilesAsRecorded(const StepRun& run) {
    for (const RunFileLine& file : run.files) {
        if (!file.written) {
            continue;
        }
        std::error_code error;
        const fs::path path(file.path);
        if (!fs::is_regular_file(path, error)) {
            return false;
        }
        const auto size = fs::file_size(path, error);
        if (error || static_cast<int64_t>(size) != file.bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace plan
