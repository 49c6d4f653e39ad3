#include "run_control/RunRecord.h"

#include <cstdio>
#include <ctime>

#include "crate/CCrate.h"

#if defined(PELORIN_WITH_RECORD)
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

Json Texts(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const std::string& text : texts) {
        list.push_back(Text(text));
    }
    return list;
}

#endif

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto since = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const auto seconds = static_cast<std::time_t>(since / 1000);
    const auto milli = static_cast<int>(since % 1000);
    std::tm parts{};
#if defined(_WIN32)
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  milli);
    return text;
}

std::string RunRecordPath(const std::string& conditionFile) {
#if defined(_WIN32)
    const char* const separators = "\\/:";
#else
    const char* const separators = "/";
#endif
    const std::size_t last = conditionFile.find_last_of(separators);
    const std::string directory =
        last == std::string::npos ? std::string() : conditionFile.substr(0, last + 1);
    return directory + kRunRecordName;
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

#if defined(PELORIN_WITH_RECORD)

std::string RecordLine(const RunRecord& r) {
    // One flat object: every setting and number is a column of its own for a table reader.
    Json line = Json::object();
    line["version"] = Text(r.version);
    line["start"] = r.startTime;
    line["end"] = r.endTime;
    line["command_line"] = Texts(r.commandLine);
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
        files.push_back(entry);
    }
    line["files"] = files;
    line["status"] = r.status;
    line["reason"] = Text(r.reason);
    line["stopped"] = r.stopped;
    line["points_done"] = r.pointsDone;
    line["points"] = r.points;
    line["messages"] = Texts(r.messages);
    // Every text is valid UTF-8 by now, so the dump cannot fail; dump() escapes line ends
    // and other control characters, so the object stays on one line.
    return line.dump() + "\n";
}

#endif
