/*
 * Finds the newest partial file beside a final path by matching names in its folder, and cuts text
 * back to its complete lines. File system errors are not thrown: they end the search or pass over
 * an entry.
 */
#include "report/Watch.h"

#include <filesystem>
#include <system_error>

namespace report {
namespace {

namespace fs = std::filesystem;

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether name is "<stem>.<run>.partial" or "<stem>.<run>-<n>.partial".
bool IsPartialOf(const std::string& name, const std::string& stem) {
    const std::string suffix = ".partial";
    // The length test comes first: it leaves at least one character for the middle and keeps the
    // unsigned subtractions below from wrapping.
    if (name.size() <= stem.size() + 1 + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string middle =
        name.substr(stem.size() + 1, name.size() - stem.size() - 1 - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string::npos) {
        return AllDigits(middle);
    }
    // For stem "scan.txt", "scan.txt.12-3.partial" matches; middles "12-" and "1-2-3" do not, as
    // one side is empty or holds a dash.
    return AllDigits(middle.substr(0, dash)) && AllDigits(middle.substr(dash + 1));
}

}  // namespace

std::optional<std::string> FindPartialFile(const std::string& finalPath) {
    const fs::path final(finalPath);
    const fs::path folder = final.has_parent_path() ? final.parent_path() : fs::path(".");
    const std::string stem = final.filename().string();
    std::error_code error;
    std::optional<std::string> newest;
    fs::file_time_type newestTime{};
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsPartialOf(name, stem) || !it->is_regular_file(error)) {
            continue;
        }
        const fs::file_time_type time = it->last_write_time(error);
        // A file can vanish between its listing and this query, so a failed query costs only this
        // entry.
        if (error) {
            error.clear();
            continue;
        }
        // Of equal times, the first one listed stays.
        if (!newest || time > newestTime) {
            newestTime = time;
            newest = (final.has_parent_path() ? (folder / name) : fs::path(name)).string();
        }
    }
    return newest;
}

std::string WholeLines(const std::string& text) {
    const std::size_t end = text.rfind('\n');
    // "a\nb" gives "a\n"; text without a line end gives an empty string.
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace report
