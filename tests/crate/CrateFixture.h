// A stand crate on the simulated stand with its eight containers, a pulse counter that can
// set the stop flag between pulses, and helpers to read the simulator's record of calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camac/CamTdc.h"
#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "platform/Wait.h"
#include "sim/SimControl.h"

namespace crate_test {

using stand_crate::CCrate;
using stand_crate::CountStorage;
using stand_crate::HistogramStorage;
using stand_crate::TimeStorage;

// A CAMAC action or port write as the simulator recorded it.
struct Action {
    int entry;
    int f;
    int n;
    int a;
    int data;
    int arg;
};

inline std::vector<Action> RecordedActions() {
    std::vector<Action> out;
    const int size = pelorin_sim_record_size();
    for (int i = 0; i < size; ++i) {
        SimCall call{};
        pelorin_sim_record_entry(i, &call);
        if (call.entry == kSimCssa || call.entry == kSimCsubc || call.entry == kSimWritePort) {
            out.push_back({call.entry, call.f, call.n, call.a, call.data, call.arg});
        }
    }
    return out;
}

// Index just past the end of the TDC set-up (its enable, F26 A1 at the TDC), or -1, in
// a list of actions or of recorded calls.
template <typename Call>
int AfterSetup(const std::vector<Call>& calls, int tdcStation = 21) {
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& x = calls[i];
        if (x.entry == kSimCssa && x.f == 26 && x.a == 1 && x.n == tdcStation) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

inline std::string Describe(const Action& x) {
    if (x.entry == kSimWritePort) {
        return "port " + std::to_string(x.arg) + " <- " + std::to_string(x.data);
    }
    return std::string(x.entry == kSimCsubc ? "block " : "") + "F" + std::to_string(x.f) + " N" +
           std::to_string(x.n) + " A" + std::to_string(x.a) + " d" + std::to_string(x.data);
}

// One event word in the single-word format: channel in bits 10 to 14, time in bits 0 to 9.
constexpr unsigned Word(int channel, int time) {
    return (static_cast<unsigned>(channel) << 10) | static_cast<unsigned>(time);
}

inline std::string Hex(unsigned word) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4) {
        s += digits[(word >> shift) & 0xFu];
    }
    return s;
}

// The simulator's events setting: one list of words per generator pulse.
inline std::string Events(const std::vector<std::vector<unsigned>>& events) {
    std::string s = "events=";
    for (size_t e = 0; e < events.size(); ++e) {
        if (e != 0) {
            s += '/';
        }
        for (size_t w = 0; w < events[e].size(); ++w) {
            if (w != 0) {
                s += ',';
            }
            s += Hex(events[e][w]);
        }
    }
    return s;
}

// What a scan told its observer, in order.
class RecordingObserver : public stand_crate::ScanObserver {
  public:
    void ScanStarted(int32_t points, int32_t pulsesPerPoint) override {
        ++starts;
        announcedPoints = points;
        announcedPulses = pulsesPerPoint;
        startedBeforeFirstPulse = pelorin_sim_pulse_count() == pulsesAtAttach;
    }
    void ScanSteps(stand_crate::ScanQuantity quantity) override {
        steps.push_back(quantity);
        stepsToldBeforeStart = starts == 0;
    }
    void PointStored(int32_t pointsDone, int32_t code) override {
        done.push_back(pointsDone);
        codes.push_back(code);
        pulsesAtPoint.push_back(pulses);
        pulses.clear();
    }
    void PulsesFired(int32_t pulsesDone) override { pulses.push_back(pulsesDone); }
    void NotAnswering(const char* module, int32_t station, const char* what) override {
        silent.push_back(std::string(module) + " " + std::to_string(station) + ": " + what);
    }

