// Every measurement of the table chosen by its name through the built program, and what
// the counting scans write on the simulated stand.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "e2e/ProgramStand.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Stand;
using e2e::Started;
using stand_crate::MeasurementRow;
using stand_crate::Results;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::ResultRow;

// How the first line of a file of each kind looks: an integer or a fixed-notation key,
// then 16 integer or fixed-notation values.
std::regex LineOf(Results kind) {
    const std::string integer = "-?[0-9]+\t";
    const std::string fixed = "-?[0-9]+\\.[0-9]{2}\t";
    std::string key = integer;
    std::string value = integer;
    if (kind == Results::kMeans || kind == Results::kSpreads) {
        value = fixed;
    } else if (kind == Results::kHistograms) {
        key = fixed;
    }
    std::string line = key;
    for (int i = 0; i < 16; ++i) {
        line += value;
    }
    return std::regex(line + "\r\n");
}

std::string FirstLine(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    return bytes.substr(0, bytes.find('\n') + 1);
}

std::vector<std::string> Keys(const std::vector<ResultRow>& rows) {
    std::vector<std::string> keys;
    for (const ResultRow& row : rows) {
        keys.push_back(row.key);
    }
    return keys;
}

double Sum(const ResultRow& row) {
    return std::accumulate(row.values.begin(), row.values.end(), 0.0);
}

// The keys each measurement writes to its slot files for the arguments of the test below;
// empty where they depend on the hits (histogram bins, codes with out-of-window hits).
const std::map<std::string, std::vector<std::string>> kSlotKeys = {
    {"CountVsDac", {"4", "5", "6", "7"}},
    {"OutOfWindowVsDac", {}},
    {"TimeVsDac", {"4", "5", "6", "7"}},
    {"CountVsTime", {}},
    {"TimeVsDelay", {"4", "5", "6", "7"}},
    {"OutOfWindowVsThresholdUp", {"0", "20", "40"}},
    {"OutOfWindowVsThresholdDown", {"40", "20", "0"}},
    {"PulseBurst", {}},
};

// Each row of the table: its name chooses it, and the run writes exactly the files the row
// names, each holding the kind of rows the row says.
TEST(Measurements, EachRowOfTheTableRunsByNameAndWritesItsFiles) {
    for (const MeasurementRow& row : stand_crate::kMeasurements) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(kSlotKeys.count(row.name), 1U) << "a measurement the test does not know";
        const Stand stand("table");
        // Threshold 0: noise on every channel, so the out-of-window scan has rows too.
        const Started run = stand.Run(std::string("-measurement ") + row.name +
                                      " -files s_slot.txt -files_add a_slot.txt -codes 4 7 1 "
                                      "-thresholds 0 40 20 -threshold 0 -time 0 250 -pulses 30");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Contains(run.out, "Files Saved : s_1.txt , s_2.txt\n"));

        std::vector<std::string> expected = {"Condition.ini"};
        const struct {
            Results kind;
            const char* prefix;
        } pairs[] = {{row.additionalFiles, "a_"}, {row.slotFiles, "s_"}};
        for (const auto& pair : pairs) {
            if (pair.kind == Results::kNone) {
                continue;
            }
            for (const char* slot : {"1", "2"}) {
                const std::string name = std::string(pair.prefix) + slot + ".txt";
                expected.push_back(name);
                EXPECT_TRUE(std::regex_match(FirstLine(stand.Work() / name), LineOf(pair.kind)))
                    << name << ": " << FirstLine(stand.Work() / name);
            }
        }
        EXPECT_EQ(Names(stand.Work()), test_files::AfterRun(expected));

        const std::vector<std::string>& keys = kSlotKeys.at(row.name);
        if (!keys.empty()) {
            EXPECT_EQ(Keys(ReadResultRows(stand.Work() / "s_1.txt")), keys);
            EXPECT_EQ(Keys(ReadResultRows(stand.Work() / "s_2.txt")), keys);
        }
        EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Run_Number=1\r\n"));
    }
}

// Noise hits, which land anywhere in time, get rarer as the threshold rises: the counts
// outside the window fall from the lowest threshold to the highest.
TEST(Measurements, OutOfWindowCountsFallAsTheThresholdRises) {
    const struct {
        const char* name;
        bool rising;  // keys in rising order
    } scans[] = {{"OutOfWindowVsThresholdUp", true}, {"OutOfWindowVsThresholdDown", false}};
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.name);
        const Stand stand("threshold");
        const Started run = stand.Run(std::string("-measurement ") + scan.name +
                                      " -thresholds 0 60 5 -files run_slot.txt -time 0 250");
        EXPECT_EQ(run.status, 0) << run.err;
        for (const char* name : {"1_1.txt", "1_2.txt"}) {
            std::vector<ResultRow> rows = ReadResultRows(stand.Work() / name);
            ASSERT_EQ(rows.size(), 13U) << name;
            if (!scan.rising) {
                std::reverse(rows.begin(), rows.end());
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].key, std::to_string(5 * i)) << name;
            }
            const double low = Sum(rows[0]) + Sum(rows[1]) + Sum(rows[2]);
            const double high = Sum(rows[10]) + Sum(rows[11]) + Sum(rows[12]);
            EXPECT_GT(Sum(rows[0]), 100.0) << name << ": noise at threshold 0";
            EXPECT_GT(Sum(rows[0]), Sum(rows[2])) << name;
            EXPECT_GT(low, 10.0 * high + 10.0) << name;
        }
    }
}

// Without noise and after-pulses every hit of the generator's pulses lies inside the
// window: no code has an out-of-window count, so no row and no file is written.
TEST(Measurements, OutOfWindowVsDacWritesRowsOnlyWhereThereAreOutOfWindowHits) {
    const std::string args =
        "-measurement OutOfWindowVsDac -codes 0 15 1 -threshold 0 -time 0 250 -files run_slot.txt";
    {
        const Stand stand("quiet");
        const Started run = stand.Run(args, "noise_hits=0;afterpulses=0");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "Files Saved : 1_1.txt , 1_2.txt\n"));
        EXPECT_EQ(Names(stand.Work()), test_files::AfterRun({"Condition.ini"}));
    }
    {
        const Stand stand("noisy");
        const Started run = stand.Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const char* name : {"1_1.txt", "1_2.txt"}) {
            const std::vector<ResultRow> rows = ReadResultRows(stand.Work() / name);
            ASSERT_FALSE(rows.empty()) << name;
            for (const ResultRow& row : rows) {
                EXPECT_GT(Sum(row), 0.0) << name << " code " << row.key;
            }
        }
    }
}

}  // namespace
