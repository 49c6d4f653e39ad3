// pelorin-report started as an operator starts it, after a scan of the program on the
// simulated stand: the table, the exit statuses, the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "e2e/ProgramStand.h"
#include "report/ReportBench.h"
#include "report/render/Plot.h"
#include "run_control/RunRecord.h"
#include "sim/SimControl.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <stdlib.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using test_files::BeginsWith;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

using report_bench::Bench;

std::vector<std::vector<std::string>> TsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

const int kPulses = 400;
const int kThreshold = 23;

// A count scan of both slots on the simulated stand, like the example in docs/report.md.
void CountScan(const Bench& bench) {
    const Started scan =
        bench.Run("-codes 0 15 1 -pulses " + std::to_string(kPulses) + " -threshold " +
                  std::to_string(kThreshold) + " -files run_slot.txt");
    ASSERT_EQ(scan.status, 0) << scan.err;
    ASSERT_TRUE(fs::exists(bench.Work() / "1_1.txt"));
    ASSERT_TRUE(fs::exists(bench.Work() / "1_2.txt"));
}

// The 50 % points and widths the report finds are those of the simulated chips: where each
// channel's amplitude reaches the threshold, and its discriminator noise. With 400 pulses
// per code the statistical error of a 50 % point is a few hundredths of a code and that of
// a width some per cent; the tolerances are several times that.
TEST(ReportProgram, CountScanGivesTheSimulatedChannelsThresholdsAndNoise) {
    Bench bench;
    CountScan(bench);
    // Without the run record's pulse count the plateau is fitted.
    fs::remove(bench.Work() / kRunRecordName);
    for (const bool pulsesGiven : {true, false}) {
        SCOPED_TRACE(pulsesGiven ? "-pulses given" : "plateau fitted");
        const Started report = bench.Report(
            std::string("-tsv ") + (pulsesGiven ? "-pulses " + std::to_string(kPulses) + " " : "") +
            "1_1.txt 1_2.txt");
        ASSERT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.err, "");
        const auto rows = TsvRows(report.out);
        // The header and 32 channels, then the slots' summaries.
        ASSERT_GT(rows.size(), 34u) << report.out;
        EXPECT_EQ(rows[33],
                  (std::vector<std::string>{"file", "figure", "value", "unit", "channel"}));
        EXPECT_EQ(rows[0], (std::vector<std::string>{"file", "ch", "half_code", "width_code",
                                                     "plateau", "chi2_ndf", "flags"}));
        for (int channel = 0; channel < 32; ++channel) {
            const auto& row = rows[static_cast<std::size_t>(channel) + 1];
            ASSERT_EQ(row.size(), 7u);
            EXPECT_EQ(row[0], channel < 16 ? "1_1.txt" : "1_2.txt");
            EXPECT_EQ(row[1], std::to_string(channel % 16));
            double half = 0;
            double noise = 0;
            ASSERT_EQ(pelorin_sim_channel_response(channel, kThreshold, &half, &noise), 1);
            EXPECT_EQ(row[6], "ok") << "channel " << channel;
            EXPECT_NEAR(std::stod(row[2]), half, 0.2) << "channel " << channel;
            EXPECT_NEAR(std::stod(row[3]), noise, 0.25 * noise) << "channel " << channel;
            EXPECT_NEAR(std::stod(row[4]), kPulses, pulsesGiven ? 0 : 0.02 * kPulses);
            EXPECT_LT(std::stod(row[5]), 5) << "channel " << channel;  // a fit that fits
        }
    }
    // The aligned table: a line saying what each file is, a header and 16 rows per slot.
    const Started aligned = bench.Report("1_1.txt 1_2.txt");
    ASSERT_EQ(aligned.status, 0) << aligned.err;
    EXPECT_TRUE(Contains(aligned.out, "1_1.txt: CountVsDac"));
    EXPECT_TRUE(Contains(aligned.out, "1_2.txt: CountVsDac"));
    int channelRows = 0;
    std::istringstream lines(aligned.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])) &&
            Contains(line, " ok")) {
            ++channelRows;
        }
    }
    EXPECT_EQ(channelRows, 32) << aligned.out;
}

