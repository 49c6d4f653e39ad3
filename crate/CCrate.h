// The test stand as one object: generator and TDC, the run settings, the result
// container pairs and the table of eight measurement procedures.
#pragma once

#include <cstdint>
#include <functional>

#include "camac/CCntlDel.h"
#include "camac/CLe32.h"
#include "camac/CamTdc.h"
#include "crate/RunParameters.h"
#include "storage/Storage.h"

namespace stand_crate {

using CountStorage = storage_block::Storage<int, int>;
using TimeStorage = storage_block::Storage<int, float>;
using HistogramStorage = storage_block::Storage<float, int>;

class CCrate {
  public:
    CCrate();
    virtual ~CCrate();
    CCrate(const CCrate&) = delete;
    CCrate& operator=(const CCrate&) = delete;

    void SetParameters(const RunParameters& p);
    void SetMeasurement(int index) { measurement = index; }
    int GetMeasurement() const { return measurement; }

    void SetCountStorages(CountStorage* pair[2]);
    void SetTimeStorages(TimeStorage* pair[2]);
    void SetRmsStorages(TimeStorage* pair[2]);
    void SetHistogramStorages(HistogramStorage* pair[2]);
    void SetStop(bool value) { stop = value; }

    bool PrepareTdc();
    int SplitChannel(int& channel);

    // Steps a 16-bit scan code by step. False, with the code unchanged, when the next code
    // would leave the signed 16-bit range: the scan has then measured its last code.
    static bool StepCode(int16_t& code, int step);

    // The measurement procedures, entries 0 to 7 of the table.
    void CountVsDac();
    void OutOfWindowVsDac();
    void TimeVsDac();
    void CountVsTime();
    void TimeVsDelay();
    void OutOfWindowVsThresholdUp();
    void OutOfWindowVsThresholdDown();
    void PulseBurst();

    // Per-point operations shared by the procedures. TimeStatistics returns false when the
    // stop flag cut it short; the arrays are then not valid.
    bool TimeStatistics(float mean1[16], float mean2[16], float rms1[16], float rms2[16]);
    void CountOutOfWindow(int slot1[16], int slot2[16]);

    int16_t currentCode = 0;
    int32_t pulses = 100;  // kept in 32 bits: the help text promises 100,000 pulses
    int16_t codeMin = 0;
    int16_t codeMax = 1023;
    int16_t codeStep = 25;
    int32_t controlWord = 3;
    int16_t thresholdCode = 100;
    int16_t thresholdMin = 0;
    int16_t thresholdMax = 255;
    int16_t thresholdStep = 20;
    int16_t thresholdStation = 23;
    int16_t windowLow = 0;
    int16_t windowHigh = 1000;
    bool stop = true;
    bool dataReady = true;
    bool done = true;
    tdc3377_module::CamTdc* tdc = nullptr;
    le32_module::CLe32* generator = nullptr;
    // The delay controller that the delay scan loads; set at start-up, not owned.
    CCntlDel* delay = nullptr;
    int32_t measurement = 0;
    std::function<void()> measurements[8];
    CountStorage* countStorage[2] = {nullptr, nullptr};
    TimeStorage* timeStorage[2] = {nullptr, nullptr};
    TimeStorage* rmsStorage[2] = {nullptr, nullptr};
    HistogramStorage* histogramStorage[2] = {nullptr, nullptr};

  private:
    // Programs the threshold module at thresholdStation before a DAC scan: second DAC of both
    // chips to thresholdCode, first DAC to 0, control register to 0.
    void ProgramThresholdModule();
    // Arms the generator at currentCode for one point of a DAC scan and fires its first
    // pulse, which the TDC clear and enable that follow throw away.
    void ArmPoint();
    // One point of a threshold scan: the generator's second DAC to h, the out-of-window
    // counts, and both rows keyed by h.
    void CountAtThreshold(int16_t h);
    // Zeroes both working histograms.
    void ZeroHistograms();
    // Adds one hit to the working histogram of its slot. A time outside 0 to 1023 has no
    // bin and is not entered anywhere.
    void EnterHit(int32_t channel, int32_t time);
    // Counts one hit into slot1 or slot2 by its TDC channel.
    void CountHit(int32_t channel, int slot1[16], int slot2[16]);

    // Working histograms of the time statistics and the hit-time histogram, reused from
    // point to point: 1024 time bins by 16 channels per slot.
    int32_t histogram[2][1024][16] = {};
};

}  // namespace stand_crate
