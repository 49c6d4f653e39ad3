// The port library's loader: the five functions reach the library that answers, and
// without a usable library the driver is not open and nothing is written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camac/PortLibrary.h"
#include "sim/SimControl.h"

namespace {

// Takes the suffix from the last dot on, dot included, so that a made-up library name ends like
// the real one: "sim.so" gives ".so", and a name without a dot gives an empty string.
std::string Extension() {
    const std::string sim = PELORIN_SIM_FILE;
    const size_t dot = sim.rfind('.');
    return dot == std::string::npos ? std::string() : sim.substr(dot);
}

// Copies the calls out in call order, so the checks work on a snapshot that later simulator calls
// cannot change.
std::vector<SimCall> PortRecord() {
    std::vector<SimCall> record;
    for (int i = 0; i < pelorin_sim_record_size(); ++i) {
        SimCall call{};
        pelorin_sim_record_entry(i, &call);
        record.push_back(call);
    }
    return record;
}

TEST(PortLibrary, TheFiveFunctionsReachTheLibrary) {
    // A null name selects the built-in library, whatever was selected before.
    port_library::UsePortLibrary(nullptr);
    pelorin_sim_reset();
    pelorin_sim_record(1);
    port_library::OpenDriver();
    EXPECT_EQ(port_library::PortLibraryProblem(), std::string());
    EXPECT_NE(port_library::IsDriverOpened(), 0);
    EXPECT_NE(port_library::ActiveHW(), 0);
    port_library::WritePort(0x378, 0xA5);
    port_library::CloseDriver();
    const std::vector<SimCall> record = PortRecord();
    const int entries[] = {kSimOpenDriver, kSimIsDriverOpened, kSimActiveHw, kSimWritePort,
                           kSimCloseDriver};
    // Stops the test on a wrong size, because the loop and the checks of record[3] index without
    // bounds checks.
    ASSERT_EQ(record.size(), 5U);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(record[i].entry, entries[i]) << "call " << i;
    }
    EXPECT_EQ(record[3].arg, 0x378);
    EXPECT_EQ(record[3].data, 0xA5);

    // The library's answers are passed on as they are.
    ASSERT_EQ(pelorin_sim_configure("port=off"), 1);
    EXPECT_EQ(port_library::ActiveHW(), 0);
    EXPECT_EQ(port_library::IsDriverOpened(), 0);
}

TEST(PortLibrary, WithoutAUsableLibraryTheDriverIsNotOpenAndNothingIsWritten) {
    const std::string missing = "pelorin_no_such_library" + Extension();
#if defined(_WIN32)
    const std::string lacking = "kernel32.dll";
#else
    // This library exists but has no OpenDriver, so the failure comes from the function lookup and
    // not from loading.
    const std::string lacking = "libm.so.6";
#endif
    struct Case {
        std::string library;
        std::string mentions;
    };
    const Case cases[] = {{missing, missing + ": "}, {lacking, "OpenDriver"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        pelorin_sim_reset();
        // The simulator records although another library is selected, so a call falling back to
        // the built-in one would show up as an entry.
        pelorin_sim_record(1);
        port_library::UsePortLibrary(c.library.c_str());
        port_library::OpenDriver();
        EXPECT_EQ(port_library::IsDriverOpened(), 0);
        EXPECT_EQ(port_library::ActiveHW(), 0);
        port_library::WritePort(0x378, 0x40);
        port_library::CloseDriver();
        EXPECT_EQ(pelorin_sim_record_size(), 0);
        const std::string problem = port_library::PortLibraryProblem();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(problem.rfind(c.library + ": ", 0), 0U) << problem;
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
    }
    // The selection outlives the loop, so the built-in library is put back for whatever runs next.
    port_library::UsePortLibrary(nullptr);
    EXPECT_NE(port_library::ActiveHW(), 0) << "the built-in library is back";
}

}  // namespace
