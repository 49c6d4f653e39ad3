#include "run_control/RunRecord.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "crate/CCrate.h"
#include "platform/AppendFile.h"
#include "platform/ReplaceFile.h"
#include "record/FileChecksum.h"
#include "run_control/RunStatus.h"

namespace {

#if defined(PELORIN_WITH_RECORD)

// The exit status of a run that got past the refusals, in words.
std::string StatusReason(int status) {
    switch (status) {
        case kRunCompleted:
            return "completed";
        case kRunNotSaved:
            return "a result file, the condition file or standard output could not be written";
        case kRunStandSilent:
            return "the stand did not answer as it should";
        case kRunStopped:
            return "stopped by the operator";
        default:
            return "exit status " + std::to_string(status);
    }
}

#endif

}  // namespace

void RecordSettings(const RunOptions& options, const stand_crate::MeasurementRow& row,
                    const Bookkeeping& numbers, RunRecord& record) {
    record.version = PELORIN_VERSION;
    std::error_code error;
    record.workingDirectory = std::filesystem::current_path(error).string();
    record.commandLine = options.commandLine;
    record.conditionFile = options.iniFileName;
    record.planId = options.planId;
    record.planStep = options.planStep;

    const RunParameters& p = options.parameters;
    record.measurement = row.number;
    record.measurementName = row.name;
    record.codeMin = p.codeMin;
    record.codeMax = p.codeMax;
    record.codeStep = p.codeStep;
    record.pulses = p.pulses;
    // The crate holds the window in TDC counts of 0.5 ns; the measurements of mean times take
    // their hits through the time statistics, which hold it to their histogram.
    int16_t low = stand_crate::CCrate::WindowCounts(p.timeMin);
    int16_t high = stand_crate::CCrate::WindowCounts(p.timeMax);
    if (row.slotFiles == stand_crate::Results::kMeans) {
        low = stand_crate::CCrate::InHistogram(low);
        high = stand_crate::CCrate::InHistogram(high);
    }
    record.windowMinNs = low / 2;
    record.windowMaxNs = high / 2;
    record.windowMinNsAsked = p.timeMin;
    record.windowMaxNsAsked = p.timeMax;
    record.tdcStation = p.tdcStation;
    record.generatorStation = p.generatorStation;
    record.thresholdStation = p.thresholdStation;
    record.thresholdCode = p.thresholdCode;
    record.thresholdMin = p.thresholdMin;
    record.thresholdMax = p.thresholdMax;
    record.thresholdStep = p.thresholdStep;
    record.controlWord = p.controlWord;

    record.numbers.conditionNumber = numbers.conditionNumber;
    record.numbers.runNumber = numbers.runNumber;
    record.numbers.slot1Number = numbers.slot1Number;
    record.numbers.slot2Number = numbers.slot2Number;
    record.numbers.chip1Number = numbers.chip1Number;
    record.numbers.chip2Number = numbers.chip2Number;
}

void RecordScanEnd(bool stopped, int32_t points, int32_t pointsDone, int64_t pulsesFired,
                   RunRecord& record) {
    record.pulsesFired = pulsesFired;
    record.stopped = stopped;
    record.points = points;
    record.pointsDone = pointsDone;
}

int KeepRecord(RunRecord& record, int status, const std::string& iniFileName,
               const MessageKeeper& said, std::ostream& err) {
#if defined(PELORIN_WITH_RECORD)
    record.status = status;
    record.reason = StatusReason(status);
    record.messages = said.Lines();
    record.endTime = UtcTimestamp(std::chrono::system_clock::now());
    // Each file as the run left it, so that a reader sees any later change, whatever its
    // size. A file that cannot be read back gets none; the line says what else it knows.
    for (RecordedFile& file : record.files) {
        std::string notRead;
        if (file.written && !FileChecksum(file.path, file.checksum, notRead)) {
            file.checksum.clear();
        }
    }
    const std::string path = RunRecordPath(iniFileName);
    std::string reason;
    if (!platform::AppendToFile(path, RecordLine(record), reason)) {
        err << "pelorin: cannot append the run record to " << path << ": " << reason << std::endl;
        return kRunNotSaved;
    }
    return status;
#else
    // Where runs have been recorded, the gap this run leaves is said.
    (void)record;
    (void)said;
    const std::string path = RunRecordPath(iniFileName);
    if (platform::FileExists(path)) {
        err << "pelorin: warning: this build keeps no run record (built without "
               "nlohmann-json3-dev or zlib1g-dev): "
            << path << " gets no line for this run" << std::endl;
    }
    return status;
#endif
}
