/*
 * Builds the report page from the analysed files and writes it to disk. For each file, PageOf has
 * PagePictures draw it with gnuplot in a scratch folder and load the picture into memory, then
 * SectionOf joins the pictures to the channel table and the alerts. A picture that cannot be drawn
 * becomes an entry with the reason as text, so the page is still made. WritePage turns the
 * finished content into HTML and swaps it in for the page at the target path.
 */
#include "report/ReportPage.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/NewFile.h"
#include "platform/ReplaceFile.h"
#include "report/Plot.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Returns -1 when no column has that name; callers must test for it before using it as an index.
int ColumnNamed(const Table& table, const std::string& name) {
    for (std::size_t i = 0; i < table.header.size(); ++i) {
        if (table.header[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A file that cannot be opened gives an empty text, as an empty file does; PagePictures reports
// both as an empty picture.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of its own in the system's temporary folder, for one file's pictures.
fs::path ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int n = 0; n < 1000; ++n) {
        const fs::path folder =
            base / ("pelorin-page-" + std::to_string(stamp) + "-" + std::to_string(n));
        // create_directory is true only for a folder it has just made. That matters because
        // PagePictures deletes the folder with all its content afterwards; an existing one leads
        // to the next number instead.
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    return {};
}

const char* const kNeedsGnuplot =
    "The pictures need gnuplot, which is not on the PATH of the computer that made this page.";

}  // namespace

PageSection SectionOf(const AnalysedFile& analysed, std::vector<PagePicture> pictures) {
    PageSection section;
    section.title = Describe(analysed);
    PageTable channels;
    channels.caption = "Channels";
    channels.table = analysed.table;
    // The file's name heads the section; the table's rows leave it out.
    if (!channels.table.header.empty() && channels.table.header[0] == "file") {
        // Header and rows lose their first cell together, so that the columns still line up. This
        // works on the section's copy; the table in analysed is unchanged.
        channels.table.header.erase(channels.table.header.begin());
        for (auto& row : channels.table.rows) {
            if (!row.empty()) {
                row.erase(row.begin());
            }
        }
    }
    // Looked up after the file column is gone, since the positions have moved: in file, ch, flags
    // the flags column goes from 2 to 1.
    channels.markedColumn = ColumnNamed(channels.table, "flags");
    if (channels.markedColumn >= 0) {
        const int channelColumn = ColumnNamed(channels.table, "ch");
        for (const auto& row : channels.table.rows) {
            const std::string& flag = row[static_cast<std::size_t>(channels.markedColumn)];
            // Each row whose flag differs from the unmarked text also gives an alert, such as
            // "channel 3: " followed by the flag.
            if (flag != channels.unmarked) {
                section.alerts.push_back(
                    "channel " +
                    (channelColumn >= 0 ? row[static_cast<std::size_t>(channelColumn)] : "?") +
                    ": " + flag);
            }
        }
    }
    section.tables.push_back(std::move(channels));
    section.pictures = std::move(pictures);
    return section;
}

std::vector<PagePicture> PagePictures(const AnalysedFile& analysed,
                                      const std::optional<std::string>& gnuplot) {
    const std::string name = fs::path(analysed.file.path).filename().string();
    std::vector<PagePicture> pictures;
    if (!gnuplot) {
        pictures.push_back({name, "", "", kNeedsGnuplot});
        return pictures;
    }
    const fs::path folder = ScratchFolder();
    if (folder.empty()) {
        pictures.push_back({name, "", "", "No scratch folder for the pictures could be made."});
        return pictures;
    }
    std::vector<AnalysedFile> one{analysed};
    // PlotNames returns one entry per file, so for a list of one, front is always there.
    PlotFiles files = PlotNames(one, folder.string()).front();
    std::string reason;
    // The order counts: gnuplot starts only once both files are written, and reason comes from the
    // step that failed.
    if (!WritePlotFiles(analysed, files, reason) || !RunGnuplot(*gnuplot, files.script, reason)) {
        pictures.push_back({name, "", "", "The picture could not be drawn: " + reason});
    } else {
        for (const std::string& picture : {files.picture}) {
            if (picture.empty()) {
                continue;
            }
            std::string bytes = ReadWhole(picture);
            const bool svg = fs::path(picture).extension() == ".svg";
            pictures.push_back({fs::path(picture).filename().string(), bytes,
                                svg ? "image/svg+xml" : "image/png",
                                bytes.empty() ? "gnuplot drew an empty picture." : ""});
        }
    }
    std::error_code error;
    // Runs after a failed drawing too. The pictures were read into memory above and no longer need
    // the folder; with the error code, a folder that cannot be removed does not stop the report.
    fs::remove_all(folder, error);
    return pictures;
}

PageContent PageOf(const std::vector<AnalysedFile>& files, const std::vector<PageFact>& facts,
                   const std::optional<std::string>& gnuplot) {
    PageContent page;
    page.title = "Pelorin report";
    page.facts = facts;
    for (const AnalysedFile& analysed : files) {
        page.sections.push_back(SectionOf(analysed, PagePictures(analysed, gnuplot)));
    }
    return page;
}

bool WritePage(const std::string& path, const PageContent& page, std::string& reason) {
    // Written beside the target first, so a failed write leaves an earlier page at path untouched.
    const std::string temporary = path + ".writing";
    const std::string html = HtmlPage(page);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(html.data(), static_cast<std::streamsize>(html.size()));
        // Closed before the test, because the last buffered bytes are written only now and can
        // still fail. The same test catches a file that could not be opened.
        out.close();
        if (!out) {
            reason = "cannot write the page " + temporary;
            // A separate text for the clean-up, so that its message cannot replace the reason
            // already set.
            std::string ignored;
            platform::RemoveFile(temporary, ignored);
            return false;
        }
    }
    if (!platform::ReplaceExistingFile(temporary, path, reason)) {
        reason = "cannot put the page in place as " + path + ": " + reason;
        std::string ignored;
        platform::RemoveFile(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace report
