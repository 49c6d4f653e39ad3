// The run's results and the files they go to: the eight result containers the crate fills,
// and the result files as they grow, each created as a partial file before the first pulse,
// given the rows of every point as it is stored, and put in its final place at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "crate/ScanObserver.h"
#include "guard/KeptFiles.h"
#include "run_control/Bookkeeping.h"
#include "run_control/ProgressLine.h"
#include "run_control/ResultFile.h"
#include "run_control/RunFiles.h"
#include "run_control/RunRecord.h"
#include "run_control/RunState.h"

// The eight result containers of one run, two slots by four kinds.
struct RunResults {
    stand_crate::CountStorage count[2];
    stand_crate::TimeStorage mean[2];
    stand_crate::TimeStorage rms[2];
    stand_crate::HistogramStorage histogram[2];

    // Gives the crate the containers its scan fills.
    void HandTo(stand_crate::CCrate& crate);

    // Calls visit with the container of kind for slot (0 or 1); nothing for kNone.
    template <typename Visit>
    void With(stand_crate::Results kind, int slot, Visit&& visit) const {
        switch (kind) {
            case stand_crate::Results::kCounts:
                visit(count[slot]);
                break;
            case stand_crate::Results::kMeans:
                visit(mean[slot]);
                break;
            case stand_crate::Results::kSpreads:
                visit(rms[slot]);
                break;
            case stand_crate::Results::kHistograms:
                visit(histogram[slot]);
                break;
            case stand_crate::Results::kNone:
                break;
        }
    }
};

// The result files of a run as they grow, one for each file the run writes.
class RunOutputs : public stand_crate::ScanObserver {
  public:
    RunOutputs(const stand_crate::MeasurementRow& row, const RunResults& results,
               const RunFiles& files, std::ostream& err);

    // Creates every partial file (each folder listed once, by kept); when one cannot be
    // created, names it, removes those created and returns false.
    bool Create(int32_t run, guard::KeptFiles& kept);
    // Removes every partial file: the run is not going to measure.
    void Discard();
    // Puts every file in its place; false when one could not be written, said with how
    // many of its rows are in which file. Each file that has rows goes into written, with
    // the bytes it holds now; one not written with the rows in its partial file and those
    // lost; each with the slot and the chip whose rows it holds (from numbers).
    bool Finish(const Bookkeeping& numbers, std::vector<RecordedFile>& written);

    void ScanStarted(int32_t, int32_t) override {}
    void PulsesFired(int32_t) override {}
    // Appends the rows of the point just stored to every partial file.
    void PointStored(int32_t, int32_t) override;
    // The progress line on the error stream, removed before a message is written there.
    void SetProgressLine(ProgressLine* line) { progressLine = line; }
    // Once created: each file's final name, its partial file and which of the four it is.
    std::vector<GrowingFile> Files() const;

  private:
    std::ostream& err;
    std::vector<std::unique_ptr<ResultFile>> outputs;
    std::vector<bool> behind;  // for each output: rows are waiting to be written
    std::vector<int> fileOf;   // for each output: which of the run's four files it is
    ProgressLine* progressLine = nullptr;
};
