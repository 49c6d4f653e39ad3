// The TDC's FIFO readout over any word stream: the simulated stand's TDC, in any of its four
// modes and with any resolution and edge setting, puts the input's words behind each pulse's
// header, and each pulse is read as the FIFO scans read it (clear, enable, fire, header,
// then hits while the FIFO gives them). Every hit is decoded from the words of its own
// pulse: a single-word hit keeps its channel's bits and a time within the header's range,
// a two-word hit takes two words (the second read as the FIFO gives it, without a test of
// Q), and no pulse gives more hits than its words allow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camac/CLe32.h"
#include "camac/CamTdc.h"
#include "platform/Wait.h"
#include "sim/SimControl.h"

namespace {

using tdc3377_module::CamTdc;
using tdc3377_module::kEventWords;

constexpr int kTdc = 21;
constexpr int kGenerator = 23;
constexpr std::size_t kMostPulses = 8;

void Require(bool condition, const char* what, const std::string& text = std::string()) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s [%s]\n", what, text.c_str());
        std::abort();
    }
}

void NoWait(int /*milliseconds*/) {}

std::string Hex(unsigned word) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", word & 0xFFFFU);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (platform::SetWaitFunction(NoWait), true);
    static CamTdc tdc(kTdc);
    static le32_module::CLe32 generator(kGenerator);
    (void)quiet;
    if (size < 2) {
        return 0;
    }
    const int mode = data[0] & 3;
    const int edge = (data[0] >> 2) & 1;
    const int resolution = (data[0] >> 3) & 3;
    const std::size_t perPulse = 1 + data[1] % 24;

    // The words, perPulse to a pulse.
    std::vector<std::vector<std::uint16_t>> events;
    for (std::size_t i = 2; i + 1 < size && events.size() <= kMostPulses; i += 2) {
        if (events.empty() || events.back().size() == perPulse) {
            if (events.size() == kMostPulses) {
                break;
            }
            events.emplace_back();
        }
        events.back().push_back(static_cast<std::uint16_t>(data[i] << 8U | data[i + 1]));
    }
    std::string script = "powerup_mode=" + std::to_string(mode) + ";events=";
    for (std::size_t e = 0; e < events.size(); ++e) {
        script += e == 0 ? "" : "/";
        for (std::size_t w = 0; w < events[e].size(); ++w) {
            script += (w == 0 ? "" : ",") + Hex(events[e][w]);
        }
    }
    pelorin_sim_reset();
    Require(pelorin_sim_configure(script.c_str()) == 1, "the stand takes the script", script);
    tdc.WriteRegister(edge << 10 | resolution << 8, 0);

    for (const std::vector<std::uint16_t>& words : events) {
        tdc.Clear();
        tdc.Enable();
        generator.Fire();
        Require(tdc.ReadHeader(), "the pulse's header comes first");
        Require(tdc.SingleWord() == (mode < 2), "the header tells the word format");
        Require(tdc.EdgeRecording() == edge && tdc.Resolution() == resolution,
                "the header tells edge and resolution");
        std::size_t hits = 0;
        for (int i = 0; i < kEventWords && tdc.ReadFifoHit(); ++i) {
            // The first word of a hit is always one of the pulse's own. (The second word of a
            // two-word hit is read without a test of Q: where the FIFO has none, it reads 0.)
            const std::size_t first = tdc.SingleWord() ? hits : 2 * hits;
            Require(first < words.size(), "a hit only from the pulse's own words");
            const std::uint16_t word = words[first];
            Require(tdc.HitChannel() == ((word >> 10) & 0x1F), "the channel is the word's");
            if (tdc.SingleWord()) {
                Require(tdc.HitTime() == (word & (edge != 0 ? 0x1FF : 0x3FF)),
                        "a single-word time is the word's");
                Require(tdc.HitEdge() == ((word >> 9) & 1), "the edge is the word's");
            } else {
                Require(tdc.HitTime() >= 0 && tdc.HitTime() <= 2 * 255 * 256,
                        "a two-word time is two bytes");
            }
            ++hits;
        }
    }
    return 0;
}
