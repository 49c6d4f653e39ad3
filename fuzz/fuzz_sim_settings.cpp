// The simulated stand's settings text, any bytes of it: a text that is not understood
// changes nothing and says why; one that is understood gives settings within their ranges
// (stations 1 to 23, the TDC at a station of its own), which written out again as settings
// text read back as the very same settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/SimStand.h"

namespace {

using pelorin_sim::Changed;
using pelorin_sim::kStations;
using pelorin_sim::Settings;

void Require(bool condition, const char* what, const std::string& text = std::string()) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s [%s]\n", what, text.c_str());
        std::abort();
    }
}

bool Same(const Settings& a, const Settings& b) {
    for (int n = 0; n < kStations; ++n) {
        if (a.empty[n] != b.empty[n]) {
            return false;
        }
    }
    return a.channelFails == b.channelFails && a.modeLoadAfter == b.modeLoadAfter &&
           a.powerupMode == b.powerupMode && a.portOff == b.portOff &&
           a.tdcStation == b.tdcStation && a.generatorStation == b.generatorStation &&
           a.thresholdStation == b.thresholdStation && a.seed == b.seed &&
           a.scripted == b.scripted && a.events == b.events && a.noiseHitsPpm == b.noiseHitsPpm &&
           a.afterpulsePpm == b.afterpulsePpm;
}

// The settings as a settings text, every key given.
std::string Written(const Settings& s) {
    std::string text = "channel_fails=" + std::to_string(s.channelFails ? 1 : 0) + ";empty=";
    bool first = true;
    for (int n = 1; n < kStations; ++n) {
        if (s.empty[n]) {
            text += (first ? "" : ",") + std::to_string(n);
            first = false;
        }
    }
    text += ";mode_load=" + (s.modeLoadAfter == 0 ? "never" : std::to_string(s.modeLoadAfter));
    text += ";powerup_mode=" + std::to_string(s.powerupMode);
    text += std::string(";port=") + (s.portOff ? "off" : "on");
    text += ";tdc=" + std::to_string(s.tdcStation);
    text += ";generator=" + std::to_string(s.generatorStation);
    text += ";threshold=" + std::to_string(s.thresholdStation);
    text += ";seed=" + std::to_string(s.seed);
    text += ";noise_hits=" + std::to_string(s.noiseHitsPpm);
    text += ";afterpulses=" + std::to_string(s.afterpulsePpm);
    if (s.scripted) {
        text += ";events=";
        for (std::size_t e = 0; e < s.events.size(); ++e) {
            text += e == 0 ? "" : "/";
            for (std::size_t w = 0; w < s.events[e].size(); ++w) {
                char word[8];
                std::snprintf(word, sizeof word, "%x", static_cast<unsigned>(s.events[e][w]));
                text += (w == 0 ? "" : ",") + std::string(word);
            }
        }
    }
    return text;
}

bool Station(int n) {
    return n >= 1 && n < kStations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The settings as a test leaves them: not the defaults, so that "unchanged" means more.
    Settings before;
    Changed changed;
    std::string problem;
    Require(
        pelorin_sim::ParseSettings("empty=3,9;seed=7;events=1,2/;tdc=5", before, changed, problem),
        "the starting settings", problem);

    Settings settings = before;
    problem.clear();
    // The reader takes a NUL-terminated text: the part before a NUL byte is what it sees.
    if (!pelorin_sim::ParseSettings(text.c_str(), settings, changed, problem)) {
        Require(!problem.empty(), "a refused text says why", text);
        Require(Same(settings, before), "a refused text changes nothing", text);
        return 0;
    }
    Require(Station(settings.tdcStation) && Station(settings.generatorStation) &&
                Station(settings.thresholdStation),
            "stations 1 to 23", text);
    Require(settings.tdcStation != settings.generatorStation &&
                settings.tdcStation != settings.thresholdStation,
            "the TDC at a station of its own", text);
    Require(settings.powerupMode >= 0 && settings.powerupMode <= 3, "a TDC mode", text);
    Require(settings.modeLoadAfter >= 0, "a mode-load count", text);
    Require(settings.noiseHitsPpm >= 0 && settings.noiseHitsPpm <= 1000000 &&
                settings.afterpulsePpm >= 0 && settings.afterpulsePpm <= 1000000,
            "chances in parts per million", text);

    const std::string written = Written(settings);
    Settings again;
    Require(pelorin_sim::ParseSettings(written.c_str(), again, changed, problem),
            "the written settings read", written);
    Require(Same(again, settings), "the written settings read back the same", written);
    return 0;
}
