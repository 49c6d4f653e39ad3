// The crate's 32-channel multi-hit TDC of the 3377 type.
#pragma once

#include <cstdint>

#include "camac/Camac_73a.h"

namespace tdc3377_module {

// Words of one event: the block transfer reads at most this many, and a pulse's readout,
// by block or through the FIFO, walks at most this many hits.
inline constexpr int kEventWords = 64;

// Who hears of a mode load's wait, which takes up to ten seconds: told when the wait begins,
// and asked in every slice of it (a tenth of a second) whether to give the load up, so that
// an operator's stop is acted on at once.
class ModeLoadWatch {
  public:
    virtual ~ModeLoadWatch() = default;
    // The wait begins: the module at station, at most mostMilliseconds.
    virtual void WaitBegins(int station, int mostMilliseconds) = 0;
    // True when the load is to be given up; the module is then left as a load that did not
    // complete leaves it.
    virtual bool GiveUp() = 0;
};

class CamTdc : public camac_controller::CCamac {
  public:
    explicit CamTdc(int station);
    ~CamTdc() override;

    void SetStation(short n);
    int Station() const { return station; }

    // Programs and verifies mode, hits per channel, resolution and edge recording, sets
    // request delay and time-out, then clears and enables. False when a read-back differs.
    bool Setup(int mode, short resolution, short maxHits, short edge, int requestDelayNs,
               int timeoutNs);

    void Clear();
    void Enable();
    uint16_t ReadRegister(int a);
    void WriteRegister(int value, int a);

    int GetMode();
    short GetResolution();
    short GetEdge();
    short GetMaxHits();

    // The mode load: a second's wait before each of at most ten completion tests (F13). With
    // a watch, it is told of the wait and can cut it short (no further test is made then).
    void LoadMode(int mode);
    // The watch of the mode loads to come; null: none (the wait is never cut short).
    void SetModeLoadWatch(ModeLoadWatch* watch) { modeLoadWatch = watch; }
    void SetResolution(short code);
    void SetEdge(short flag);
    void SetMaxHits(short n);
    void SetRequestDelay(int ns);
    void SetTimeout(int ns);

    // Event readout: one header read and one block transfer, then NextHit(0), NextHit(1), ...
    bool ReadEvent();
    // Decodes eventBuffer[index] through the double-hit filter; true for an accepted hit.
    bool NextHit(int index);
    // The walk NextHit(0), NextHit(1), ... makes up to its first false, in one pass:
    // onHit(channel, time) for every accepted hit, and the filter, HitChannel and HitTime
    // left as that walk leaves them.
    template <typename OnHit>
    void WalkEvent(OnHit&& onHit);

    // FIFO readout: ReadHeader(), then ReadFifoHit() while true.
    bool ReadHeader();
    bool ReadFifoHit();

    int32_t HitChannel() const { return hitChannel; }
    int32_t HitTime() const { return hitTime; }
    int32_t HitEdge() const { return hitEdge; }
    // Length of one TDC count in ns: 0.5 x 2^resolution.
    float TimeBinNs() const;

    // Read-only views for tests and callers that inspect the decoded state.
    const uint16_t* EventBuffer() const { return eventBuffer; }
    bool SingleWord() const { return singleWord; }
    short EdgeRecording() const { return edgeRecording; }
    short Resolution() const { return resolution; }
    short MaxHits() const { return maxHits; }
    int Mode() const { return mode; }

    bool DecodeHeader(unsigned word);
    void ClearEventBuffer();
    bool DecodeSingleWord(unsigned word);
    bool DecodeWordHalf(unsigned word);

    // Lets a test place event words as a block transfer would have left them.
    void SetEventBufferForTest(const uint16_t* words, int count);
    // Empties the module-wide double-hit filter, as at program start.
    static void ResetHitFilter();

