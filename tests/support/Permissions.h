// Tests of files and folders that cannot be written (a read-only condition file, a locked
// result directory) need a process that the permission bits stop. A process of root that
// holds the capability to override them writes anyway: there such a test skips, and ctest
// runs every test program a second time with that capability dropped
// (tests/support/run-unprivileged, the tests named unprivileged.<program>). That run sets
// PELORIN_UNPRIVILEGED_RUN, and in it a test that finds the bits not holding fails instead
// of skipping, so these tests run on every machine that runs the tests as root, CI included.
#pragma once

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TestFiles.h"

namespace test_files {

// Whether this process is stopped by a file's permission bits: a file made read-only
// cannot be opened for writing. Found out once per test program.
inline bool PermissionsStopWriting() {
    static const bool stop = [] {
        TempDir dir("permissions");
        const fs::path probe = dir / "read-only";
        WriteBytes(probe, "x");
        fs::permissions(probe, fs::perms::owner_read);
        std::ofstream out(probe, std::ios::binary | std::ios::app);
        return !out.is_open();
    }();
    return stop;
}

// Whether this is the second run, with the override dropped, that must not skip.
inline bool InUnprivilegedRun() {
    const char* value = std::getenv("PELORIN_UNPRIVILEGED_RUN");
    return value != nullptr && *value != '\0';
}

}  // namespace test_files

// The first statement of a test that needs the permission bits to stop writing.
#define PELORIN_SKIP_UNLESS_PERMISSIONS_HOLD()                                                  \
    do {                                                                                        \
        if (!test_files::PermissionsStopWriting()) {                                            \
            if (test_files::InUnprivilegedRun()) {                                              \
                FAIL() << "the unprivileged run can still write a read-only file";              \
            }                                                                                   \
            GTEST_SKIP() << "permissions do not stop this process from writing; the test runs " \
                            "in unprivileged.<program>";                                        \
        }                                                                                       \
    } while (false)