// PNG: the signature, then the IHDR chunk with the width and height.
void ExpectPicture(const fs::path& path) {
    const std::string png = ReadBytes(path);
    ASSERT_GT(png.size(), 24u) << path;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
    const auto number = [&png](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(number(16), 900u) << path;
    EXPECT_EQ(number(20), 540u) << path;
    // Sixteen coloured curves, a legend and axes: far more than an empty frame.
    EXPECT_GT(png.size(), 30000u) << path;
}

TEST(ReportProgram, PicturesOfTheScanOrHowToDrawThem) {
    Bench bench;
    CountScan(bench);
    // A folder with a space and a quote in its name: gnuplot must get it as it is.
    const std::string folder = "my 'plots'";
    const Started report = bench.Report("-plot \"" + folder + "\" 1_1.txt 1_2.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    const fs::path plots = bench.Work() / folder;
    for (const char* name : {"1_1", "1_2"}) {
        const std::string script = ReadBytes(plots / (std::string(name) + ".gp"));
        EXPECT_TRUE(Contains(script, "erfcurve(x, ")) << name;  // the fitted curves
        EXPECT_TRUE(Contains(script, "set xlabel 'generator DAC code'")) << name;
        EXPECT_TRUE(Contains(ReadBytes(plots / (std::string(name) + ".dat")), "\t")) << name;
    }
    if (report::FindGnuplot()) {
        EXPECT_EQ(report.err, "");
        ExpectPicture(plots / "1_1.png");
        ExpectPicture(plots / "1_2.png");
    } else {
        EXPECT_TRUE(Contains(report.err, "gnuplot is not on the PATH")) << report.err;
        EXPECT_TRUE(Contains(report.err, "gnuplot " + (fs::path(folder) / "1_1.gp").string()));
        EXPECT_FALSE(fs::exists(plots / "1_1.png"));
    }
#if !defined(_WIN32)
    // Without gnuplot on the PATH: the scripts, and how to draw them.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const Started bare = bench.Report("-plot bare 1_1.txt");
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_TRUE(Contains(bare.err, "pelorin-report: gnuplot is not on the PATH")) << bare.err;
    EXPECT_TRUE(Contains(bare.err, "  gnuplot bare/1_1.gp\n")) << bare.err;
    EXPECT_TRUE(fs::exists(bench.Work() / "bare" / "1_1.gp"));
    EXPECT_FALSE(fs::exists(bench.Work() / "bare" / "1_1.png"));
#endif
}

// A template may name result files anything, .dat and .gp included: the plot files of a
// file never replace it or another input, they take the next free name.
TEST(ReportProgram, PlotFilesNeverReplaceAnInput) {
    Bench bench;
    CountScan(bench);
    const std::string counts = ReadBytes(bench.Work() / "1_1.txt");
    WriteBytes(bench.Work() / "scan.dat", counts);
    WriteBytes(bench.Work() / "other.gp", counts);
    const Started report = bench.Report("-plot . scan.dat other.gp");
    ASSERT_TRUE(report.status == 0) << report.err;
    EXPECT_EQ(ReadBytes(bench.Work() / "scan.dat"), counts);
    EXPECT_EQ(ReadBytes(bench.Work() / "other.gp"), counts);
    EXPECT_TRUE(fs::exists(bench.Work() / "scan-2.gp"));
    EXPECT_TRUE(fs::exists(bench.Work() / "other-2.dat"));
}

TEST(ReportProgram, BadInputEndsWithStatus2AndNothingPrinted) {
    Bench bench;
    CountScan(bench);
    WriteBytes(bench.Work() / "notes.txt", "threshold looks fine\r\n");
    struct Case {
        const char* what;
        std::string args;
        const char* says;
    } cases[] = {
        {"the condition file", "1_1.txt Condition.ini", "pelorin-report: Condition.ini line 1"},
        {"a text file", "notes.txt", "pelorin-report: notes.txt line 1"},
        {"a missing file", "1_1.txt missing.txt", "pelorin-report: cannot read missing.txt"},
        {"no file", "-tsv", "pelorin-report: no result file given"},
        {"an unknown option, with the one meant", "-pulse 100 1_1.txt",
         "pelorin-report: unknown option -pulse (did you mean -pulses?) (-help lists the "
         "options)\n"},
        {"an unknown option far from any", "-verbose 1_1.txt",
         "pelorin-report: unknown option -verbose (-help lists the options)\n"},
        {"a bad pulse count", "-pulses 0 1_1.txt", "pelorin-report: -pulses: \"0\""},
        {"an unknown measurement", "-measurement CountVsDAC 1_1.txt",
         "pelorin-report: -measurement: there is no measurement \"CountVsDAC\" (did you mean "
         "CountVsDac?); the report knows "},
        {"counts taken for times", "-measurement TimeVsDac 1_1.txt",
         "pelorin-report: 1_1.txt holds counts, but a TimeVsDac file holds times"},
        // A value forgotten before the next option: the option is never taken as a name.
        {"a page named like an option", "-watch -html live.html 1_1.txt",
         "pelorin-report: -watch: \"-html\" is taken for an option, not for a page"},
        {"an -html page named like an option", "-html -tsv 1_1.txt",
         "pelorin-report: -html: \"-tsv\" is taken for an option, not for a page"},
        {"a plot folder named like an option", "-plot -criteria c.ini 1_1.txt",
         "pelorin-report: -plot: \"-criteria\" is taken for an option, not for a folder"},
        {"a criteria file named like an option", "-criteria -html p.html 1_1.txt",
         "pelorin-report: -criteria: \"-html\" is taken for an option, not for a criteria file"},
        {"a condition file named like an option", "-watch live.html -ini -criteria c.ini",
         "pelorin-report: -ini: \"-criteria\" is taken for an option, not for a condition file"},
    };
    for (const Case& c : cases) {
        const Started report = bench.Report(c.args);
        EXPECT_EQ(report.status, 2) << c.what;
        EXPECT_EQ(report.out, "") << c.what;
        EXPECT_TRUE(Contains(report.err, c.says)) << c.what;
        // Every message is the report's own.
        EXPECT_EQ(report.err.rfind("pelorin-report: ", 0), 0U) << report.err;
    }
    // Nothing was written under a name that the options gave.
    EXPECT_FALSE(fs::exists(bench.Work() / "-html"));
    EXPECT_FALSE(fs::exists(bench.Work() / "live.html"));
    const Started help = bench.Report("-help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "pelorin-report [options] FILE"));
}

// The example criteria file that ships with the program: the simulated stand's chips pass
// it after a count scan and a time scan; a doctored file fails, naming the figure, status 5.
TEST(ReportProgram, TheSimulatedChipsPassTheExampleCriteriaAndADoctoredFileFails) {
    Bench bench;
    CountScan(bench);
    const std::string criteria = std::string("-criteria \"") + PELORIN_CRITERIA_EXAMPLE + "\" ";
    const Started report = bench.Report(criteria + "1_1.txt 1_2.txt");
    ASSERT_EQ(report.status, 0) << report.err << report.out;
    for (const char* file : {"1_1.txt", "1_2.txt"}) {
        EXPECT_TRUE(Contains(report.out, std::string("summary of ") + file + ":\n  50 % point "))
            << report.out;
        EXPECT_TRUE(Contains(report.out, std::string("verdict of ") + file + " against "))
            << report.out;
    }
    EXPECT_TRUE(Contains(report.out, "criteria-example.ini [CountVsDac]: pass\n")) << report.out;
    EXPECT_FALSE(Contains(report.out, "fail")) << report.out;

    // Channel 3 of slot 1 never fires.
    const std::string doctored =
        report_fixture::WithDeadChannel(ReadBytes(bench.Work() / "1_1.txt"), 3);
    WriteBytes(bench.Work() / "doctored.txt", doctored);
    const Started failed = bench.Report(criteria + "-pulses 400 doctored.txt 1_2.txt");
    EXPECT_EQ(failed.status, 5) << failed.err;
    EXPECT_TRUE(Contains(failed.out,
                         "[CountVsDac]: fail: dead_channels 1 (ch 3) above "
                         "dead_channels_max 0\n"))
        << failed.out;
    EXPECT_TRUE(Contains(failed.out, "fail: dead")) << failed.out;
    const Started tsv = bench.Report("-tsv " + criteria + "-pulses 400 doctored.txt");
    EXPECT_EQ(tsv.status, 5) << tsv.err;
    EXPECT_TRUE(Contains(tsv.out, "doctored.txt\tverdict\tfail\t")) << tsv.out;
    // A page that cannot be written is a picture not made (3), but a failed chip still
    // wins (5): the operator must not take the run for one that only lacks its page.
    const struct {
        const char* files;
        int status;
    } pages[] = {{"1_1.txt", 3}, {"-pulses 400 doctored.txt", 5}};
    for (const auto& page : pages) {
        const Started unwritten =
            bench.Report(criteria + "-html no-such-folder/page.html " + page.files);
        EXPECT_EQ(unwritten.status, page.status) << page.files << ": " << unwritten.err;
        EXPECT_TRUE(Contains(unwritten.err, "cannot write the page no-such-folder"))
            << unwritten.err;
    }
    // The chips' own rows end the output: the doctored file, which no record names, under its
    // name; the chip of slot 2, which the record names, by its number.
    const Started pair = bench.Report("-tsv " + criteria + "-pulses 400 doctored.txt 1_2.txt");
    EXPECT_TRUE(Contains(pair.out,
                         "chip\tslot\tverdict\tjudged\tmeasurements\twhy\n"
                         "-\t-\tfail\t1\t1\tdoctored.txt: CountVsDac ch 3 dead\n"
                         "0\t2\tpass\t1\t1\t(1 of 1 measurement)\n"))
        << pair.out;

    // A time scan of the same chips passes too; its walks are the channels' own.
    const Started times = bench.Run(
        "-measurement TimeVsDac -codes 0 15 1 -pulses 200 -files t_run_slot.txt "
        "-files_add r_run_slot.txt");
    ASSERT_EQ(times.status, 0) << times.err;
    const Started timeReport =
        bench.Report(criteria + "-tsv t_2_1.txt -rms r_2_1.txt t_2_2.txt -rms r_2_2.txt");
    EXPECT_EQ(timeReport.status, 0) << timeReport.err << timeReport.out;
    for (const auto& row : TsvRows(timeReport.out)) {
        if (row.size() == 5 && row[1] == "walk_ns_highest") {
            EXPECT_LT(std::stod(row[2]), 20) << row[0];
        }
    }
}

// Only plain files are read: a device that never ends and a FIFO without a writer are
// refused at once, before anything is read from them, as is a folder.
TEST(ReportProgram, AnythingButAPlainFileIsRefusedAtOnce) {
    Bench bench;
    fs::create_directory(bench.Work() / "plots");
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    };
    std::vector<Case> cases = {{"a folder", "plots", "cannot read plots: it is a directory"}};
#if defined(_WIN32)
    cases.push_back({"the empty device", "NUL", "cannot read NUL: it is a device, not a file"});
#else
    cases.push_back(
        {"an endless device", "/dev/zero", "cannot read /dev/zero: it is a device, not a file"});
    ASSERT_EQ(mkfifo((bench.Work() / "fifo.txt").c_str(), 0600), 0);
    cases.push_back({"a FIFO", "fifo.txt", "cannot read fifo.txt: it is a FIFO, not a file"});
#endif
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Started report = bench.Report("1_1.txt " + c.path);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
        EXPECT_EQ(report.status, 2) << c.what;
        EXPECT_EQ(report.out, "") << c.what;
        EXPECT_TRUE(Contains(report.err, c.says)) << c.what << ": " << report.err;
    }
}

#if defined(PELORIN_WITH_RECORD)
// The line on standard output that says what the report took a file for.
std::string Described(const std::string& out, const std::string& file) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, file.size() + 2, file + ": ") == 0) {
            return line;
        }
    }
    return "";
}

