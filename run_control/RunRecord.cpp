#include "run_control/RunRecord.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "platform/AppendFile.h"
#include "platform/FileIdentity.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "platform/UtcTime.h"
#include "run_control/RunStatus.h"

#if defined(PELORIN_WITH_RECORD)
#include <fstream>

#include <nlohmann/json.hpp>
#endif

namespace {

#if defined(PELORIN_WITH_RECORD)

using Json = nlohmann::ordered_json;

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, a code point beyond U+10FFFF, a
// sequence cut short).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the byte after the lead
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// A text as it goes into the record: a JSON string when it is valid UTF-8; otherwise
// {"escaped": ...} with every byte outside valid UTF-8 and every backslash as \xHH.
Json Text(const std::string& text) {
    if (IsUtf8(text)) {
        return text;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0 || text[i] == '\\') {
            const auto byte = static_cast<unsigned char>(text[i]);
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
            ++i;
        } else {
            escaped.append(text, i, length);
            i += length;
        }
    }
    Json object = Json::object();
    object["escaped"] = escaped;
    return object;
}

// The bytes of a text as the record keeps it, a string or {"escaped": ...}. False when the
// value is neither or its escapes are not of the form \xHH.
bool TextBytes(const Json& value, std::string& bytes) {
    if (value.is_string()) {
        bytes = value.get<std::string>();
        return true;
    }
    if (!value.is_object() || value.size() != 1 || !value.contains("escaped") ||
        !value["escaped"].is_string()) {
        return false;
    }
    const auto& escaped = value["escaped"].get_ref<const std::string&>();
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            bytes += escaped[i];
            continue;
        }
        if (i + 3 >= escaped.size() || escaped[i + 1] != 'x' || digit(escaped[i + 2]) < 0 ||
            digit(escaped[i + 3]) < 0) {
            return false;
        }
        bytes += static_cast<char>(digit(escaped[i + 2]) * 16 + digit(escaped[i + 3]));
        i += 3;
    }
    return true;
}

Json Texts(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const std::string& text : texts) {
        list.push_back(Text(text));
    }
    return list;
}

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

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto since = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const auto seconds = static_cast<std::time_t>(since / 1000);
    const auto milli = static_cast<int>(since % 1000);
    const std::tm parts = platform::UtcCalendarTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  milli);
    return text;
}

void TakeCrateSettings(const stand_crate::CCrate& crate, RunRecord& record) {
    record.measurement = crate.GetMeasurement();
    record.codeMin = crate.codeMin;
    record.codeMax = crate.codeMax;
    record.codeStep = crate.codeStep;
    record.pulses = crate.pulses;
    // The crate holds the window in TDC counts of 0.5 ns.
    record.windowMinNs = crate.windowLow / 2;
    record.windowMaxNs = crate.windowHigh / 2;
    record.tdcStation = crate.tdc != nullptr ? crate.tdc->Station() : 0;
    record.generatorStation = crate.generator != nullptr ? crate.generator->Station() : 0;
    record.thresholdStation = crate.thresholdStation;
    record.thresholdCode = crate.thresholdCode;
    record.thresholdMin = crate.thresholdMin;
    record.thresholdMax = crate.thresholdMax;
    record.thresholdStep = crate.thresholdStep;
    record.controlWord = crate.controlWord;
}

void RecordScan(const RunOptions& options, const char* measurementName, const Bookkeeping& numbers,
                stand_crate::CCrate& crate, int32_t points, int32_t pointsDone, RunRecord& record) {
    record.version = PELORIN_VERSION;
    std::error_code error;
    record.workingDirectory = std::filesystem::current_path(error).string();
    record.commandLine = options.commandLine;
    record.conditionFile = options.iniFileName;
    TakeCrateSettings(crate, record);
    record.measurementName = measurementName;
    record.numbers = numbers;
    record.stopped = crate.StopRequest().load();
    record.points = points;
    record.pointsDone = pointsDone;
    record.planId = options.planId;
    record.planStep = options.planStep;
}

int KeepRecord(RunRecord& record, int status, const std::string& iniFileName,
               const MessageKeeper& said, std::ostream& err) {
#if defined(PELORIN_WITH_RECORD)
    record.status = status;
    record.reason = StatusReason(status);
    record.messages = said.Lines();
    record.endTime = UtcTimestamp(std::chrono::system_clock::now());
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
               "nlohmann-json3-dev): "
            << path << " gets no line for this run" << std::endl;
    }
    return status;
#endif
}

#if defined(PELORIN_WITH_RECORD)

Json RecordText(const std::string& text) {
    return Text(text);
}

bool RecordTextBytes(const Json& value, std::string& bytes) {
    return TextBytes(value, bytes);
}