    int starts = 0;
    int32_t announcedPoints = -1;
    int32_t announcedPulses = -1;
    long pulsesAtAttach = pelorin_sim_pulse_count();
    bool startedBeforeFirstPulse = false;
    std::vector<stand_crate::ScanQuantity> steps;  // each ScanSteps
    bool stepsToldBeforeStart = false;
    std::vector<int32_t> done;   // pointsDone of each PointStored
    std::vector<int32_t> codes;  // code of each PointStored
    // The PulsesFired values reported during each stored point, and since the last one.
    std::vector<std::vector<int32_t>> pulsesAtPoint;
    std::vector<int32_t> pulses;
    std::vector<std::string> silent;  // "module station: what" of each NotAnswering
};

class CrateTest : public ::testing::Test {
  protected:
    static void NoWait(int) {}

    // Called after every generator pulse: counts it and sets the stop flag at the pulse
    // chosen by the test, or at the safety limit so that a scan that does not end fails
    // instead of hanging.
    static void OnPulse(long, void* context) {
        auto* self = static_cast<CrateTest*>(context);
        ++self->pulsesFired;
        if (self->onPulse) {
            self->onPulse(self->pulsesFired);
        }
        if (self->pulsesFired == self->stopAfterPulse || self->pulsesFired >= self->pulseLimit) {
            self->crate->SetStop(true);
        }
    }

    void SetUp() override {
        platform::SetWaitFunction(&CrateTest::NoWait);
        pelorin_sim_reset();
        tdc3377_module::CamTdc::ResetHitFilter();
        crate = std::make_unique<CCrate>();
        CountStorage* counts[2] = {&count[0], &count[1]};
        TimeStorage* times[2] = {&time[0], &time[1]};
        TimeStorage* rmss[2] = {&rms[0], &rms[1]};
        HistogramStorage* histograms[2] = {&histogram[0], &histogram[1]};
        crate->SetCountStorages(counts);
        crate->SetTimeStorages(times);
        crate->SetRmsStorages(rmss);
        crate->SetHistogramStorages(histograms);
        pelorin_sim_set_pulse_hook(&CrateTest::OnPulse, this);
    }

    void TearDown() override {
        pelorin_sim_set_pulse_hook(nullptr, nullptr);
        pelorin_sim_record(0);
        crate.reset();
        platform::SetWaitFunction(nullptr);
    }

    // Takes the run settings as the run sequence does and clears the stop flag.
    void Configure(const RunParameters& p) {
        crate->SetParameters(p);
        crate->SetStop(false);
    }

    // The measurement table's row named so. A name the table lacks fails the test (and
    // gives the first row, so that the test goes on to its end).
    static const stand_crate::MeasurementRow& Row(const char* name) {
        const stand_crate::MeasurementRow* row = stand_crate::FindMeasurement(name);
        if (row == nullptr) {
            ADD_FAILURE() << "the measurement table has no row " << name;
            return stand_crate::kMeasurements[0];
        }
        return *row;
    }

    // Runs the procedure of the measurement named so, through the crate's table of
    // procedures as the run sequence does.
    void RunProcedure(const char* name) { crate->measurements[Row(name).number](); }

    void Script(const std::vector<std::vector<unsigned>>& events) {
        ASSERT_EQ(pelorin_sim_configure(Events(events).c_str()), 1) << Events(events);
    }

    // Puts one marker row into each of the eight containers.
    void FillMarkers() {
        const int ints[16] = {-7};
        const float floats[16] = {-7.0f};
        for (int slot = 0; slot < 2; ++slot) {
            count[slot].Append(-99, ints);
            time[slot].Append(-99, floats);
            rms[slot].Append(-99, floats);
            histogram[slot].Append(-99.0f, ints);
        }
    }

    template <typename K, typename V>
    static std::vector<K> Keys(const storage_block::Storage<K, V>& s) {
        std::vector<K> keys;
        for (const auto& row : s.rows) {
            keys.push_back(row.key);
        }
        return keys;
    }

    std::unique_ptr<CCrate> crate;
    CountStorage count[2];
    TimeStorage time[2];
    TimeStorage rms[2];
    HistogramStorage histogram[2];
    long pulsesFired = 0;
    long stopAfterPulse = -1;
    long pulseLimit = 5000000;
    // Anything else a test does between pulses, given the number of pulses so far.
    std::function<void(long)> onPulse;
};

}  // namespace crate_test
