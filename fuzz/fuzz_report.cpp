// pelorin-report on any bytes: a file is either refused with a message or read into rows
// whose every measurement of its kind gives a table of 16 rows, a plot script and data,
// without a crash, a hang or a non-finite number in a table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "report/analysis/Analysis.h"
#include "report/read/ResultFile.h"
#include "report/render/Plot.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_report: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    report::ResultFile file;
    std::string reason;
    if (!report::ParseResultText(text, "fuzz.txt", file, reason)) {
        Require(!reason.empty(), "a refused file without a message");
        return 0;
    }
    Require(!file.rows.empty(), "a result file without rows");
    // The pulse count from the first value, as an operator might give any.
    const long long pulses = 1 + static_cast<long long>(std::fabs(file.rows[0].values[0])) % 100000;
    for (const report::Measurement measurement : report::Measurements()) {
        if (report::ContentOf(measurement) != file.content) {
            continue;
        }
        for (const bool given : {true, false}) {
            report::AnalysedFile a;
            a.file = file;
            a.measurement = measurement;
            if (given) {
                a.pulses = pulses;
            }
            if (file.content == report::Content::kTimes) {
                a.rms = file;  // an RMS file of the same codes
            }
            report::Summarise(a, {});
            Require(a.table.rows.size() == 16, "a table without 16 channel rows");
            for (const auto& row : a.table.rows) {
                Require(row.size() == a.table.header.size(), "a row of another width");
                for (const std::string& cell : row) {
                    Require(cell.find("nan") == std::string::npos &&
                                cell.find("inf") == std::string::npos,
                            "a non-finite number in the table");
                }
            }
            std::ostringstream out;
            report::PrintTsv(out, {a});
            report::PrintAligned(out, {a});
            std::string script;
            // The names the program gives, with a second picture where the measurement
            // draws one.
            const report::PlotFiles names = report::PlotNames({a}, "plots").front();
            Require(report::GnuplotScript(a, names, script, reason),
                    "no script for plain file names");
            Require(!report::PlotData(a).empty(), "no plot data");
        }
    }
    return 0;
}