std::string RecordLine(const RunRecord& r) {
    // One flat object: every setting and number is a column of its own for a table reader.
    Json line = Json::object();
    line["version"] = Text(r.version);
    line["start"] = r.startTime;
    line["end"] = r.endTime;
    line["command_line"] = Texts(r.commandLine);
    line["working_directory"] = Text(r.workingDirectory);
    line["condition_file"] = Text(r.conditionFile);
    line["measurement"] = Text(r.measurementName);
    line["measurement_number"] = r.measurement;
    line["code_min"] = r.codeMin;
    line["code_max"] = r.codeMax;
    line["code_step"] = r.codeStep;
    line["pulses"] = r.pulses;
    line["window_min_ns"] = r.windowMinNs;
    line["window_max_ns"] = r.windowMaxNs;
    line["tdc_station"] = r.tdcStation;
    line["generator_station"] = r.generatorStation;
    line["threshold_station"] = r.thresholdStation;
    line["threshold"] = r.thresholdCode;
    line["threshold_min"] = r.thresholdMin;
    line["threshold_max"] = r.thresholdMax;
    line["threshold_step"] = r.thresholdStep;
    line["control_word"] = r.controlWord;
    line["condition"] = r.numbers.conditionNumber;
    line["run"] = r.numbers.runNumber;
    line["slot_1"] = r.numbers.slot1Number;
    line["slot_2"] = r.numbers.slot2Number;
    line["chip_1"] = r.numbers.chip1Number;
    line["chip_2"] = r.numbers.chip2Number;
    Json files = Json::array();
    for (const RecordedFile& file : r.files) {
        Json entry = Json::object();
        entry["path"] = Text(file.path);
        entry["rows"] = file.rows;
        entry["bytes"] = file.bytes;
        entry["written"] = file.written;
        if (!file.partialPath.empty()) {
            entry["partial"] = Text(file.partialPath);
        }
        if (file.rowsLost > 0) {
            entry["rows_lost"] = file.rowsLost;
        }
        if (!file.why.empty()) {
            entry["why"] = Text(file.why);
        }
        files.push_back(entry);
    }
    line["files"] = files;
    line["status"] = r.status;
    line["reason"] = Text(r.reason);
    line["stopped"] = r.stopped;
    line["points_done"] = r.pointsDone;
    line["points"] = r.points;
    line["messages"] = Texts(r.messages);
    // Only a plan's step has these: every other run's line stays as it was.
    if (!r.planId.empty()) {
        line["plan"] = Text(r.planId);
        line["plan_step"] = Text(r.planStep);
    }
    // Every text is valid UTF-8 by now, so the dump cannot fail; dump() escapes line ends
    // and other control characters, so the object stays on one line.
    return line.dump() + "\n";
}

#endif

#if defined(PELORIN_WITH_RECORD)