// The run record names each file with the measurement and pulse count of the run that
// wrote it: without "-measurement" and "-pulses" the report takes them from there.
// A noise scan that no record names is counts, so taken for a count scan; its counts fall as
// the threshold rises, so no S-curve is fitted to it (no 50 % point far outside the scan,
// no "ok"), and the report says to give -measurement, which reads it as what it is.
TEST(ReportProgram, ANoiseScanWithoutItsRecordIsNotFittedAsACountScan) {
    Bench bench;
    const Started scan = bench.Run(
        "-measurement OutOfWindowVsThresholdUp -thresholds 0 60 5 -time 0 250 -pulses 200 "
        "-files noise_slot.txt");
    ASSERT_EQ(scan.status, 0) << scan.err;
    fs::remove(bench.Work() / kRunRecordName);
    const Started report = bench.Report("noise_1.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(Contains(Described(report.out, "noise_1.txt"),
                         "noise_1.txt: CountVsDac (taken from the file's content)"))
        << report.out;
    const Started table = bench.Report("-tsv noise_1.txt");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = TsvRows(table.out);
    ASSERT_GT(rows.size(), 16u) << table.out;
    for (std::size_t channel = 1; channel <= 16; ++channel) {
        const auto& row = rows[channel];
        ASSERT_EQ(row.size(), 7u) << table.out;
        EXPECT_EQ(row[2], "-") << "channel " << channel - 1 << ": no 50 % point";
        EXPECT_NE(row[6], "ok") << "channel " << channel - 1;
    }
    EXPECT_TRUE(Contains(report.out,
                         "not fitted: the counts fall as the code rises, where a CountVsDac "
                         "scan's S-curves rise; a threshold or noise scan is read as one with "
                         "-measurement "))
        << report.out;
    const Started told = bench.Report("-measurement OutOfWindowVsThresholdUp noise_1.txt");
    ASSERT_EQ(told.status, 0) << told.err;
    EXPECT_TRUE(Contains(told.out, "noise_1.txt: OutOfWindowVsThresholdUp, 13 codes 0 to 60"))
        << told.out;
    EXPECT_FALSE(Contains(told.out, "not fitted")) << told.out;
}

