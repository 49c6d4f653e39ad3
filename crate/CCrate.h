// The test stand as one object: generator and TDC, the run settings, the result
// container pairs and the table of measurement procedures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "camac/CCntlDel.h"
#include "camac/CLe32.h"
#include "camac/CamTdc.h"
#include "crate/MeasurementTable.h"
#include "crate/RunParameters.h"
#include "crate/ScanObserver.h"
#include "storage/Storage.h"

namespace stand_crate {

using CountStorage = storage_block::Storage<int, int>;
using TimeStorage = storage_block::Storage<int, float>;
using HistogramStorage = storage_block::Storage<float, int>;

// The time window low to high, inclusive, for the times of event words (0 to 1023) as one
// unsigned compare per hit. A window with low above high holds no time: its low end is then
// put above every time a word can carry.
class Window {
  public:
    Window(int32_t low, int32_t high)
        : low(low <= high ? low : 1024),
          span(low <= high ? static_cast<uint32_t>(high - low) : 0) {}
    bool Holds(int32_t time) const {
        return static_cast<uint32_t>(time) - static_cast<uint32_t>(low) <= span;
    }

  private:
    int32_t low;
    uint32_t span;
};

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
    void SetStop(bool value) { stop.store(value); }
    // The stop request itself, for a signal handler or another thread to set while a
    // procedure runs; the procedures look at it at their check points.
    std::atomic<bool>& StopRequest() { return stop; }
    // Who is told about the scan's points and pulses; nullptr (the default): nobody.
    void SetObserver(ScanObserver* scanObserver) { observer = scanObserver; }

    bool PrepareTdc();
    // Slot 1 or 2 of a TDC channel 0 to 31; the channel becomes the one within the slot.
    int SplitChannel(int& channel) const {
        if (channel < 16) {
            return 1;
        }
        channel -= 16;
        return 2;
    }

    // Steps a 16-bit scan code by step. False, with the code unchanged, when the next code
    // would leave the signed 16-bit range: the scan has then measured its last code.
    static bool StepCode(int16_t& code, int step);
    // Points of a scan that starts at first and runs while the code is at most last, the
    // code stepped by step, and that ends where the next code would pass below lowest (a
    // negative step). 0 for an empty range, and for a step of 0, which never ends by itself.
    static int32_t PointsUp(int32_t first, int32_t last, int32_t step, int32_t lowest);
    // The same for a 16-bit scan that runs downwards while the code is at least last, the
    // code lowered by step after each point, ending where it would pass above highest.
    static int32_t PointsDown(int16_t first, int16_t last, int16_t step, int16_t highest);

    // The measurement procedures, in the order of the measurement table's rows; the crate's
    // table of procedures (crate/CCrate.cpp) names each with its measurement.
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

    // The end of the hit-time window in TDC counts of 0.5 ns that SetParameters makes of one
    // given in ns (windowLow, windowHigh).
    static int16_t WindowCounts(int32_t ns);
    // An end of the window as the time statistics apply it: held to their histogram's bins.
    static int16_t InHistogram(int16_t counts);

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
    // Lock-free, so that a signal handler may set it.
    std::atomic<bool> stop{true};
    bool dataReady = true;
    bool done = true;
    tdc3377_module::CamTdc* tdc = nullptr;
    le32_module::CLe32* generator = nullptr;
    // The delay controller that the delay scan loads: the crate's own, made with the crate,
    // unless another one is put here. Never null after construction.
    CCntlDel* delay = nullptr;
    int32_t measurement = NumberOf(kDefaultMeasurement);
    // Entry i runs the procedure of the measurement table's row number i on this crate (the
    // crate's table of procedures, crate/CCrate.cpp).
    std::function<void()> measurements[kMeasurementCount];
    CountStorage* countStorage[2] = {nullptr, nullptr};
    TimeStorage* timeStorage[2] = {nullptr, nullptr};
    TimeStorage* rmsStorage[2] = {nullptr, nullptr};
    HistogramStorage* histogramStorage[2] = {nullptr, nullptr};

  private:
    static_assert(std::atomic<bool>::is_always_lock_free,
                  "the stop request is set from signal handlers");

    // How the FIFO readout starts each pulse.
    enum class FifoArming {
        kClear,           // TDC clear, generator pulse, header read
        kClearAndEnable,  // TDC clear, TDC enable, generator pulse, header read
    };

    // The scan-point loop of the stepped procedures, defined with the walks it takes in
    // crate/ScanPoints.h. It tells the observer what the walk steps and how many points it
    // has, then for each key of the walk (written to key, which procedures that arm the
    // generator at currentCode pass): the stop check, measure(key), which returns false
    // when a stop cut the point short and it is not to be stored, store(key), the
    // observer's PointStored and the step to the next key. True when the walk ended by
    // itself, false when a stop ended it.
    template <typename Walk, typename Measure, typename Store>
    bool ScanPoints(const Walk& walk, typename Walk::Key& key, Measure&& measure, Store&& store);

    // The pulse loops shared by the procedures. Each fires `pulses` pulses at the present
    // settings, with a stop check before every pulse, and hands every hit of a pulse to
    // onHit(slot, channel, time): slot 0 or 1, channel 0 to 15 within the slot, time in TDC
    // counts. False when the stop flag ended the loop.
    // Block transfer: TDC clear, generator pulse, event read, then the hits that the
    // double-hit filter accepts, as onHit(tdcChannel, time): the TDC channel 0 to 31, which
    // SplitChannel splits (slot 1's sixteen first), so that a per-channel array of both slots
    // takes the hit without a split.
    template <typename OnHit>
    bool PulsesByBlock(OnHit&& onHit);
    // FIFO: the pulse as arming says, then the hits read one by one while the TDC has any.
    template <typename OnHit>
    bool PulsesByFifo(FifoArming arming, OnHit&& onHit);

