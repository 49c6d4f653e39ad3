// The stand crate: construction, run settings, container pairs and the steps every
// measurement shares.
#include "crate/CCrate.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "camac/Camac_73a.h"
#include "crate/MeasurementTable.h"

namespace stand_crate {

namespace {

// The low 16 bits of value read as a signed 16-bit number, without relying on how the
// compiler narrows out-of-range values.
int16_t Low16(int32_t value) {
    const auto bits = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    return bits >= 0x8000u ? static_cast<int16_t>(static_cast<int32_t>(bits) - 0x10000)
                           : static_cast<int16_t>(bits);
}

// The crate's table of procedures: one entry per row of the measurement table, in its
// order, each naming the measurement whose procedure it is.
struct ProcedureEntry {
    Measurement measurement;
    void (CCrate::*procedure)();
};

constexpr ProcedureEntry kProcedures[] = {
    {Measurement::kCountVsDac, &CCrate::CountVsDac},
    {Measurement::kOutOfWindowVsDac, &CCrate::OutOfWindowVsDac},
    {Measurement::kTimeVsDac, &CCrate::TimeVsDac},
    {Measurement::kCountVsTime, &CCrate::CountVsTime},
    {Measurement::kTimeVsDelay, &CCrate::TimeVsDelay},
    {Measurement::kOutOfWindowVsThresholdUp, &CCrate::OutOfWindowVsThresholdUp},
    {Measurement::kOutOfWindowVsThresholdDown, &CCrate::OutOfWindowVsThresholdDown},
    {Measurement::kPulseBurst, &CCrate::PulseBurst},
};
static_assert(OneEntryPerMeasurement(kProcedures),
              "the crate's table of procedures needs one entry per row of the measurement table "
              "(crate/MeasurementTable.h), in its order");

}  // namespace

CCrate::CCrate() {
    // The settings hold their initial values from the member initialisers. The generator
    // comes first: constructing it opens the controller connection.
    generator = new le32_module::CLe32(23);
    tdc = new tdc3377_module::CamTdc(21);
    // Then the delay controller, which opens the port driver: the delay scan can run on
    // every crate, whoever made it.
    ownDelay = std::make_unique<CCntlDel>();
    delay = ownDelay.get();
    for (int slot = 0; slot < 2; ++slot) {
        countStorage[slot] = nullptr;
        timeStorage[slot] = nullptr;
        rmsStorage[slot] = nullptr;
        histogramStorage[slot] = nullptr;
    }
    measurement = NumberOf(kDefaultMeasurement);
    for (const ProcedureEntry& entry : kProcedures) {
        measurements[NumberOf(entry.measurement)] = [this, procedure = entry.procedure] {
            (this->*procedure)();
        };
    }
}

CCrate::~CCrate() {
    delete generator;
    delete tdc;
}

void CCrate::SetParameters(const RunParameters& p) {
    codeMin = Low16(p.codeMin);
    codeMax = Low16(p.codeMax);
    codeStep = Low16(p.codeStep);
    pulses = p.pulses;
    windowLow = WindowCounts(p.timeMin);
    windowHigh = WindowCounts(p.timeMax);
    thresholdCode = Low16(p.thresholdCode);
    tdc->SetStation(Low16(p.tdcStation));
    generator->SetStation(Low16(p.generatorStation));
    controlWord = p.controlWord;
    thresholdStation = Low16(p.thresholdStation);
    thresholdMin = Low16(p.thresholdMin);
    thresholdMax = Low16(p.thresholdMax);
    thresholdStep = Low16(p.thresholdStep);
    // The procedures that fire at one code fire at the first code of the range.
    currentCode = codeMin;
}

int16_t CCrate::WindowCounts(int32_t ns) {
    return Low16(2 * static_cast<int32_t>(Low16(ns)));
}

void CCrate::SetCountStorages(CountStorage* pair[2]) {
    countStorage[0] = pair[0];
    countStorage[1] = pair[1];
}

void CCrate::SetTimeStorages(TimeStorage* pair[2]) {
    timeStorage[0] = pair[0];
    timeStorage[1] = pair[1];
}

void CCrate::SetRmsStorages(TimeStorage* pair[2]) {
    rmsStorage[0] = pair[0];
    rmsStorage[1] = pair[1];
}

void CCrate::SetHistogramStorages(HistogramStorage* pair[2]) {
    histogramStorage[0] = pair[0];
    histogramStorage[1] = pair[1];
}

bool CCrate::PrepareTdc() {
    camac_controller::CamacInitialize();
    camac_controller::CamacSetBranch(1);
    for (bool& told : toldSilent) {
        told = false;
    }
    // Mode 1, 0.5 ns per count, at most 2 hits per channel, no edge recording, request
    // delay 550 ns, time-out 511 ns. A failed read-back does not stop the measurement, but
    // the observer hears of it: the scan's data would not mean what they seem to.
    tdc->SetModeLoadWatch(&modeLoadRelay);
    const bool verified = tdc->Setup(1, 0, kHitsKeptPerPulse, 0, 550, 511);
    // A stop during a mode load gave the set-up up: the scan ends at its first check point.
    if (StopRequested()) {
        return true;
    }
    // The set-up ends with an action at the TDC, a read-back or its enable.
    CheckAnswer(kTdcModule, tdc->Station(), "its set-up");
    if (!verified && !toldSilent[kTdcModule] && observer != nullptr) {
        observer->NotAnswering("TDC", tdc->Station(),
                               "its set-up did not verify: a setting read back differs from "
                               "the one written (mode 1, 0.5 ns, 2 hits per channel, no edges)");
    }
    return true;
}

void CCrate::ModeLoadRelay::WaitBegins(int station, int mostMilliseconds) {
    if (crate.observer != nullptr) {
        crate.observer->Waiting("TDC", station, "its mode load to complete", mostMilliseconds);
    }
}

void CCrate::CheckDelayUnit() {
    const std::string problem = CCntlDel::Problem();
    if (!problem.empty() && observer != nullptr) {
        observer->Unavailable("delay unit on the parallel port", problem.c_str());
    }
}

void CCrate::CheckAnswer(Watched module, int32_t station, const char* action) {
    if (toldSilent[module] || camac_controller::CamacLastQ()) {
        return;
    }
    toldSilent[module] = true;
    if (observer == nullptr) {
        return;
    }
    static const char* const kNames[kWatchedCount] = {"TDC", "generator", "threshold module"};
    const std::string what = std::string("no Q to ") + action;
    observer->NotAnswering(kNames[module], station, what.c_str());
}

void CCrate::ProgramThresholdModule() {
    le32_module::CLe32::SetDac2On(thresholdCode, thresholdStation);
    le32_module::CLe32::SetDac1On(0, thresholdStation);
    le32_module::CLe32::SetControlOn(0, thresholdStation);
    CheckAnswer(kThresholdModule, thresholdStation, "its control register write");
}

void CCrate::SetFirstDac(int16_t code) {
    generator->SetDac1Both(code);
    CheckAnswer(kGeneratorModule, generator->Station(), "its DAC setting");
}

void CCrate::ArmPoint() {
    SetFirstDac(currentCode);
    generator->SetControl(controlWord);
    generator->Fire();
    tdc->Clear();
    tdc->Enable();
    CheckAnswer(kTdcModule, tdc->Station(), "its enable");
}

bool CCrate::StepCode(int16_t& code, int step) {
    const int32_t next = static_cast<int32_t>(code) + step;
    if (next > INT16_MAX || next < INT16_MIN) {
        return false;
    }
    code = static_cast<int16_t>(next);
    return true;
}

int32_t CCrate::PointsUp(int32_t first, int32_t last, int32_t step, int32_t lowest) {
    if (first > last || step == 0) {
        return 0;
    }
    // A negative step walks away from last, down to the end of the code's range.
    const int64_t span =
        step > 0 ? static_cast<int64_t>(last) - first : static_cast<int64_t>(first) - lowest;
    const int64_t points = span / (step > 0 ? step : -static_cast<int64_t>(step)) + 1;
    return points > INT32_MAX ? INT32_MAX : static_cast<int32_t>(points);
}

int32_t CCrate::PointsDown(int16_t first, int16_t last, int16_t step, int16_t highest) {
    // The downward scan is the upward one of the negated codes.
    return PointsUp(-static_cast<int32_t>(first), -static_cast<int32_t>(last), step,
                    -static_cast<int32_t>(highest));
}

void CCrate::ReportStart(int32_t points, int32_t pulsesPerPoint) {
    pointsDone = 0;
    if (observer != nullptr) {
        observer->ScanStarted(points, pulsesPerPoint);
    }
}

void CCrate::ReportPoint(int32_t code) {
    ++pointsDone;
    if (observer != nullptr) {
        observer->PointStored(pointsDone, code);
    }
}

void CCrate::ZeroHistograms() {
    std::memset(histogram, 0, sizeof histogram);
}

}  // namespace stand_crate
