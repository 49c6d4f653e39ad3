// The run and the lock on its condition file, in this process: a run whose condition file
// another run holds is refused before anything is read or touched, and a run lets go of the
// lock when it ends, whatever its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "ini/CIniFile.h"
#include "platform/FileLock.h"
#include "run_control/RunInFolder.h"
#include "run_control/RunSequence.h"
#include "sim/SimControl.h"
#include "support/TestFiles.h"

namespace {

using run_test::Outcome;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

// A short count scan of two codes, its slot-1 file named.
Outcome RunOnce(const TempDir& dir, stand_crate::CCrate& crate) {
    RunOptions options = run_test::ShortRun(dir);
    options.parameters.codeMax = 1;
    options.slot1Name = "a.txt";
    return run_test::RunOnce(options, crate);
}

TEST(ConditionLock, ARunWhoseFileAnotherRunHoldsIsRefusedUntouched) {
    pelorin_sim_reset();
    auto crate = std::make_unique<stand_crate::CCrate>();
    const TempDir dir("lock-run");
    const std::string old = "[Current_Measurements_Parameters]\r\nRun_Number=4\r\n";
    WriteBytes(dir / "Condition.ini", old);
    {
        platform::FileLock other;
        std::string reason;
        ASSERT_EQ(other.TryLock((dir / "Condition.ini").string(), reason),
                  platform::LockOutcome::Locked)
            << reason;
        pelorin_sim_record(1);
        pelorin_sim_record_clear();
        const Outcome refused = RunOnce(dir, *crate);
        EXPECT_EQ(refused.status, kRunRefused);
        EXPECT_EQ(refused.out, "");
        EXPECT_TRUE(Contains(refused.err,
                             "pelorin: another run is measuring with the condition "
                             "file " +
                                 (dir / "Condition.ini").string()));
        EXPECT_EQ(pelorin_sim_record_size(), 0) << "the refused run reached the crate";
        pelorin_sim_record(0);
        EXPECT_EQ(ReadBytes(dir / "Condition.ini"), old);
    }
    // Once the other run has ended, this one measures as run 5 and leaves no lock behind.
    const Outcome measured = RunOnce(dir, *crate);
    EXPECT_EQ(measured.status, kRunCompleted) << measured.err;
    EXPECT_TRUE(Contains(measured.out, ", Run = 5, "));
    for (const std::string& name : Names(dir.Path())) {
        EXPECT_EQ(name.find(".lock"), std::string::npos) << name;
    }
}

}  // namespace
