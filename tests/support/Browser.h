// A real browser for the tests of the report's pages: headless Chromium, found on the PATH
// (chromium-headless-shell, chromium) or named by PELORIN_BROWSER. It loads a page from its
// file, runs the page's own script, and gives back the document as it stands after the
// load, or a screenshot.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace browser {

namespace fs = std::filesystem;

// The browser to use, or nothing when this machine has none.
inline std::optional<fs::path> Find() {
    if (const char* named = std::getenv("PELORIN_BROWSER"); named != nullptr && *named != '\0') {
        return fs::path(named);
    }
#if defined(_WIN32)
    return std::nullopt;
#else
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t colon = dirs.find(':', start);
            const std::string dir =
                dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
    }
    return std::nullopt;
#endif
}

// Whether the tests must have a browser (CI says so): then a missing one is a failure, not
// a skip.
inline bool Required() {
    const char* required = std::getenv("PELORIN_REQUIRE_BROWSER");
    return required != nullptr && std::string(required) == "1";
}

// A file's address for the browser.
inline std::string FileUrl(const fs::path& file) {
    return "file://" + fs::absolute(file).lexically_normal().generic_string();
}

// The browser's command line: headless, with a profile of its own in profile, no network
// of its own (no updates, no sync, no background requests). As root Chromium does not start
// with its sandbox, so only then is it turned off.
inline std::string Command(const fs::path& program, const fs::path& profile,
                           const std::string& what, const fs::path& page, const fs::path& log) {
    std::string command = "\"" + program.string() + "\" --headless --disable-gpu --no-first-run";
    command += " --disable-background-networking --disable-component-update --disable-sync";
    command += " --disable-quic --user-data-dir=\"" + profile.string() + "\"";
#if !defined(_WIN32)
    if (geteuid() == 0) {
        command += " --no-sandbox";
    }
#endif
    command += " " + what + " \"" + FileUrl(page) + "\" 2> \"" + log.string() + "\"";
    return command;
}

struct Rendered {
    bool ran = false;
    std::string dom;  // the document after the page's load event and its script
};

// Loads page and gives its document as the browser holds it after the load.
inline Rendered DumpDom(const fs::path& program, const fs::path& page, const fs::path& scratch) {
    const fs::path dom = scratch / "dom.html";
    const std::string command =
        "timeout 60 " + Command(program, scratch / "profile", "--dump-dom", page, scratch / "log") +
        " > \"" + dom.string() + "\"";
    const int result = std::system(command.c_str());
    Rendered rendered;
#if !defined(_WIN32)
    rendered.ran = WIFEXITED(result) && WEXITSTATUS(result) == 0;
#else
    rendered.ran = result == 0;
#endif
    rendered.dom = test_files::ReadBytes(dom);
    return rendered;
}

// Draws page into png, width by height pixels; true when the browser made the picture.
inline bool Screenshot(const fs::path& program, const fs::path& page, const fs::path& png,
                       int width, int height, const fs::path& scratch) {
    const std::string what = "--hide-scrollbars --window-size=" + std::to_string(width) + "," +
                             std::to_string(height) + " --screenshot=\"" + png.string() + "\"";
    const std::string command =
        "timeout 60 " + Command(program, scratch / "profile", what, page, scratch / "log");
    const int result = std::system(command.c_str());
    std::error_code error;
    return result == 0 && fs::exists(png, error) && fs::file_size(png, error) > 0;
}

// Prints page to pdf as the browser prints it on paper (A4, as the page asks), without the
// browser's own header and footer; true when the browser made the file.
inline bool PrintToPdf(const fs::path& program, const fs::path& page, const fs::path& pdf,
                       const fs::path& scratch) {
    const std::string what = "--no-pdf-header-footer --print-to-pdf=\"" + pdf.string() + "\"";
    const std::string command =
        "timeout 60 " + Command(program, scratch / "profile", what, page, scratch / "log");
    const int result = std::system(command.c_str());
    std::error_code error;
    return result == 0 && fs::exists(pdf, error) && fs::file_size(pdf, error) > 0;
}

}  // namespace browser
