// pelorin-report: reads Pelorin's result files and prints per-channel summaries, with
// pictures on request. It never touches the crate.
#include <iostream>
#include <string>
#include <vector>

#include "platform/FileSizeLimit.h"
#include "report/cli/ReportRun.h"
#include "report/cli/Watch.h"

int main(int argc, char** argv) {
    // A file-size limit reached fails the page's save, which leaves the old page whole,
    // instead of ending the report on the spot.
    platform::FailWritesPastTheSizeLimit();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    report::ReportOptions options;
    std::string reason;
    if (!report::ParseReportOptions(arguments, options, reason)) {
        std::cerr << "pelorin-report: " << reason << std::endl;
        return report::kReportBadInput;
    }
#if defined(PELORIN_WITH_RECORD)
    if (!options.help && !options.chip && !options.production) {
        report::TakeRecordedFacts(options, std::cerr);
    }
#endif
    if (options.watchPage && !options.help) {
        return report::WatchScan(options, std::cerr);
    }
    return report::RunReport(options, std::cout, std::cerr);
}
