// Entry point of one measurement run on the test stand.
#include <iostream>

#include "camac/CCntlDel.h"
#include "camac/Camac_73a.h"
#include "crate/CCrate.h"
#include "ini/CIniFile.h"
#include "platform/ClosedPipe.h"
#include "platform/FileSizeLimit.h"
#include "platform/KeyPress.h"
#include "platform/StopSignal.h"
#include "platform/Terminal.h"
#include "run_control/Console.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunOptions.h"
#include "run_control/RunSequence.h"

// Created at start-up and never destroyed: the crate opens the controller connection, then
// makes the delay controller, which opens the port driver; both stay open until the
// process ends.
stand_crate::CCrate* theCrate = new stand_crate::CCrate;
CCntlDel* theDelay = theCrate->delay;

int main(int argc, char* argv[]) {
    // A pipe whose reader has gone fails the write; it must not end a run before its files
    // and the condition file are saved.
    platform::FailWritesToClosedPipes();
    // So does a file-size limit reached, as a full disk does.
    platform::FailWritesPastTheSizeLimit();
    CIniFile conditionFile;
    RunOptions options;
    // Every message of the program goes to standard error and is kept for the run record,
    // from the first one on.
    MessageKeeper said(std::cerr.rdbuf());
    std::ostream err(&said);
    if (!camac_controller::CamacConnected()) {
        err << "pelorin: no CAMAC controller: " << camac_controller::CamacConnectionProblem()
            << "; a measurement cannot run" << std::endl;
    }

    // A text that does not reach standard output is a failure, whatever the path.
    PrintBanner(std::cout);
    OutputReached(std::cout, err);
    if (argc < 2) {
        PrintHint(std::cout);
        platform::WaitForKey();
        return OutputReached(std::cout, err) ? 0 : kRunNotSaved;
    }
    switch (ReadArguments(argc, argv, options, err)) {
        case ReadOutcome::Help:
            PrintHelp(std::cout);
            return OutputReached(std::cout, err) ? 0 : kRunNotSaved;
        case ReadOutcome::Refused:
            return kRunRefused;
        case ReadOutcome::Run:
            break;
    }
    // From here on Ctrl-C asks the scan to stop at its next check point, and a second one
    // ends the program at once.
    platform::InstallStopRequest(theCrate->StopRequest());
    // The progress line is for a person at the terminal; a log or a script gets none of it.
    std::ostream* const progress = platform::StandardErrorIsTerminal() ? &std::cerr : nullptr;
    return RunMeasurement(options, conditionFile, *theCrate, std::cout, err, progress);
}