  private:
    // The double-hit filter: one for the process, shared by every TDC object.
    struct HitFilter {
        int32_t lastChannel = -1;      // channel of the last accepted hit of the event; -1 none
        int32_t previousChannel = -1;  // channel of the accepted hit before it; -1 none
        int32_t lastTime = 0;          // time of the last accepted hit
    };
    static HitFilter filter;
    // Empties the filter at the end of an event's walk; false, NextHit's answer there.
    static bool EndEvent();

    // NextHit's checks for eventBuffer[index], index 1 to 63, whose channel is not above
    // last, the channel of word index - 1, in a walk that started with an empty filter.
    bool AcceptsAtOrBelow(int index, int32_t last, unsigned timeMask) const;
    // Ends a walk at eventBuffer[index], decoded into HitChannel and HitTime; lastTime is
    // the time of the last accepted hit, which the filter keeps.
    void EndWalk(int index, int32_t lastTime, unsigned timeMask);

    // Waits milliseconds in slices, asking the watch between them; false when it gave up.
    bool WaitForModeLoad(int milliseconds);

    int32_t station;
    ModeLoadWatch* modeLoadWatch = nullptr;
    int32_t hitChannel = 0;
    int32_t hitTime = 0;
    int32_t mode;
    int32_t hitEdge = 0;
    uint16_t eventBuffer[kEventWords] = {};
    bool singleWord = true;
    short edgeRecording;
    short resolution;
    short maxHits;
};

template <typename OnHit>
void CamTdc::WalkEvent(OnHit&& onHit) {
    if (filter.lastChannel != -1 || filter.previousChannel != -1) {
        // An earlier walk was left unfinished: on from where its filter stands.
        for (int i = 0; i < kEventWords && NextHit(i); ++i) {
            onHit(hitChannel, hitTime);
        }
        return;
    }
    const unsigned timeMask = edgeRecording != 0 ? 0x1FFU : 0x3FFU;
    unsigned word = eventBuffer[0];
    // Only the first word can be a zero word that the filter would take: later, a zero word
    // (channel 0) is never above the last channel, and goes through the full checks.
    if (word == 0 && eventBuffer[1] == 0) {
        EndWalk(0, filter.lastTime, timeMask);
        return;
    }
    unsigned last = (word >> 10) & 0x1F;  // eventBuffer[index] is accepted, on channel last
    int index = 0;
    // Two words a round while both lie before the last word: one bound check per two hits.
    while (index < kEventWords - 3) {
        onHit(static_cast<int32_t>(last), static_cast<int32_t>(word & timeMask));
        const unsigned first = eventBuffer[index + 1];
        const unsigned firstChannel = (first >> 10) & 0x1F;
        // The common case: the next hit is on a higher channel.
        if (firstChannel <= last &&
            !AcceptsAtOrBelow(index + 1, static_cast<int32_t>(last), timeMask)) {
            EndWalk(index + 1, static_cast<int32_t>(word & timeMask), timeMask);
            return;
        }
        onHit(static_cast<int32_t>(firstChannel), static_cast<int32_t>(first & timeMask));
        word = eventBuffer[index + 2];
        last = (word >> 10) & 0x1F;
        if (last <= firstChannel &&
            !AcceptsAtOrBelow(index + 2, static_cast<int32_t>(firstChannel), timeMask)) {
            EndWalk(index + 2, static_cast<int32_t>(first & timeMask), timeMask);
            return;
        }
        index += 2;
    }
    for (;;) {
        if (index == kEventWords - 1) {
            // The last word is taken but not handed on.
            EndWalk(index, static_cast<int32_t>(word & timeMask), timeMask);
            return;
        }
        onHit(static_cast<int32_t>(last), static_cast<int32_t>(word & timeMask));
        const unsigned previousWord = word;
        word = eventBuffer[++index];
        const unsigned channel = (word >> 10) & 0x1F;
        if (channel <= last && !AcceptsAtOrBelow(index, static_cast<int32_t>(last), timeMask)) {
            EndWalk(index, static_cast<int32_t>(previousWord & timeMask), timeMask);
            return;
        }
        last = channel;
    }
}

}  // namespace tdc3377_module
