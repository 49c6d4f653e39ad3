// Reading the simulator's "key=value;key=value" settings.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/SimStand.h"

namespace pelorin_sim {
namespace {

// Only spaces and tabs go. Text made of blanks alone ends with first equal to last and gives an
// empty string.
std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) {
        ++first;
    }
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) {
        --last;
    }
    return text.substr(first, last - first);
}

// The result is never empty: "" gives one empty part, and "a;" gives "a" and "". Callers that
// accept an empty list therefore test for blank text before they split.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

// A whole decimal (or 0x hexadecimal) number within lo..hi.
bool ReadNumber(const std::string& text, unsigned long long lo, unsigned long long hi,
                unsigned long long& value) {
    const std::string t = Trim(text);
    // strtoull itself accepts a sign and would wrap "-1" round to a huge value, so signed text is
    // refused first.
    if (t.empty() || t[0] == '-' || t[0] == '+') {
        return false;
    }
    // The base is chosen here and not left to strtoull, whose base 0 would read a leading zero as
    // octal: "010" is 10, "0x10" is 16.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    char* end = nullptr;
    const unsigned long long v = std::strtoull(t.c_str(), &end, hex ? 16 : 10);
    // The end test refuses trailing characters, as in "12a" or "1 2"; value is written only after
    // every test has passed.
    if (end == nullptr || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    value = v;
    return true;
}

// lo and hi must not be negative, since they are compared as unsigned numbers. The cast back to
// int cannot overflow because v is at most hi.
bool ReadInt(const std::string& text, int lo, int hi, int& value) {
    unsigned long long v = 0;
    if (!ReadNumber(text, static_cast<unsigned long long>(lo), static_cast<unsigned long long>(hi),
                    v)) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool ReadSwitch(const std::string& text, const char* on, const char* off, bool& value) {
    const std::string t = Trim(text);
    if (t == on || t == "1") {
        value = true;
        return true;
    }
    if (t == off || t == "0") {
        value = false;
        return true;
    }
    return false;
}

// Events separated by '/', each a comma-separated list of hexadecimal data words.
bool ReadEvents(const std::string& text, std::vector<std::vector<uint16_t>>& events) {
    // The list is emptied before parsing, so a refused text leaves it partly filled; ParseSettings
    // works on a copy and drops it then.
    events.clear();
    for (const std::string& item : Split(text, '/')) {
        std::vector<uint16_t> words;
        // A blank item is an event without words: "1a,2b//3c" gives three events with 2, 0 and 1
        // words, and blank text gives one empty event.
        if (!Trim(item).empty()) {
            for (const std::string& word : Split(item, ',')) {
                const std::string w = Trim(word);
                // At most four hexadecimal digits, so that each word fits 16 bits. A "0x" prefix
                // is refused here, unlike in ReadNumber.
                if (w.empty() || w.size() > 4 ||
                    w.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    return false;
                }
                words.push_back(static_cast<uint16_t>(std::strtoul(w.c_str(), nullptr, 16)));
            }
        }
        events.push_back(words);
    }
    return true;
}

// May leave s and changed half updated when it returns false; the caller must then discard both.
bool Apply(const std::string& key, const std::string& value, Settings& s, Changed& changed) {
    if (key == "channel_fails") {
        return ReadSwitch(value, "on", "off", s.channelFails);
    }
    if (key == "empty") {
        // The list replaces the earlier one instead of adding to it, so a blank value clears all
        // stations. Index 0 is refused because stations count from 1.
        bool empty[kStations] = {};
        if (!Trim(value).empty()) {
            for (const std::string& item : Split(value, ',')) {
                int n = 0;
                if (!ReadInt(item, 1, kStations - 1, n)) {
                    return false;
                }
                empty[n] = true;
            }
        }
        std::memcpy(s.empty, empty, sizeof empty);
        return true;
    }
    if (key == "dead" || key == "stuck" || key == "hot") {
        // Builds one bit per channel: "0,16" gives 0x00010001. A blank value gives 0, which clears
        // that fault on all channels.
        uint32_t channels = 0;
        if (!Trim(value).empty()) {
            for (const std::string& item : Split(value, ',')) {
                int n = 0;
                if (!ReadInt(item, 0, kChannels - 1, n)) {
                    return false;
                }
                channels |= uint32_t{1} << n;
            }
        }
        (key == "dead" ? s.dead : key == "stuck" ? s.stuck : s.hot) = channels;
        return true;
    }
    if (key == "mode_load") {
        // 0 stands for never and can be set only by this word, since the numeric range starts at
        // 1.
        if (Trim(value) == "never") {
            s.modeLoadAfter = 0;
            return true;
        }
        return ReadInt(value, 1, 1000000, s.modeLoadAfter);
    }
    if (key == "powerup_mode") {
        changed.powerupMode = true;
        // The limit of 3 keeps the mode within the two bits that ApplyChanged shifts into the
        // register.
        return ReadInt(value, 0, 3, s.powerupMode);
    }
    if (key == "events_repeat") {
        return ReadSwitch(value, "on", "off", s.eventsRepeat);
    }
    if (key == "port") {
        bool on = true;
        if (!ReadSwitch(value, "on", "off", on)) {
            return false;
        }
        // The key says whether the port is on, the field whether it is off.
        s.portOff = !on;
        return true;
    }
    if (key == "tdc") {
        return ReadInt(value, 1, kStations - 1, s.tdcStation);
    }
    if (key == "generator") {
        return ReadInt(value, 1, kStations - 1, s.generatorStation);
    }
    if (key == "threshold") {
        return ReadInt(value, 1, kStations - 1, s.thresholdStation);
    }
    if (key == "seed") {
        unsigned long long v = 0;
        // Read without ReadInt, because a seed may use all 64 bits.
        if (!ReadNumber(value, 0, ~0ULL, v)) {
            return false;
        }
        s.seed = v;
        changed.seed = true;
        return true;
    }
    if (key == "events") {
        s.scripted = true;
        // Marks the script as changed even if the same events are given again, so that it restarts
        // from its first event.
        changed.events = true;
        return ReadEvents(value, s.events);
    }
    if (key == "pulse_rate") {
        int v = 0;
        if (!ReadInt(value, 0, 100000000, v)) {
            return false;
        }
        s.pulseRate = v;
        changed.pulseRate = true;
        return true;
    }
    if (key == "noise_hits" || key == "afterpulses") {
        int v = 0;
        if (!ReadInt(value, 0, 1000000, v)) {
            return false;
        }
        (key == "noise_hits" ? s.noiseHitsPpm : s.afterpulsePpm) = v;
        return true;
    }
    return false;
}

}  // namespace

bool ParseSettings(const char* text, Settings& settings, Changed& changed, std::string& problem) {
    if (text == nullptr) {
        problem = "no settings";
        return false;
    }
    // Starting from the present settings keeps every key that the text doesn't name. When a key is
    // repeated, the last one counts.
    Settings next = settings;
    Changed next_changed;
    for (const std::string& raw : Split(text, ';')) {
        const std::string item = Trim(raw);
        // Blank items are skipped, so a trailing ';' or an empty text is accepted.
        if (item.empty()) {
            continue;
        }
        const size_t equals = item.find('=');
        const std::string key = Trim(item.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
        if (equals == std::string::npos || !Apply(key, value, next, next_changed)) {
            problem = "setting not understood: \"" + item + "\"";
            return false;
        }
    }
    // Checked after the last key, so the order of keys doesn't matter:
    // "tdc=23;generator=21;threshold=21" passes although the first key alone would clash with the
    // default 23.
    if (next.tdcStation == next.generatorStation || next.tdcStation == next.thresholdStation) {
        problem = "the TDC cannot share a station with a generator/DAC module";
        return false;
    }
    settings = next;
    changed = next_changed;
    return true;
}

}  // namespace pelorin_sim