namespace {

namespace fs = std::filesystem;

bool IntegerField(const Json& line, const char* key, int64_t& value) {
    const auto it = line.find(key);
    if (it == line.end() || !it->is_number_integer()) {
        return false;
    }
    value = it->get<int64_t>();
    return true;
}

bool TextField(const Json& line, const char* key, std::string& value) {
    const auto it = line.find(key);
    return it != line.end() && TextBytes(*it, value);
}

// What one record line says about the file, when it names it.
struct Match {
    RecordedResult result;
    std::string end;
    int64_t bytes = 0;
};

// Whose file of the line the one at index is: 1 or 2 (the chip of slot_1 or of slot_2), 0 when
// the line cannot tell. A file that names its slot and chip says it; on an older line the
// run's order tells (the slot files of slots 1 and 2, then their additional files) when the
// line lists every file its measurement writes.
int FilePosition(const Json& line, const Json& files, const Json& file, std::size_t index) {
    int64_t slot = 0;
    int64_t chip = 0;
    if (IntegerField(file, "slot", slot) && IntegerField(file, "chip", chip)) {
        for (const int k : {1, 2}) {
            int64_t slotK = 0;
            int64_t chipK = 0;
            if (IntegerField(line, k == 1 ? "slot_1" : "slot_2", slotK) &&
                IntegerField(line, k == 1 ? "chip_1" : "chip_2", chipK) && slotK == slot &&
                chipK == chip) {
                return k;
            }
        }
        return 0;
    }
    std::string name;
    TextField(line, "measurement", name);
    const stand_crate::MeasurementRow* row = stand_crate::FindMeasurement(name.c_str());
    if (row == nullptr) {
        return 0;
    }
    std::size_t expected = row->slotFiles != stand_crate::Results::kNone ? 2 : 0;
    expected += row->additionalFiles != stand_crate::Results::kNone ? 2 : 0;
    return expected > 0 && files.size() == expected ? static_cast<int>(index % 2) + 1 : 0;
}

// Whether line names target among its files; fills match from it when it does.
bool LineNames(const Json& line, const fs::path& target, Match& match) {
    const auto files = line.find("files");
    if (files == line.end() || !files->is_array()) {
        return false;
    }
    std::string directory;
    TextField(line, "working_directory", directory);
    std::size_t index = 0;
    for (const Json& file : *files) {
        const std::size_t at = index++;
        std::string path;
        int64_t bytes = 0;
        if (!file.is_object() || !TextField(file, "path", path) ||
            !IntegerField(file, "bytes", bytes)) {
            continue;
        }
        // A file the run could not write is what an earlier run left, if anything.
        const auto wrote = file.find("written");
        if (wrote != file.end() && wrote->is_boolean() && !wrote->get<bool>()) {
            continue;
        }
        fs::path written(path);
        if (written.is_relative()) {
            if (directory.empty()) {
                continue;
            }
            written = fs::path(directory) / written;
        }
        std::error_code error;
        if (!fs::equivalent(written, target, error)) {
            continue;
        }
        int64_t number = 0;
        int64_t pulses = 0;
        int64_t run = 0;
        if (!TextField(line, "measurement", match.result.measurement) ||
            !IntegerField(line, "measurement_number", number) ||
            !IntegerField(line, "pulses", pulses) || !IntegerField(line, "run", run)) {
            return false;
        }
        match.result.measurementNumber = static_cast<int32_t>(number);
        match.result.pulses = static_cast<int32_t>(pulses);
        match.result.run = static_cast<int32_t>(run);
        RecordedResult& r = match.result;
        TextField(line, "start", r.start);
        IntegerField(line, "condition", r.condition);
        IntegerField(line, "slot_1", r.slots[0]);
        IntegerField(line, "slot_2", r.slots[1]);
        IntegerField(line, "chip_1", r.chips[0]);
        IntegerField(line, "chip_2", r.chips[1]);
        IntegerField(line, "code_min", r.codeMin);
        IntegerField(line, "code_max", r.codeMax);
        IntegerField(line, "code_step", r.codeStep);
        IntegerField(line, "threshold", r.threshold);
        IntegerField(line, "status", r.status);
        const auto stopped = line.find("stopped");
        r.stopped = stopped != line.end() && stopped->is_boolean() && stopped->get<bool>();
        IntegerField(line, "points_done", r.pointsDone);
        IntegerField(line, "points", r.points);
        r.position = FilePosition(line, *files, file, at);
        match.bytes = bytes;
        match.end.clear();
        TextField(line, "end", match.end);
        return true;
    }
    return false;
}

}  // namespace

bool FindRecordedResult(const std::string& resultFile, RecordedResult& found, std::string& note) {
    note.clear();
    std::error_code error;
    const fs::path target = fs::absolute(fs::path(resultFile), error);
    if (error || !fs::is_regular_file(target, error)) {
        return false;
    }
    const auto size = static_cast<int64_t>(fs::file_size(target, error));
    if (error) {
        return false;
    }
    std::vector<fs::path> folders = {target.parent_path(), target.parent_path().parent_path()};
    const fs::path current = fs::current_path(error);
    const bool currentKnown = !error;
    if (currentKnown) {
        folders.push_back(current);
    }

    std::vector<fs::path> records;
    bool matched = false;
    Match best;
    for (const fs::path& folder : folders) {
        const fs::path record = folder / kRunRecordName;
        if (!fs::is_regular_file(record, error)) {
            continue;
        }
        bool seen = false;
        for (const fs::path& earlier : records) {
            seen = seen || fs::equivalent(earlier, record, error);
        }
        if (seen) {
            continue;
        }
        records.push_back(record);
        std::ifstream in(record, std::ios::binary);
        std::string text;
        while (std::getline(in, text)) {
            // A line that is not a whole record (cut short by a full disk, edited by hand) is
            // passed over: it describes no run.
            const Json line = Json::parse(text, nullptr, false);
            Match match;
            if (line.is_discarded() || !line.is_object() || !LineNames(line, target, match)) {
                continue;
            }
            if (!matched || match.end >= best.end) {
                best = match;
                // Named as the operator would name it from the current folder.
                const fs::path shown =
                    currentKnown ? record.lexically_relative(current) : fs::path();
                best.result.record = shown.empty() ? record.string() : shown.string();
                matched = true;
            }
        }
    }
    if (!matched) {
        return false;
    }
    if (best.bytes != size) {
        note = best.result.record + ": run " + std::to_string(best.result.run) + " wrote " +
               std::to_string(best.bytes) + " bytes to " + resultFile + ", which now has " +
               std::to_string(size) + ": the record does not describe the file as it is";
        return false;
    }
    found = best.result;
    return true;
}

#endif
