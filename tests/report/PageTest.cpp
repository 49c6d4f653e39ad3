// The report's page as an operator opens it: made by pelorin-report after scans of the
// simulated stand, loaded in a real browser (headless Chromium), its tables, verdict and
// pictures there and loaded, nothing fetched from outside the file; and the page that
// follows a running scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ReportFixtures.h"
#include "e2e/ProgramStand.h"
#include "report/ReportBench.h"
#include "report/analysis/Analysis.h"
#include "report/page/ReportPage.h"
#include "report/render/Plot.h"
#include "support/Browser.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

using report_bench::ReportProgram;

class PageBench : public report_bench::Bench {
  public:
    PageBench() : report_bench::Bench("page") {}
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The pictures of a page: drawn in it as SVG, or embedded as pictures of their own.
int Pictures(const std::string& dom) {
    return Count(dom, "<img ") + Count(dom, "role=\"img\"");
}

// The rows of the section's table of channels.
int ChannelRows(const std::string& page) {
    const std::size_t start = page.find("<h3>Channels</h3>");
    if (start == std::string::npos) {
        return -1;
    }
    return Count(page.substr(start, page.find("</table>", start) - start), "<tr");
}

// Every address the document names (src=, href=, CSS url()) that is not inside the file.
// (Scanned by hand: the pictures' data addresses are far too long for std::regex.)
std::vector<std::string> OutsideAddresses(const std::string& dom) {
    std::vector<std::string> outside;
    for (const std::string opener : {"src=\"", "href=\"", "url("}) {
        for (std::size_t at = dom.find(opener); at != std::string::npos;
             at = dom.find(opener, at + 1)) {
            std::size_t start = at + opener.size();
            while (start < dom.size() && (dom[start] == '\'' || dom[start] == '"')) {
                ++start;
            }
            const std::size_t end = dom.find_first_of("\"')", start);
            const std::string value = dom.substr(start, end - start);
            if (value.rfind("data:", 0) != 0 && value.rfind("#", 0) != 0) {
                outside.push_back(value);
            }
        }
    }
    return outside;
}

// The browser, or a skip (a failure where the tests must have one).
#define PELORIN_BROWSER_OR_SKIP(browserVariable)                                           \
    const std::optional<fs::path> browserVariable = browser::Find();                       \
    if (!browserVariable) {                                                                \
        if (browser::Required()) {                                                         \
            FAIL() << "no headless Chromium on the PATH (Debian chromium-headless-shell)"; \
        }                                                                                  \
        GTEST_SKIP() << "no headless Chromium on the PATH";                                \
    }

void Scans(const PageBench& bench) {
    const Started count = bench.Run("-codes 0 15 1 -pulses 200 -files run_slot.txt");
    ASSERT_EQ(count.status, 0) << count.err;
    const Started time = bench.Run(
        "-measurement TimeVsDac -codes 0 15 1 -pulses 100 -files run_slot.txt "
        "-files_add run_slot_rms.txt");
    ASSERT_EQ(time.status, 0) << time.err;
}

TEST(ReportPage, ACountScanAndATimeScanOpenInTheBrowserWithTablesAndPictures) {
    PELORIN_BROWSER_OR_SKIP(chromium);
    PageBench bench;
    Scans(bench);
    const Started report = bench.Report(
        "-html page.html 1_1.txt 1_2.txt 2_1.txt -rms 2_1_rms.txt 2_2.txt -rms 2_2_rms.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    const fs::path page = bench.Work() / "page.html";
    ASSERT_TRUE(fs::exists(page));

    const browser::Rendered rendered = browser::DumpDom(*chromium, page, bench.Root());
    ASSERT_TRUE(rendered.ran) << ReadBytes(bench.Root() / "log");
    const std::string& dom = rendered.dom;
    // A section per file, each with its table of 16 channels.
    for (const char* file : {"1_1.txt: CountVsDac", "1_2.txt: CountVsDac", "2_1.txt: TimeVsDac",
                             "2_2.txt: TimeVsDac"}) {
        EXPECT_TRUE(Contains(dom, file)) << file;
    }
    EXPECT_EQ(Count(dom, "<section>"), 4);
    for (std::size_t at = dom.find("<section>"); at != std::string::npos;
         at = dom.find("<section>", at + 1)) {
        EXPECT_EQ(ChannelRows(dom.substr(at)), 17);
    }
    // Every picture is in the page, drawn in it as SVG (and a picture of its own is loaded).
    const int pictures = Pictures(dom);
    EXPECT_GE(pictures, 4);
    EXPECT_EQ(Count(dom, "<svg"), Count(dom, "role=\"img\""));
    EXPECT_EQ(Count(dom, "data-loaded=\"yes\""), Count(dom, "<img ")) << dom.substr(0, 2000);
    EXPECT_EQ(Count(dom, "class=\"missing\""), 0);
    // Nothing comes from outside the file.
    EXPECT_EQ(OutsideAddresses(dom), std::vector<std::string>{});
    EXPECT_TRUE(Contains(ReadBytes(page), "Content-Security-Policy"));

    // It draws: a screenshot of the page is made and is not blank.
    const fs::path shot = bench.Root() / "page.png";
    ASSERT_TRUE(browser::Screenshot(*chromium, page, shot, 1000, 1400, bench.Root()));
    EXPECT_GT(fs::file_size(shot), 20000u);
}

TEST(ReportPage, AFlaggedChannelStandsOutOnThePage) {
    PELORIN_BROWSER_OR_SKIP(chromium);
    PageBench bench;
    const Started count = bench.Run("-codes 0 15 1 -pulses 200 -files run_slot.txt");
    ASSERT_EQ(count.status, 0) << count.err;
    // Channel 5 of slot 1 made dead: no hit at any code.
    const std::string doctored =
        report_fixture::WithDeadChannel(ReadBytes(bench.Work() / "1_1.txt"), 5);
    WriteBytes(bench.Work() / "doctored.txt", doctored);
    const std::string criteria = std::string("\"") + PELORIN_CRITERIA_EXAMPLE + "\"";
    const Started report =
        bench.Report("-html page.html -criteria " + criteria + " -pulses 200 doctored.txt 1_2.txt");
    EXPECT_EQ(report.status, 5) << report.err;  // a chip failed its criteria
    const browser::Rendered rendered =
        browser::DumpDom(*chromium, bench.Work() / "page.html", bench.Root());
    ASSERT_TRUE(rendered.ran);
    const std::string& dom = rendered.dom;
    // At the top: the chips did not all pass, and which file failed.
    const std::size_t verdict = dom.find("id=\"verdict\"");
    ASSERT_NE(verdict, std::string::npos) << dom.substr(0, 3000);
    EXPECT_LT(verdict, dom.find("<section>"));
    EXPECT_TRUE(Contains(dom, "class=\"verdict fail\" id=\"verdict\">FAIL: doctored.txt"));
    // In the file's section, before its tables: the limit that failed and the channel.
    const std::string section =
        dom.substr(dom.find("<section>"), dom.find("</section>") - dom.find("<section>"));
    EXPECT_LT(section.find("<li>dead_channels 1 (ch 5) above dead_channels_max 0</li>"),
              section.find("<table>"))
        << section.substr(0, 3000);
    EXPECT_TRUE(Contains(section, "<li>channel 5: fail: dead</li>"));
    // The channel's row and the slot's count of dead channels stand out, nothing else.
    EXPECT_TRUE(Contains(section, "<tr class=\"marked\"><td>5</td>")) << section.substr(0, 3000);
    EXPECT_TRUE(Contains(section, "<tr class=\"marked\"><td class=\"text\">dead channels"));
    EXPECT_EQ(Count(section, "<tr class=\"marked\">"), 2);
    // The other chip passed.
    EXPECT_EQ(Count(dom, "class=\"verdict pass\""), 1);
}

// The text of pages first to last of a PDF (poppler's pdftotext), or nothing without it.
std::optional<std::string> PdfText(const fs::path& pdf, int first, int last,
                                   const fs::path& scratch) {
    const fs::path text = scratch / "sheet.txt";
    const std::string command = "pdftotext -f " + std::to_string(first) + " -l " +
                                std::to_string(last) + " " + e2e::Quoted(pdf) + " " +
                                e2e::Quoted(text) + " 2> " + e2e::Quoted(scratch / "pdf-log");
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    return ReadBytes(text);
}

// The number of sheets of a PDF (poppler's pdfinfo); 0 when it cannot tell.
int PdfPages(const fs::path& pdf, const fs::path& scratch) {
    const fs::path info = scratch / "info.txt";
    const std::string command = "pdfinfo " + e2e::Quoted(pdf) + " > " + e2e::Quoted(info);
    if (std::system(command.c_str()) != 0) {
        return 0;
    }
    const std::string text = ReadBytes(info);
    const std::size_t at = text.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 6);
}

// The standard test of a chip pair: the seven measurements of both slots, 14 slot files (and
// the RMS files of the two time scans), chips 101 and 102.
std::string StandardScans(const PageBench& bench) {
    WriteBytes(bench.Work() / "Condition.ini",
               "[Current_Measurements_Parameters]\r\nChip_1_Number=101\r\n"
               "Chip_2_Number=102\r\n");
    const char* const scans[] = {
        "-codes 0 15 1 -pulses 200",
        "-measurement TimeVsDac -codes 0 15 1 -pulses 100 -files_add run_slot_rms.txt",
        "-measurement TimeVsDelay -codes 0 15 1 -pulses 100 -files_add run_slot_rms.txt",
        "-measurement CountVsTime -codes 12 12 1 -pulses 200",
        "-measurement OutOfWindowVsDac -codes 0 15 1 -pulses 1000 -time 0 250",
        "-measurement OutOfWindowVsThresholdUp -thresholds 0 60 5 -pulses 1000 -time 0 250",
        "-measurement OutOfWindowVsThresholdDown -thresholds 0 60 5 -pulses 1000 -time 0 250"};
    std::string files;
    int run = 0;
    for (const char* scan : scans) {
        ++run;
        const Started started = bench.Run(std::string(scan) + " -files run_slot.txt");
        EXPECT_EQ(started.status, 0) << scan << ": " << started.err;
        for (const int slot : {1, 2}) {
            const std::string name = std::to_string(run) + "_" + std::to_string(slot);
            files += " " + name + ".txt";
            if (fs::exists(bench.Work() / (name + "_rms.txt"))) {
                files += " -rms " + name + "_rms.txt";
            }
        }
    }
    return files;
}

// Chip 102 (slot 2) of the standard test with channel 5 of its count scan dead. On its page in
// the browser the grid says, before any detail, that chip 102 fails its count scan and names
// the channel; printed on A4 the first sheet holds the grid and every chip's verdict and
// nothing of the details, and the whole page takes a few sheets.
TEST(ReportPage, TheFirstSheetIsTheChipPairsDecision) {
    PELORIN_BROWSER_OR_SKIP(chromium);
    PageBench bench;
    const std::string files = StandardScans(bench);
    // The chip's own dead channel: the file doctored, and the record's size and checksum of it
    // with it.
    report_fixture::AsRecorded(
        bench.Work(), "1_2.txt",
        report_fixture::WithDeadChannel(ReadBytes(bench.Work() / "1_2.txt"), 5));

    const std::string criteria = std::string("\"") + PELORIN_CRITERIA_EXAMPLE + "\"";
    const Started report = bench.Report("-criteria " + criteria + " -html page.html" + files);
    EXPECT_EQ(report.status, 5) << report.err;
    // The terminal report ends with one line per chip.
    EXPECT_TRUE(Contains(report.out,
                         "\nchip 101 (slot 1): PASS (6 of 7 measurements; not judged: "
                         "OutOfWindowVsDac)\nchip 102 (slot 2): FAIL: CountVsDac ch 5 dead\n"))
        << report.out.substr(report.out.size() > 600 ? report.out.size() - 600 : 0);

    const fs::path page = bench.Work() / "page.html";
    const browser::Rendered rendered = browser::DumpDom(*chromium, page, bench.Root());
    ASSERT_TRUE(rendered.ran);
    const std::string& dom = rendered.dom;
    const std::size_t grid = dom.find("id=\"decision\"");
    const std::size_t details = dom.find("<section>");
    ASSERT_NE(grid, std::string::npos) << dom.substr(0, 3000);
    ASSERT_LT(grid, details);
    const std::size_t row = dom.find("<th class=\"text\">chip 102 (slot 2)</th>", grid);
    ASSERT_LT(row, details);
    const std::size_t cell = dom.find("data-measurement=\"CountVsDac\">", row);
    ASSERT_LT(cell, dom.find("</tr>", row));
    EXPECT_EQ(dom.substr(cell, dom.find("</td>", cell) - cell),
              "data-measurement=\"CountVsDac\">FAIL: ch 5 dead");
    EXPECT_EQ(dom.rfind("class=\"cell ", cell), dom.rfind("class=\"cell fail\"", cell));
    // The banner counts every file and names the two that are not judged.
    EXPECT_TRUE(Contains(dom,
                         "id=\"verdict\">FAIL: chip 102 (slot 2) failed (1 of 2 chips "
                         "passed; 14 slot files given, 12 judged; not judged: 5_1.txt, "
                         "5_2.txt)"))
        << dom.substr(0, 3000);
    // The failure in one line: chip, measurement, limit, file, run and date.
    const std::size_t failure = dom.find(
        "<li>chip 102 (slot 2) CountVsDac: dead_channels 1 (ch 5) above dead_channels_max 0 "
        "(1_2.txt, run 1 of ");
    EXPECT_LT(failure, details);

    const fs::path pdf = bench.Root() / "page.pdf";
    ASSERT_TRUE(browser::PrintToPdf(*chromium, page, pdf, bench.Root()))
        << ReadBytes(bench.Root() / "log");
    const std::optional<std::string> first = PdfText(pdf, 1, 1, bench.Root());
    if (!first) {
        if (browser::Required()) {
            FAIL() << "no pdftotext on the PATH (Debian poppler-utils)";
        }
        GTEST_SKIP() << "no pdftotext on the PATH";
    }
    // (A cell's words may wrap onto lines of their own.)
    for (const char* expected :
         {"FAIL: chip 102 (slot 2) failed", "chip 101 (slot 1)", "chip 102 (slot 2)", "PASS",
          "FAIL: ch 5", "CountVsDac", "TimeVsDac", "TimeVsDelay", "CountVsTime", "OutOfWindowVsDac",
          "OutOfWindowVsThresholdUp", "OutOfWindowVsThresholdDown",
          "dead_channels 1 (ch 5) above dead_channels_max 0", "5_1.txt (OutOfWindowVsDac"}) {
        EXPECT_TRUE(Contains(*first, expected)) << expected << " not on sheet 1:\n" << *first;
    }
    EXPECT_FALSE(Contains(*first, "Summary of the slot")) << *first;
    const std::optional<std::string> second = PdfText(pdf, 2, 2, bench.Root());
    ASSERT_TRUE(second);
    EXPECT_TRUE(Contains(*second, "1_1.txt: CountVsDac")) << *second;
    // The details of a standard chip pair on a few sheets.
    const int sheets = PdfPages(pdf, bench.Root());
    EXPECT_GE(sheets, 3);
    EXPECT_LE(sheets, 8);
}

// The page holds the pictures of its files, no more and no fewer: the count scans' spread
// of the slot's channels beside their S-curves, the noise scan's map beside its counts.
TEST(ReportPage, EachSectionHoldsExactlyThePicturesOfItsFile) {
    const std::optional<std::string> gnuplot = report::FindGnuplot();
    if (!gnuplot) {
        GTEST_SKIP() << "no gnuplot on the PATH";
    }
    PageBench bench;
    Scans(bench);
    const Started noise = bench.Run(
        "-measurement OutOfWindowVsThresholdUp -thresholds 0 40 20 -threshold 0 -pulses 50 "
        "-files run_slot.txt");
    ASSERT_EQ(noise.status, 0) << noise.err;
    const struct {
        const char* file;
        const char* rms;
        report::Measurement measurement;
        std::vector<std::string> pictures;
    } files[] = {
        {"1_1.txt", "", report::Measurement::kCountVsDac, {"1_1.svg", "1_1-spread.svg"}},
        {"1_2.txt", "", report::Measurement::kCountVsDac, {"1_2.svg", "1_2-spread.svg"}},
        {"2_1.txt", "2_1_rms.txt", report::Measurement::kTimeVsDac, {"2_1.svg"}},
        {"3_2.txt", "", report::Measurement::kOutOfWindowVsThresholdUp, {"3_2.svg", "3_2-map.svg"}},
    };
    std::vector<report::AnalysedFile> analysed;
    for (const auto& f : files) {
        report::FileFacts facts;
        facts.measurement = f.measurement;
        facts.rmsPath = *f.rms != '\0' ? (bench.Work() / f.rms).string() : "";
        analysed.emplace_back();
        std::string reason;
        ASSERT_TRUE(report::AnalyseFile((bench.Work() / f.file).string(), facts, {},
                                        analysed.back(), reason))
            << reason;
    }
    const report::PageContent page = report::PageOf(analysed, {}, gnuplot);
    ASSERT_EQ(page.sections.size(), std::size(files));
    for (std::size_t i = 0; i < std::size(files); ++i) {
        std::vector<std::string> captions;
        for (const report::PagePicture& picture : page.sections[i].pictures) {
            captions.push_back(picture.caption);
            EXPECT_EQ(picture.missing, "") << picture.caption;
            EXPECT_EQ(picture.type, "image/svg+xml") << picture.caption;
            EXPECT_TRUE(Contains(picture.bytes, "<svg")) << picture.caption;
        }
        EXPECT_EQ(captions, files[i].pictures) << files[i].file;
    }
}

// A table longer than a sheet, the chips of a production, repeats its header on each sheet
// it is printed on.
TEST(ReportPage, ATableSplitOverSheetsRepeatsItsHeader) {
    PELORIN_BROWSER_OR_SKIP(chromium);
    PageBench bench;
    for (int pair = 0; pair < 40; ++pair) {
        WriteBytes(bench.Work() / "Condition.ini",
                   "[Current_Measurements_Parameters]\r\nRun_Number=" + std::to_string(pair) +
                       "\r\nChip_1_Number=" + std::to_string(1001 + 2 * pair) +
                       "\r\nChip_2_Number=" + std::to_string(1002 + 2 * pair) + "\r\n");
        const Started count = bench.Run("-codes 0 15 1 -pulses 50 -files run_slot.txt");
        ASSERT_EQ(count.status, 0) << count.err;
    }
    const Started report = bench.Report("-production -html production.html");
    ASSERT_EQ(report.status, 0) << report.err;
    const fs::path pdf = bench.Root() / "production.pdf";
    ASSERT_TRUE(
        browser::PrintToPdf(*chromium, bench.Work() / "production.html", pdf, bench.Root()));
    const int sheets = PdfPages(pdf, bench.Root());
    ASSERT_GE(sheets, 3) << "the 80 chips' rows fit on fewer sheets than the test needs";
    // The header, written once in the page, stands on every sheet the table reaches: on at
    // least two, and on the last, where the table ends the page.
    int headed = 0;
    bool onLast = false;
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        const std::optional<std::string> text = PdfText(pdf, sheet, sheet, bench.Root());
        if (!text) {
            if (browser::Required()) {
                FAIL() << "no pdftotext on the PATH (Debian poppler-utils)";
            }
            GTEST_SKIP() << "no pdftotext on the PATH";
        }
        const bool header = Contains(*text, "key figures");
        headed += header ? 1 : 0;
        onLast = sheet == sheets && header;
    }
    EXPECT_GE(headed, 2);
    EXPECT_TRUE(onLast);
}