// The page's line of each file says the run's settings as the record holds them: a threshold
// scan its threshold range and the window, a count scan its codes, threshold and window.
TEST(ReportProgram, ThePageGivesTheSettingsTheRecordHolds) {
    Bench bench;
    CountScan(bench);  // run 1
    const Started scan = bench.Run(
        "-measurement OutOfWindowVsThresholdUp -thresholds 0 60 5 -time 0 250 -pulses 20 "
        "-files thr_run_slot.txt");  // run 2
    ASSERT_EQ(scan.status, 0) << scan.err;
    const Started report = bench.Report("-html page.html thr_2_1.txt 1_1.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string page = ReadBytes(bench.Work() / "page.html");
    EXPECT_TRUE(Contains(page,
                         "OutOfWindowVsThresholdUp, 20 pulses per point, thresholds 0 to 60 "
                         "step 5, window 0 to 250 ns, condition 0"));
    EXPECT_TRUE(Contains(page, "CountVsDac, codes 0 to 15 step 1, " + std::to_string(kPulses) +
                                   " pulses per point, threshold " + std::to_string(kThreshold) +
                                   ", window 0 to 500 ns, condition 0"));
}

TEST(ReportProgram, TheRunRecordGivesEachFileItsMeasurementAndPulses) {
    Bench bench;
    CountScan(bench);  // run 1
    const Started noise = bench.Run(
        "-measurement OutOfWindowVsDac -codes 0 5 1 -pulses 50 -threshold 0 -time 0 100 "
        "-files oow_run_slot.txt");  // run 2
    ASSERT_EQ(noise.status, 0) << noise.err;
    ASSERT_TRUE(fs::exists(bench.Work() / "oow_2_1.txt"));

    const Started report = bench.Report("1_1.txt oow_2_1.txt");
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.err, "");
    const std::string counts = Described(report.out, "1_1.txt");
    EXPECT_TRUE(Contains(counts, "1_1.txt: CountVsDac, 16 codes 0 to 15, 400 pulses per point"));
    EXPECT_TRUE(Contains(counts, "(measurement and pulses from run 1 in ")) << counts;
    // Counts alone would be taken for an S-curve scan; the record says what they are.
    const std::string outOfWindow = Described(report.out, "oow_2_1.txt");
    EXPECT_TRUE(Contains(outOfWindow, "oow_2_1.txt: OutOfWindowVsDac, 6 codes 0 to 5, 50 pulses"))
        << outOfWindow;
    EXPECT_TRUE(Contains(outOfWindow, "from run 2 in ")) << outOfWindow;

    // What the command line gives holds for every file; the record fills in the rest.
    const Started given = bench.Report("-pulses 90 oow_2_1.txt");
    ASSERT_EQ(given.status, 0) << given.err;
    const std::string line = Described(given.out, "oow_2_1.txt");
    EXPECT_TRUE(Contains(line, "OutOfWindowVsDac, 6 codes 0 to 5, 90 pulses per point")) << line;
    EXPECT_TRUE(Contains(line, "(measurement from run 2 in ")) << line;

    // An edit that keeps the file's size is seen by the checksum the record keeps of it: said
    // on standard error and on the page, and the file is read alone, by what its content shows.
    const std::string measured = ReadBytes(bench.Work() / "1_1.txt");
    std::string sameSize = measured;
    sameSize.replace(0, 1, "9");  // the first row's key, code 0, becomes 9: codes 1 to 15 and 9
    WriteBytes(bench.Work() / "1_1.txt", sameSize);
    const Started seen = bench.Report("-html page.html 1_1.txt");
    ASSERT_EQ(seen.status, 0) << seen.err;
    EXPECT_TRUE(BeginsWith(seen.err,
                           "pelorin-report: warning: pelorin-runs.jsonl: run 1 wrote "
                           "1_1.txt with the checksum "))
        << seen.err;
    EXPECT_TRUE(Contains(seen.err, "; its " + std::to_string(measured.size()) + " bytes now have "))
        << seen.err;
    EXPECT_TRUE(Contains(seen.err, ": the file has changed since the run wrote it")) << seen.err;
    EXPECT_TRUE(Contains(Described(seen.out, "1_1.txt"), "(taken from the file's content)"))
        << seen.out;
    EXPECT_TRUE(Contains(ReadBytes(bench.Work() / "page.html"),
                         "not as its run wrote it: pelorin-runs.jsonl: run 1 wrote 1_1.txt with "
                         "the checksum "));

    // A line written before the record kept checksums: only the size can be compared, and
    // the report says so; the file is taken for what its run wrote.
    const std::string record = ReadBytes(bench.Work() / "pelorin-runs.jsonl");
    std::string older = record;
    for (std::size_t at = older.find(",\"crc32\":"); at != std::string::npos;
         at = older.find(",\"crc32\":")) {
        older.erase(at, std::string(",\"crc32\":\"01234567\"").size());
    }
    WriteBytes(bench.Work() / "pelorin-runs.jsonl", older);
    const Started bySize = bench.Report("1_1.txt");
    ASSERT_EQ(bySize.status, 0) << bySize.err;
    EXPECT_EQ(bySize.err,
              "pelorin-report: warning: pelorin-runs.jsonl: run 1 wrote 1_1.txt before the record "
              "kept a checksum of each file: only its size (" +
                  std::to_string(measured.size()) +
                  " bytes) is compared, so an edit that keeps the size would go unseen\n");
    EXPECT_TRUE(Contains(Described(bySize.out, "1_1.txt"),
                         "1_1.txt: CountVsDac, 16 codes 1 to 15, 400 pulses per point"))
        << bySize.out;
    WriteBytes(bench.Work() / "pelorin-runs.jsonl", record);
    WriteBytes(bench.Work() / "1_1.txt", measured);

    // A file changed since its run is not what the record describes: said, and read alone.
    std::string bytes = ReadBytes(bench.Work() / "1_1.txt");
    bytes.replace(0, 1, "1");  // the first row's key, code 0, becomes 1
    WriteBytes(bench.Work() / "1_1.txt", bytes + bytes.substr(0, bytes.find('\n') + 1));
    const Started edited = bench.Report("1_1.txt");
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_TRUE(Contains(edited.err, "pelorin-report: warning: ")) << edited.err;
    EXPECT_TRUE(Contains(edited.err, ": run 1 wrote ")) << edited.err;
    EXPECT_TRUE(
        Contains(Described(edited.out, "1_1.txt"), "CountVsDac (taken from the file's content)"))
        << edited.out;
}