    bool StopRequested() const { return stop.load(std::memory_order_relaxed); }
    // Tells the observer, if any, that a scan of points starts, and counts from zero.
    void ReportStart(int32_t points, int32_t pulsesPerPoint);
    // Tells the observer that the point of code has its rows in the containers.
    void ReportPoint(int32_t code);
    // Tells the observer, every 256 pulses, how many pulses the current point has fired.
    void ReportPulses(int32_t pulsesDone) {
        if (observer != nullptr && (pulsesDone & 0xFF) == 0) {
            observer->PulsesFired(pulsesDone);
        }
    }

    // The modules whose answers the scans watch.
    enum Watched { kTdcModule, kGeneratorModule, kThresholdModule, kWatchedCount };
    // Looks at the Q of the action just made at module (at station); without Q, tells the
    // observer once per scan. The action itself is one the procedure makes anyway.
    void CheckAnswer(Watched module, int32_t station, const char* action);

    // The generator's first DAC of both chips to code, its answer watched.
    void SetFirstDac(int16_t code);
    // Programs the threshold module at thresholdStation before a DAC scan: second DAC of both
    // chips to thresholdCode, first DAC to 0, control register to 0.
    void ProgramThresholdModule();
    // Arms the generator at currentCode for one point of a DAC scan and fires its first
    // pulse, which the TDC clear and enable that follow throw away.
    void ArmPoint();
    // The threshold scans: at each threshold the generator's second DAC to it, the
    // out-of-window counts, and both rows keyed by it; from thresholdMin up to thresholdMax,
    // or downwards from thresholdMax to thresholdMin.
    void ScanThresholds(bool downwards);
    // One point of a time scan: mean and RMS hit time per channel, slot 1's and slot 2's.
    struct TimePoint {
        float mean[2][16];
        float rms[2][16];
    };
    // Appends the point's means and RMS values, both slots, keyed by key.
    void StoreTimes(int32_t key, const TimePoint& point);
    // Zeroes both working histograms.
    void ZeroHistograms();
    // Adds one hit to the working histogram of its slot (0 or 1). A time outside 0 to 1023
    // has no bin and is not entered anywhere.
    void EnterHit(int slot, int channel, int32_t time) {
        if (time >= 0 && time <= 1023) {
            ++histogram[slot][time][channel];
        }
    }

    // Working histograms of the hit-time histogram: 1024 time bins by 16 channels per slot.
    int32_t histogram[2][1024][16] = {};

    // The time statistics' working state, kept so that a point costs in proportion to its
    // hits: per TDC channel the hit count of each time bin, and the bins that have hits in
    // the order of their first hit. All counts are zero between points.
    struct TimeBins {
        int32_t counts[32][1024];
        uint16_t used[32][1024];
        int32_t usedCount[32];

        // Adds one hit; a time outside 0 to 1023 has no bin and is not entered anywhere.
        void Enter(int32_t channel, int32_t time) {
            if (time >= 0 && time <= 1023 && counts[channel][time]++ == 0) {
                used[channel][usedCount[channel]++] = static_cast<uint16_t>(time);
            }
        }
        // Back to all counts zero.
        void Reset();
    };
    std::unique_ptr<TimeBins> timeBins;
    ScanObserver* observer = nullptr;
    // Tells the observer of the TDC's mode-load wait, and gives the load up on a stop.
    class ModeLoadRelay : public tdc3377_module::ModeLoadWatch {
      public:
        explicit ModeLoadRelay(CCrate& crate) : crate(crate) {}
        void WaitBegins(int station, int mostMilliseconds) override;
        bool GiveUp() override { return crate.StopRequested(); }

      private:
        CCrate& crate;
    };
    ModeLoadRelay modeLoadRelay{*this};
    // Tells the observer when the delay unit cannot be loaded (no port library, no driver).
    void CheckDelayUnit();
    // The delay controller made with the crate.
    std::unique_ptr<CCntlDel> ownDelay;
    int32_t pointsDone = 0;
    // Which modules were found not answering in this scan: each is told once.
    bool toldSilent[kWatchedCount] = {};
};

template <typename OnHit>
bool CCrate::PulsesByBlock(OnHit&& onHit) {
    for (int32_t pulse = 0; pulse < pulses; ++pulse) {
        if (StopRequested()) {
            return false;
        }
        tdc->Clear();
        generator->Fire();
        tdc->ReadEvent();
        tdc->WalkEvent(onHit);
        ReportPulses(pulse + 1);
    }
    return true;
}

template <typename OnHit>
bool CCrate::PulsesByFifo(FifoArming arming, OnHit&& onHit) {
    for (int32_t pulse = 0; pulse < pulses; ++pulse) {
        if (StopRequested()) {
            return false;
        }
        tdc->Clear();
        if (arming == FifoArming::kClearAndEnable) {
            tdc->Enable();
        }
        generator->Fire();
        tdc->ReadHeader();
        for (int i = 0; i < tdc3377_module::kEventWords && tdc->ReadFifoHit(); ++i) {
            int channel = tdc->HitChannel();
            const int slot = SplitChannel(channel);
            onHit(slot - 1, channel, tdc->HitTime());
        }
        ReportPulses(pulse + 1);
    }
    return true;
}

}  // namespace stand_crate