// The page of a chip pair's count scans over 4,096 codes stays light: its pictures stand in
// it as SVG and hold no more markers than the picture's width shows (each channel's markers
// thinned where they would overlap), so the page is well under 2 MB.
TEST(ReportPage, AChipPairOf4096CodesMakesALightPage) {
    if (!report::FindGnuplot()) {
        GTEST_SKIP() << "no gnuplot on the PATH: the page has no pictures to weigh";
    }
    PageBench bench;
    const Started count = bench.Run("-codes 0 4095 1 -pulses 100 -files run_slot.txt");
    ASSERT_EQ(count.status, 0) << count.err;
    const Started report = bench.Report("-html page.html 1_1.txt 1_2.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string page = ReadBytes(bench.Work() / "page.html");
    EXPECT_LT(page.size(), 2u << 20);
    EXPECT_EQ(Count(page, ";base64,"), 0);
    EXPECT_EQ(Count(page, "<svg"), 4);  // both slots' S-curves and spreads
    // 131,072 points of 32 channels: a marker each would be far more than this.
    const int markers = Count(page, "<use ");
    EXPECT_LT(markers, 32 * 300) << markers;
    EXPECT_GT(markers, 32 * 20) << markers;
}

TEST(ReportPage, WithoutGnuplotThePageHoldsTheTablesAndSaysThePicturesNeedIt) {
    PageBench bench;
    const Started count = bench.Run("-codes 0 15 1 -pulses 100 -files run_slot.txt");
    ASSERT_EQ(count.status, 0) << count.err;
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
#if defined(_WIN32)
    _putenv("PATH=");
#else
    setenv("PATH", "", 1);
#endif
    const Started report = bench.Report("-html page.html 1_1.txt");
#if defined(_WIN32)
    _putenv(("PATH=" + saved).c_str());
#else
    setenv("PATH", saved.c_str(), 1);
#endif
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string page = ReadBytes(bench.Work() / "page.html");
    EXPECT_TRUE(Contains(page, "The pictures need gnuplot"));
    EXPECT_EQ(Count(page, "<img "), 0);
    EXPECT_EQ(ChannelRows(page), 17);  // the header and the 16 channels
}

// The watcher started before a scan of a few seconds: while the scan runs there is a page
// that reloads itself and holds fewer rows than the final one; at the end its page is the
// one -html makes of the final files.
TEST(ReportPage, TheWatcherFollowsARunningScanAndEndsWithTheFinalPage) {
    PageBench bench;
    // 2,048 points of 10 pulses, the generator held to 2,500 pulses a second: eight seconds
    // or more on any machine, so that the watcher's look every two seconds, its analysis and
    // its pictures (slow under the sanitizers on a loaded machine) end while the scan runs.
    const e2e::Stand::Settings paced("pulse_rate=2500");
    const std::string report = e2e::Quoted(ReportProgram());
    const fs::path live = bench.Work() / "live.html";
    std::thread watcher([&] {
#if defined(_WIN32)
        // The folder may be on another drive than the test's: cd /d changes the drive too.
        const std::string change = "cd /d ";
#else
        const std::string change = "cd ";
#endif
        const std::string command = change + e2e::Quoted(bench.Work()) + " && " + report +
                                    " -watch live.html 1_1.txt 1_2.txt > " +
                                    e2e::Quoted(bench.Root() / "watch-out.txt") + " 2> " +
                                    e2e::Quoted(bench.Root() / "watch-err.txt");
        std::system(command.c_str());
    });
    std::thread scan(
        [&] { bench.RunAs("scan", "-codes 0 2047 1 -pulses 10 -files run_slot.txt"); });
    // Pages seen while the scan runs (its partial files are there).
    std::vector<std::string> runningPages;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (std::chrono::steady_clock::now() < deadline) {
        const bool partial = fs::exists(bench.Work() / "1_1.txt.1.partial");
        const std::string page = ReadBytes(live);
        if (partial && Contains(page, "http-equiv=\"refresh\"") && Contains(page, "<section>")) {
            runningPages.push_back(page);
        }
        if (fs::exists(bench.Work() / "1_1.txt") && !partial) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    scan.join();
    watcher.join();
    const std::string err = ReadBytes(bench.Root() / "watch-err.txt");
    EXPECT_TRUE(Contains(err, "watching 1_1.txt, 1_2.txt")) << err;
    EXPECT_TRUE(Contains(err, "is the final page")) << err;
    ASSERT_FALSE(runningPages.empty()) << "no page while the scan ran";
    const std::string finalPage = ReadBytes(live);
    EXPECT_FALSE(Contains(finalPage, "http-equiv=\"refresh\""));
    // The final page names 2,048 codes; the page of the running scan fewer.
    EXPECT_TRUE(Contains(finalPage, "2048 codes 0 to 2047")) << finalPage.substr(0, 3000);
    EXPECT_TRUE(std::any_of(runningPages.begin(), runningPages.end(),
                            [](const std::string& page) { return !Contains(page, "2048 codes"); }));
    // Nothing was written beside the run's files but the page.
    std::vector<std::string> expected = {"1_1.txt", "1_2.txt", "Condition.ini", "live.html"};
#if defined(PELORIN_WITH_RECORD)
    expected.push_back("pelorin-runs.jsonl");
    expected.insert(expected.begin() + 3, "Condition.ini.state.json");
#endif
    EXPECT_EQ(test_files::Names(bench.Work()), expected);
    // A page of the running scan opens in the browser with its tables and pictures.
    if (const std::optional<fs::path> chromium = browser::Find()) {
        const fs::path mid = bench.Root() / "mid.html";
        WriteBytes(mid, runningPages.back());
        const browser::Rendered rendered = browser::DumpDom(*chromium, mid, bench.Root());
        ASSERT_TRUE(rendered.ran);
        EXPECT_EQ(Count(rendered.dom, "<section>"), 2);
        EXPECT_EQ(ChannelRows(rendered.dom), 17);
        EXPECT_GE(Pictures(rendered.dom), 2);
        EXPECT_EQ(Count(rendered.dom, "<svg"), Count(rendered.dom, "role=\"img\""));
        EXPECT_EQ(Count(rendered.dom, "data-loaded=\"yes\""), Count(rendered.dom, "<img "));
        EXPECT_TRUE(Contains(rendered.dom, "Run 1 is running: point "));
    } else if (browser::Required()) {
        ADD_FAILURE() << "no headless Chromium on the PATH";
    }
    // The page -html makes of the final files is the watcher's final page, which also says
    // how the run ended.
    const Started html = bench.Report("-html final.html 1_1.txt 1_2.txt");
    ASSERT_EQ(html.status, 0) << html.err;
    const std::string ended =
        "<p class=\"status\" id=\"status\">Run 1 completed 2048 of 2048 points (status 0).</p>\n";
    std::string withoutEnd = finalPage;
    const std::size_t at = withoutEnd.find(ended);
    ASSERT_NE(at, std::string::npos) << finalPage.substr(0, 3000);
    withoutEnd.erase(at, ended.size());
    EXPECT_TRUE(ReadBytes(bench.Work() / "final.html") == withoutEnd);
}

}  // namespace