// A record line as a run writes it, with what -chip reads.
std::string RecordLine(const fs::path& folder, const std::string& start, int run, int chip1,
                       int chip2, const std::string& measurement, int pulses,
                       const std::vector<std::pair<std::string, std::uintmax_t>>& files) {
    std::string directory = folder.string();
    std::string escaped;
    for (const char c : directory) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    std::string line = "{\"start\":\"" + start + "\",\"working_directory\":\"" + escaped +
                       "\",\"measurement\":\"" + measurement +
                       "\",\"pulses\":" + std::to_string(pulses) +
                       ",\"condition\":4,\"run\":" + std::to_string(run) +
                       ",\"slot_1\":1,\"slot_2\":2,\"chip_1\":" + std::to_string(chip1) +
                       ",\"chip_2\":" + std::to_string(chip2) + ",\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        line += std::string(i > 0 ? "," : "") + "{\"path\":\"" + files[i].first +
                "\",\"rows\":16,\"bytes\":" + std::to_string(files[i].second) +
                ",\"written\":true}";
    }
    return line + "],\"status\":0,\"reason\":\"completed\"}\n";
}

// -chip lists every run of chip 101 from two run records, oldest first: in one record as
// slot 1 of a count scan, in the other as slot 2 of a time scan whose slot file has been
// changed since, so that only its size is said.
TEST(ReportProgram, TheHistoryOfAChipFromTwoRunRecords) {
    Bench bench;
    CountScan(bench);
    const fs::path a = bench.Work() / "a";
    const fs::path b = bench.Work() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    fs::copy_file(bench.Work() / "1_1.txt", a / "1_1.txt");
    fs::copy_file(bench.Work() / "1_2.txt", a / "1_2.txt");
    std::string times;
    for (int code = 0; code <= 15; ++code) {
        times += report_fixture::Line(std::to_string(code),
                                      report_fixture::Same(code < 5 ? "0.00" : "70.00"));
    }
    for (const char* name : {"t_5_1.txt", "t_5_2.txt", "r_5_1.txt", "r_5_2.txt"}) {
        WriteBytes(b / name, times);
    }
    const auto size = [](const fs::path& path) { return fs::file_size(path); };
    WriteBytes(a / kRunRecordName,
               RecordLine(a, "2026-12-20T10:00:00.000Z", 3, 101, 7, "CountVsDac", kPulses,
                          {{"1_1.txt", size(a / "1_1.txt")}, {"1_2.txt", size(a / "1_2.txt")}}) +
                   "not a record line\n" + "{\"chip_1\":101}\n" +
                   RecordLine(a, "2026-12-20T11:00:00.000Z", 4, 8, 9, "CountVsDac", kPulses,
                              {{"1_1.txt", 1}, {"1_2.txt", 1}}));
    WriteBytes(b / kRunRecordName,
               RecordLine(b, "2026-12-19T09:00:00.000Z", 5, 12, 101, "TimeVsDac", 200,
                          {{"t_5_1.txt", size(b / "t_5_1.txt")},
                           {"t_5_2.txt", size(b / "t_5_2.txt") - 3},
                           {"r_5_1.txt", size(b / "r_5_1.txt")},
                           {"r_5_2.txt", size(b / "r_5_2.txt")}}));

    const Started history =
        bench.Report("-chip 101 " + (fs::path("a") / kRunRecordName).string() + " b");
    ASSERT_EQ(history.status, 0) << history.err;
    // A line that names the chip without the keys of a run is no run of it, and is said.
    EXPECT_EQ(history.err, "pelorin-report: warning: -chip: " + (fs::path("a") / kRunRecordName).string() +
                               " line 3 names chip 101 but not run, start, measurement, files, "
                               "status, as a run's line does: it is left out\n");
    const std::string& out = history.out;
    EXPECT_TRUE(Contains(out, "chip 101: 2 runs in ")) << out;
    const std::size_t older = out.find(
        "\nrun 5 of condition 4, 2026-12-19T09:00:00.000Z, slot 2 "
        "(chip_2), TimeVsDac, 200 pulses per point, status 0");
    const std::size_t newer = out.find(
        "\nrun 3 of condition 4, 2026-12-20T10:00:00.000Z, slot 1 "
        "(chip_1), CountVsDac, 400 pulses per point, status 0");
    ASSERT_NE(older, std::string::npos) << out;
    ASSERT_NE(newer, std::string::npos) << out;
    EXPECT_LT(older, newer) << out;
    // The time scan's slot 2 file no longer has the bytes run 5 wrote: not summarised.
    EXPECT_TRUE(Contains(out, "  t_5_2.txt: 16 rows, ")) << out;
    EXPECT_TRUE(Contains(out, "it no longer holds this run's rows")) << out;
    EXPECT_FALSE(Contains(out, "t_5_1.txt")) << out;  // slot 1 held chip 12
    // The count scan's file of slot 1 is summarised; the other chips' runs are not listed.
    EXPECT_TRUE(Contains(out, "  1_1.txt: 16 rows, ")) << out;
    EXPECT_TRUE(Contains(out, "1_1.txt:\n    50 % point (half_code, DAC code): mean ")) << out;
    EXPECT_FALSE(Contains(out, "1_2.txt")) << out;
    EXPECT_FALSE(Contains(out, "run 4 ")) << out;

    // Without an argument the current folder's record; none there: refused, status 2.
    fs::remove(bench.Work() / kRunRecordName);
    const Started none = bench.Report("-chip 101");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(Contains(none.err, "pelorin-report: -chip: ")) << none.err;
}
#endif

}  // namespace
