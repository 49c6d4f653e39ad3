// The TDC's double-hit filter over any 64 event words (and any header before them), walked
// as the block-readout scans walk it: the walk always ends within the event, every accepted
// hit is the word at its place with a channel of 0 to 31 and a time within the header's
// range, channels never go down, a channel keeps at most two hits, at least 100 counts
// apart, and the walk leaves the filter empty, so that the same event walks the same again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "camac/CamTdc.h"

namespace {

using tdc3377_module::CamTdc;
using tdc3377_module::kEventWords;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

struct Hit {
    int channel;
    int time;
};

std::vector<Hit> Walk(CamTdc& tdc, bool& ended) {
    std::vector<Hit> hits;
    ended = false;
    for (int i = 0; i < kEventWords; ++i) {
        if (!tdc.NextHit(i)) {
            ended = true;
            break;
        }
        hits.push_back({tdc.HitChannel(), tdc.HitTime()});
    }
    return hits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CamTdc tdc(21);
    if (size < 2) {
        return 0;
    }
    tdc.DecodeHeader(static_cast<unsigned>(data[0] << 8U | data[1]));
    std::uint16_t words[kEventWords] = {};
    int count = 0;
    for (std::size_t i = 2; i + 1 < size && count < kEventWords; i += 2) {
        words[count++] = static_cast<std::uint16_t>(data[i] << 8U | data[i + 1]);
    }
    tdc.SetEventBufferForTest(words, count);

    bool ended = false;
    const std::vector<Hit> hits = Walk(tdc, ended);
    Require(ended, "the walk ends within the event");
    const int timeMask = tdc.EdgeRecording() != 0 ? 0x1FF : 0x3FF;
    int perChannel = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const Hit& hit = hits[i];
        Require(hit.channel == ((words[i] >> 10) & 0x1F), "the channel is the word's");
        Require(hit.time == (words[i] & timeMask), "the time is the word's");
        if (i == 0 || hit.channel != hits[i - 1].channel) {
            Require(i == 0 || hit.channel > hits[i - 1].channel, "channels never go down");
            perChannel = 1;
        } else {
            ++perChannel;
            Require(perChannel <= 2, "at most two hits per channel");
            const int apart = hit.time - hits[i - 1].time;
            Require(apart >= 100 || apart <= -100, "two hits of a channel 100 counts apart");
        }
    }

    bool endedAgain = false;
    const std::vector<Hit> again = Walk(tdc, endedAgain);
    Require(endedAgain && again.size() == hits.size(), "the filter is empty after a walk");
    for (std::size_t i = 0; i < hits.size(); ++i) {
        Require(again[i].channel == hits[i].channel && again[i].time == hits[i].time,
                "the same event walks the same");
    }
    return 0;
}
