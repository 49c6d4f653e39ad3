#include "run_control/RunSequence.h"

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "platform/StopSignal.h"
#include "run_control/ConditionFileTransaction.h"
#include "run_control/Console.h"
#include "run_control/InputWarnings.h"
#include "run_control/MessageKeeper.h"
#include "run_control/ObserverList.h"
#include "run_control/ProgressLine.h"
#include "run_control/RunChecks.h"
#include "run_control/RunFiles.h"
#include "run_control/RunOutputs.h"
#include "run_control/RunRecord.h"
#include "run_control/RunState.h"
#include "run_control/RunSummary.h"
#include "run_control/ScanTally.h"
#include "run_control/StrictStand.h"

namespace {

// Hands the crate, configured for the run, the containers and the observer and runs the
// scan. The stop request was cleared when the run was accepted (and set again for one asked
// for before), so a stop asked for at any time ends the scan at its first check point.
void Measure(stand_crate::CCrate& crate, const stand_crate::MeasurementRow& row,
             RunResults& results, stand_crate::ScanObserver& observer) {
    results.HandTo(crate);
    crate.SetObserver(&observer);
    crate.measurements[row.number]();
    crate.SetObserver(nullptr);
}

}  // namespace

int RunMeasurement(const RunOptions& options, CIniFile& conditionFile, stand_crate::CCrate& crate,
                   std::ostream& out, std::ostream& errStream, std::ostream* progress) {
    RunRecord record;
    record.startTime = UtcTimestamp(std::chrono::system_clock::now());
    // Every message goes to the caller's error stream at once and, for the run record, is
    // kept: by the keeper the caller's stream already writes through (the entry point's,
    // which kept the notices about the arguments too), or else by one of the run's own.
    auto* callerKeeper = dynamic_cast<MessageKeeper*>(errStream.rdbuf());
    MessageKeeper ownKeeper(errStream.rdbuf());
    MessageKeeper& said = callerKeeper != nullptr ? *callerKeeper : ownKeeper;
    std::ostream err(&said);

    // What the operator gave that is not taken as meant is said once it is known whether the
    // stand is strict, where it refuses the run.
    InputWarnings inputs(options.warnings);
    Strictness stand;
    std::string notAStand;
    if (!ReadStrictEnvironment(stand, notAStand)) {
        inputs.Say(err, stand);
        err << "pelorin: " << notAStand << std::endl;
        return kRunRefused;
    }

    // Nothing the stand keeps is written in another role: asked before the condition file's
    // lock file is made beside it. A refusal here is said after the warnings.
    guard::WriteGuard guard;
    std::ostringstream notTaken;
    if (!CheckConditionFileRoles(options.iniFileName, guard, notTaken)) {
        inputs.Say(err, stand);
        err << notTaken.str() << std::flush;
        return kRunRefused;
    }
    // Held until the run returns: the reading, both saves and the run record's line.
    ConditionFileTransaction condition(options.iniFileName, conditionFile);
    if (!condition.Take(notTaken)) {
        inputs.Say(err, stand);
        err << notTaken.str() << std::flush;
        return kRunRefused;
    }
    const ConditionRead read = condition.Read(inputs, stand);
    const RunFiles files = NameFiles(options, read.numbers, read.directory);
    const stand_crate::MeasurementRow* row = stand_crate::MeasurementNumber(options.measurement);
    WarnWhenTheConditionFileIsNew(options, read, inputs);
    WarnAboutTemplateNumbers(options, read, files, inputs);
    if (row != nullptr) {
        WarnWhenNothingIsKept(*row, files, inputs);
    }
    bool accepted = inputs.Say(err, read.stand);
    for (const std::string& problem : read.standProblems) {
        err << "pelorin: " << problem << "\n";
        accepted = false;
    }
    accepted = CheckRun(options, row, read, files, guard, err) && accepted;
    if (!accepted) {
        err << std::flush;
        return kRunRefused;
    }
    // From here on a stop request ends the run at the scan's next check point. One that came
    // before, since the handlers were installed, is set again: cleared first, then asked.
    crate.SetStop(false);
    if (platform::StopWasRequested()) {
        crate.SetStop(true);
    }

    auto results = std::make_unique<RunResults>();
    RunOutputs outputs(*row, *results, files, err);
    if (!outputs.Create(read.numbers.runNumber, guard.Kept())) {
        err << std::flush;
        return kRunRefused;
    }
    // The run is counted before it measures: a run that is killed has used its number.
    if (!condition.SaveCount(read.numbers, err)) {
        err << "pelorin: the run is not counted and measures nothing" << std::endl;
        outputs.Discard();
        return kRunRefused;
    }
    crate.SetParameters(options.parameters);
    crate.SetMeasurement(row->number);
    // From here until the run ends, its state file says what it is and how far it is.
    RecordSettings(options, *row, read.numbers, record);
    RunState state(err);
    state.Begin(options.iniFileName, record, outputs.Files());
    PrintSummary(options, read.opened, read.numbers, out);
    bool printed = OutputReached(out, err);

    // Whatever follows the scan's points (the files as they grow, the progress line, the
    // record) is added to this list before the scan starts.
    ObserverList observers;
    ScanTally tally(err);
    observers.Add(&outputs);
    observers.Add(&tally);
    observers.Add(&state);
    std::optional<ProgressLine> progressLine;
    if (progress != nullptr) {
        progressLine.emplace(*progress, row->name);
        observers.Add(&*progressLine);
        outputs.SetProgressLine(&*progressLine);
        tally.progressLine = &*progressLine;
        state.progressLine = &*progressLine;
    }
    // The generator counts what it fires: the record says what the run fired, not what it was
    // set to fire.
    const long long firedBefore = crate.generator->PulsesFired();
    Measure(crate, *row, *results, observers);
    RecordScanEnd(crate.StopRequest().load(), tally.points, tally.pointsDone,
                  crate.generator->PulsesFired() - firedBefore, record);
    // Off the screen before anything else is written there.
    if (progressLine) {
        progressLine->Clear();
    }
    const bool stopped = crate.StopRequest().load();

    std::vector<RecordedFile> written;
    bool saved = outputs.Finish(read.numbers, written);
    record.files = written;
    if (stopped) {
        tally.SayStopped();
    }
    PrintFilesSaved(files, out);
    printed = OutputReached(out, err) && printed;
    results.reset();

    saved = condition.SaveOutcome(read.numbers, !stopped, err) && saved;
    int status = kRunCompleted;
    if (!saved || !printed) {
        status = kRunNotSaved;
    } else if (stopped) {
        status = kRunStopped;
    } else if (tally.silent) {
        status = kRunStandSilent;
    }
    status = KeepRecord(record, status, options.iniFileName, said, err);
    state.End(record, status);
    return status;
}
