// The crate's 32-channel multi-hit TDC of the 3377 type.
#pragma once

#include <cstdint>

#include "camac/Camac_73a.h"

namespace tdc3377_module {

// Words of one event: the block transfer reads at most this many, and a pulse's readout,
// by block or through the FIFO, walks at most this many hits.
inline constexpr int kEventWords = 64;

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

    void LoadMode(int mode);
    void SetResolution(short code);
    void SetEdge(short flag);
    void SetMaxHits(short n);
    void SetRequestDelay(int ns);
    void SetTimeout(int ns);

    // Event readout: one header read and one block transfer, then NextHit(0), NextHit(1), ...
    bool ReadEvent();
    // Decodes eventBuffer[index] through the double-hit filter; true for an accepted hit.
    bool NextHit(int index);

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
    int32_t station;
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

}  // namespace tdc3377_module
