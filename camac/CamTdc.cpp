/*
 * Programs a TDC over CAMAC and turns its event words into channels and times. Setup loads the
 * mode if needed, writes and verifies the main settings, then clears and enables the module. An
 * event is read either as a block, by ReadEvent and then NextHit from index 0 up, or word by word,
 * by ReadHeader and then ReadFifoHit. Both paths decode the header first, because its edge flag
 * and word format decide how data words are split. Only the block path uses the double-hit filter,
 * which is shared by the whole process, so the walks of two events must not be interleaved.
 */
#include "camac/CamTdc.h"

#include <cstring>

#include "platform/Wait.h"

namespace tdc3377_module {

namespace {

using camac_controller::CamacQ;
using camac_controller::CamacRead;
using camac_controller::CamacReread;
using camac_controller::CamacWrite;

// Control register 0: resolution in bits 8-9, edge recording in bit 10, mode in bits 14-15.
constexpr unsigned kResolutionMask = 0x0300;
constexpr unsigned kEdgeMask = 0x0400;
constexpr unsigned kModeMask = 0xC000;
// Control register 2: maximum hits per channel in bits 0-3.
constexpr unsigned kMaxHitsMask = 0x000F;

constexpr int kModeLoadTries = 10;
constexpr int kModeLoadWaitMs = 1000;
// The wait before each test is made in slices this long, with the watch asked between them.
constexpr int kModeLoadSliceMs = 100;

}  // namespace

CamTdc::HitFilter CamTdc::filter;

// Ends the walk through an event: the filter is empty for the next one.
bool CamTdc::EndEvent() {
    // lastTime may stay as it is: it is compared only after a hit on the same channel has been
    // accepted, which sets it anew.
    filter.lastChannel = -1;
    filter.previousChannel = -1;
    return false;
}

CamTdc::CamTdc(int station)
    : station(station), mode(1), edgeRecording(0), resolution(0), maxHits(1) {}

CamTdc::~CamTdc() = default;

void CamTdc::SetStation(short n) {
    station = n;
}

bool CamTdc::Setup(int mode, short resolution, short maxHits, short edge, int requestDelayNs,
                   int timeoutNs) {
    if (GetMode() != mode) {
        LoadMode(mode);
    }
    // LoadMode returns no result, so a load that failed or was given up shows only in this second
    // read.
    if (GetMode() != mode) {
        return false;
    }
    SetMaxHits(maxHits);
    // Compared with the argument, not the clamped value: 20 is written as 16 and so fails here.
    if (GetMaxHits() != maxHits) {
        return false;
    }
    SetResolution(resolution);
    if (GetResolution() != resolution) {
        return false;
    }
    SetEdge(edge);
    if (GetEdge() != edge) {
        return false;
    }
    SetRequestDelay(requestDelayNs);
    SetTimeout(timeoutNs);
    Clear();
    Enable();
    return true;
}

void CamTdc::Clear() {
    CamacWrite(0, 0, 9, station);
}

void CamTdc::Enable() {
    CamacWrite(0, 1, 26, station);
}

uint16_t CamTdc::ReadRegister(int a) {
    return CamacRead(a, 1, station);
}

void CamTdc::WriteRegister(int value, int a) {
    CamacWrite(value, a, 17, station);
}

int CamTdc::GetMode() {
    mode = (ReadRegister(0) >> 14) & 0x3;
    return mode;
}

short CamTdc::GetResolution() {
    resolution = static_cast<short>((ReadRegister(0) & kResolutionMask) >> 8);
    return resolution;
}

short CamTdc::GetEdge() {
    edgeRecording = static_cast<short>((ReadRegister(0) & kEdgeMask) >> 10);
    return edgeRecording;
}

short CamTdc::GetMaxHits() {
    const short hits = static_cast<short>(ReadRegister(2) & kMaxHitsMask);
    // Four bits cannot hold 16, so 0 stands for it: SetMaxHits(16) writes 16 & 0x0F = 0, which
    // becomes 16 again here.
    maxHits = hits == 0 ? 16 : hits;
    return maxHits;
}

void CamTdc::LoadMode(int mode) {
    Clear();
    CamacWrite(0, 0, 30, station);
    CamacWrite(0, 0, 20 + mode, station);
    CamacWrite(0, 0, 25, station);
    if (modeLoadWatch != nullptr) {
        modeLoadWatch->WaitBegins(station, kModeLoadTries * kModeLoadWaitMs);
    }
    for (int attempt = 0; attempt < kModeLoadTries; ++attempt) {
        // Giving up skips the completion test but still reaches the Clear below.
        if (!WaitForModeLoad(kModeLoadWaitMs)) {
            break;
        }
        CamacWrite(0, 0, 13, station);
        if (CamacQ()) {
            break;
        }
    }
    Clear();
}

bool CamTdc::WaitForModeLoad(int milliseconds) {
    if (modeLoadWatch == nullptr) {
        platform::Wait(milliseconds);
        return true;
    }
    for (int waited = 0; waited < milliseconds; waited += kModeLoadSliceMs) {
        if (modeLoadWatch->GiveUp()) {
            return false;
        }
        platform::Wait(milliseconds - waited < kModeLoadSliceMs ? milliseconds - waited
                                                                : kModeLoadSliceMs);
    }
    // Asked once more after the last slice, so that a stop during it still prevents the next test.
    return !modeLoadWatch->GiveUp();
}

// The setters of registers 0 and 2 read their register and change only their own field,
// so that one setting does not undo another written before it. The mode bits of register 0
// are read-only (only a mode load sets them) and are left out of the word written.
void CamTdc::SetResolution(short code) {
    if (code > 3) {
        code = 3;
    }
    const unsigned word = ReadRegister(0);
    const unsigned field = (static_cast<unsigned>(code) << 8) & kResolutionMask;
    WriteRegister(static_cast<int>((word & ~(kResolutionMask | kModeMask)) | field), 0);
    resolution = static_cast<short>(field >> 8);
}

void CamTdc::SetEdge(short flag) {
    const unsigned word = ReadRegister(0);
    if (flag < 2) {
        const unsigned field = (static_cast<unsigned>(flag) << 10) & kEdgeMask;
        WriteRegister(static_cast<int>((word & ~(kEdgeMask | kModeMask)) | field), 0);
    }
}

void CamTdc::SetMaxHits(short n) {
    if (n > 16) {
        n = 16;
    }
    const unsigned word = ReadRegister(2);
    const unsigned field = static_cast<unsigned>(n) & kMaxHitsMask;
    WriteRegister(static_cast<int>((word & ~kMaxHitsMask) | field), 2);
}

void CamTdc::SetRequestDelay(int ns) {
    // Steps of 50 ns above 25 ns, rounded down: 125 gives 2, and so does 170 (145 / 50).
    WriteRegister((ns - 25) / 50, 4);
}

void CamTdc::SetTimeout(int ns) {
    // The whole register is the time-out; the read keeps the module's action sequence.
    (void)ReadRegister(3);
    // Dropping the low four bits makes steps of 8 ns: 100 gives 200, masked to 192, which is 96
    // ns. ns must stay below 32768, or the doubled value outgrows 16 bits.
    WriteRegister((2 * ns) & 0xFFF0, 3);
}

bool CamTdc::ReadEvent() {
    // Words that the transfer does not fill must be zero, since two zero words in a row end the
    // walk in NextHit.
    ClearEventBuffer();
    if (!DecodeHeader(CamacRead(0, 0, station))) {
        return false;
    }
    CamacBlockRead(0, eventBuffer, kEventWords);
    return true;
}

bool CamTdc::NextHit(int index) {
    if (index < 0 || index >= kEventWords) {
        return false;
    }
    const unsigned word = eventBuffer[index];
    // Set before the checks, so after a refusal HitChannel and HitTime describe the refused word.
    hitChannel = static_cast<int32_t>((word >> 10) & 0x1F);
    hitTime = static_cast<int32_t>(edgeRecording != 0 ? (word & 0x1FF) : (word & 0x3FF));

    // A single zero word can be a hit on channel 0 at time 0; only a second zero after it marks
    // the end of the data.
    if (word == 0 && index != kEventWords - 1 && eventBuffer[index + 1] == 0) {
        return EndEvent();
    }
    // A refused word ends the whole walk and is not skipped, here because channels must not fall
    // within an event.
    if (hitChannel < filter.lastChannel) {
        return EndEvent();
    }
    if (hitChannel == filter.lastChannel) {
        if (filter.previousChannel == filter.lastChannel) {
            return EndEvent();
        }
        // A second hit must lie at least 100 counts from the first, either way: after time 300,
        // times 201 to 399 end the walk, while 200 and 400 pass.
        if (filter.lastTime - 100 < hitTime && hitTime < filter.lastTime + 100) {
            return EndEvent();
        }
    }
    filter.lastTime = hitTime;
    // Must come before lastChannel is overwritten, or a third hit on a channel could not be told
    // from a second.
    filter.previousChannel = filter.lastChannel;
    filter.lastChannel = hitChannel;
    // The last word passes the checks but is answered with false, so 64 acceptable words give 63
    // hits.
    if (index == kEventWords - 1) {
        return EndEvent();
    }
    return true;
}

// Works without the filter's fields: a walk stops at its first refusal, so the words before index
// were all accepted and the buffer itself holds the last two hits.
bool CamTdc::AcceptsAtOrBelow(int index, int32_t last, unsigned timeMask) const {
    const unsigned word = eventBuffer[index];
    const auto channel = static_cast<int32_t>((word >> 10) & 0x1F);
    const auto time = static_cast<int32_t>(word & timeMask);
    if (word == 0 && index != kEventWords - 1 && eventBuffer[index + 1] == 0) {
        return false;
    }
    if (channel < last) {
        return false;
    }
    // The same channel as the last hit: words index - 1 and index - 2 were both accepted.
    const int32_t previous =
        index >= 2 ? static_cast<int32_t>((eventBuffer[index - 2] >> 10) & 0x1F) : -1;
    if (previous == last) {
        return false;
    }
    const auto lastTime = static_cast<int32_t>(eventBuffer[index - 1] & timeMask);
    return !(lastTime - 100 < time && time < lastTime + 100);
}

void CamTdc::EndWalk(int index, int32_t lastTime, unsigned timeMask) {
    const unsigned word = eventBuffer[index];
    hitChannel = static_cast<int32_t>((word >> 10) & 0x1F);
    hitTime = static_cast<int32_t>(word & timeMask);
    filter.lastTime = lastTime;
    EndEvent();
}

bool CamTdc::ReadHeader() {
    return DecodeHeader(CamacRead(0, 0, station));
}

bool CamTdc::ReadFifoHit() {
    const unsigned word = CamacReread();
    if (!CamacQ()) {
        return false;
    }
    hitChannel = static_cast<int32_t>((word >> 10) & 0x1F);
    if (singleWord) {
        return DecodeSingleWord(word);
    }
    if (!DecodeWordHalf(word)) {
        return false;
    }
    const int32_t firstHalf = hitTime;
    const unsigned second = CamacReread();
    if (!DecodeWordHalf(second)) {
        return false;
    }
    // The halves carry the low and the high byte, so they add up in either order: byte 44 gives
    // 44, byte 1 with bit 8 set gives 256, together 300.
    hitTime += firstHalf;
    return true;
}

float CamTdc::TimeBinNs() const {
    // Resolution 2 gives 0.5 x 4 = 2 ns. DecodeHeader replaces the resolution, so the result
    // belongs to the latest header.
    return 0.5F * static_cast<float>(1 << (resolution & 0x3));
}

// Bit 15 marks a header. The fields are overwritten even when it is clear.
bool CamTdc::DecodeHeader(unsigned word) {
    edgeRecording = static_cast<short>((word >> 10) & 0x1);
    resolution = static_cast<short>((word >> 8) & 0x3);
    singleWord = (word & 0x4000) == 0;
    return (word & 0x8000) != 0;
}

void CamTdc::ClearEventBuffer() {
    static constexpr uint16_t kZeros[kEventWords] = {};
    std::memcpy(eventBuffer, kZeros, sizeof eventBuffer);
}

bool CamTdc::DecodeSingleWord(unsigned word) {
    if ((word & 0x8000) != 0) {
        return false;
    }
    // With edge recording, bit 9 is the edge and not part of the time: 0x0264 is time 100 with it,
    // 612 without.
    hitTime = static_cast<int32_t>(edgeRecording != 0 ? (word & 0x1FF) : (word & 0x3FF));
    hitEdge = static_cast<int32_t>((word >> 9) & 0x1);
    return true;
}

bool CamTdc::DecodeWordHalf(unsigned word) {
    if ((word & 0x8000) != 0) {
        return false;
    }
    const int32_t byte = static_cast<int32_t>(word & 0xFF);
    hitTime = (word & 0x100) != 0 ? byte * 256 : byte;
    hitEdge = static_cast<int32_t>((word >> 9) & 0x1);
    return true;
}

void CamTdc::SetEventBufferForTest(const uint16_t* words, int count) {
    ClearEventBuffer();
    for (int i = 0; i < count && i < kEventWords; ++i) {
        eventBuffer[i] = words[i];
    }
}

void CamTdc::ResetHitFilter() {
    // Unlike EndEvent, this also sets lastTime back to 0.
    filter = HitFilter();
}

}  // namespace tdc3377_module
