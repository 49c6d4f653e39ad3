// The controller connection and the single CAMAC actions, checked against the simulated
// stand's record of calls.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camac/Camac_73a.h"
#include "camac/SimRecord.h"

namespace {

using namespace camac_controller;
using camac_test::Action;
using camac_test::Cdreg;
using camac_test::Cssa;
using camac_test::Csubc;
using camac_test::ExpectActions;
using camac_test::kAny;
using camac_test::Recorded;

constexpr int kTdc = 21;
constexpr int kGenerator = 23;

// A file name of the simulator's kind that exists nowhere.
std::string MissingLibrary() {
    // The extension is cut from the simulator's own file name at its last dot, so a name ending in
    // ".so" gives "pelorin_no_such_library.so". Without a dot the bare name is returned.
    const std::string sim = PELORIN_SIM_FILE;
    const size_t dot = sim.rfind('.');
    return "pelorin_no_such_library" + (dot == std::string::npos ? std::string() : sim.substr(dot));
}

// The connection, the library name, the node name and the branch are reached through free
// functions and outlast a test, so the fixture puts them back on both sides of the test body.
class CamacLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A module left over from an earlier test would make the next one join its connection
        // instead of opening, and the open sequences expected below would be missing. The fatal
        // assertion keeps the test body from running in that state.
        ASSERT_EQ(CamacUserCount(), 0) << "a connection was left open";
        CamacSetLibraryName("");
        CamacSetBranch(1);
        camac_test::FreshStand();
    }
    void TearDown() override {
        // The test body's local modules are already destroyed here, so these settings apply to the
        // next open and not to a live connection.
        CamacSetLibraryName("");
        CamacSetNodeName("");
        CamacSetBranch(1);
    }
};

// The crate-level calls of one open, in order: route, channel, controller type, the
// register (1, 1, N1, A8), bypass off, on line, inhibit off, C, Z, inhibit off.
struct OpenStep {
    // Which of the library's arguments lands in arg and arg2 depends on the entry, as the notes on
    // the first three rows below show.
    int entry;
    int b, c, n, a;
    int arg;
    int arg2;
};
// The register is declared once, by cdreg, and the six control calls after it name that same
// register. They depend on the declaration coming first.
const OpenStep kOpenSequence[] = {
    // entry         b  c  n  a  arg arg2
    {kSimCdroute, 0, 0, 0, 0, 0, 0},  // route 0, int argument 0
    {kSimCdchn, 1, 0, 0, 0, 0, 1},    // branch 1, route 0, open
    {kSimCcctype, 1, 0, 0, 0, 0, 1},  // branch 1, 0, 1
    {kSimCdreg, 1, 1, 1, 8, 0, 0},   {kSimCccbyp, 1, 1, 1, 8, 0, 0}, {kSimCccoff, 1, 1, 1, 8, 0, 0},
    {kSimCcci, 1, 1, 1, 8, 0, 0},    {kSimCccc, 1, 1, 1, 8, 0, 0},   {kSimCccz, 1, 1, 1, 8, 0, 0},
    {kSimCcci, 1, 1, 1, 8, 0, 0},
};

// Checks the ten steps starting at index from and tolerates further calls after them; callers that
// allow no extra call compare the record's size themselves.
void ExpectOpenSequence(const std::vector<SimCall>& calls, size_t from) {
    const size_t steps = sizeof(kOpenSequence) / sizeof(kOpenSequence[0]);
    // Guards the indexing below. A failure returns from this helper only, and the calling test
    // goes on.
    ASSERT_GE(calls.size(), from + steps);
    for (size_t i = 0; i < steps; ++i) {
        const OpenStep& want = kOpenSequence[i];
        const SimCall& got = calls[from + i];
        SCOPED_TRACE("open step " + std::to_string(i));
        EXPECT_EQ(got.entry, want.entry);
        EXPECT_EQ(got.b, want.b);
        EXPECT_EQ(got.c, want.c);
        EXPECT_EQ(got.n, want.n);
        EXPECT_EQ(got.a, want.a);
        EXPECT_EQ(got.arg, want.arg);
        EXPECT_EQ(got.arg2, want.arg2);
    }
    // The first step is cdroute, so its record is where the two route strings are looked up.
    EXPECT_STREQ(calls[from].system, "unix");
    EXPECT_STREQ(calls[from].iface, "pmw");
}

TEST_F(CamacLayer, OpenCallsTheLibraryInOrderWithTheRegisterN1A8) {
    {
        // The inner scope destroys the module before the checks that follow it, which makes the
        // release visible.
        CCamac module;
        EXPECT_TRUE(CamacConnected());
        EXPECT_EQ(CamacUserCount(), 1);
        EXPECT_EQ(CamacConnectionProblem(), "");
        const std::vector<SimCall> calls = Recorded();
        // The exact count, together with the ordered comparison on the next line, rules out a
        // surplus call at the end.
        EXPECT_EQ(calls.size(), sizeof(kOpenSequence) / sizeof(kOpenSequence[0]));
        ExpectOpenSequence(calls, 0);
    }
    EXPECT_FALSE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 0);
}

// The route is opened to the site's node: the build setting, or a name set before the
// open. A name the route cannot take is refused and the setting stays.
TEST_F(CamacLayer, OpenHandsTheNodeNameToTheRoute) {
    const std::string longest(79, 'n');
    struct Case {
        const char* what;
        std::string set;  // given to CamacSetNodeName before the open
        bool taken;
        std::string node;  // what cdroute receives
    };
    // The order of the rows matters, because a setting carries over to the next row: the refused
    // name of 80 characters must still yield the 79 characters set just before it, and the empty
    // name then brings back the built-in node.
    const Case cases[] = {
        {"built-in", "", true, PELORIN_CAMAC_NODE},
        {"a stand's node", "crate-pc7", true, "crate-pc7"},
        {"79 characters", longest, true, longest},
        {"80 characters", std::string(80, 'x'), false, longest},
        {"back to the built-in", "", true, PELORIN_CAMAC_NODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CamacSetNodeName(c.set), c.taken);
        // The stand is renewed after the name is set. The name survives this, and the record
        // starts empty, so calls[0] below is this round's cdroute.
        camac_test::FreshStand();
        {
            // The name is handed over during the open, so each round needs a module of its own,
            // closed again at the end of the scope.
            CCamac module;
            ASSERT_TRUE(CamacConnected());
            const std::vector<SimCall> calls = Recorded();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0].entry, kSimCdroute);
            EXPECT_EQ(std::string(calls[0].text), c.node);
        }
    }
}

TEST_F(CamacLayer, TwoModulesShareOneOpenAndTheLastOneReleases) {
    // Held by pointer so that the test can release the two one at a time, in the order of its
    // choice.
    auto first = std::make_unique<CCamac>();
    auto second = std::make_unique<CCamac>();
    EXPECT_EQ(CamacUserCount(), 2);
    EXPECT_EQ(Recorded().size(), sizeof(kOpenSequence) / sizeof(kOpenSequence[0]))
        << "the second module must only join";

    first.reset();
    EXPECT_TRUE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 1);
    pelorin_sim_record_clear();
    // An action that still arrives at the library proves that the remaining module keeps the
    // connection usable, beyond what the user count says.
    CamacWrite(7, 0, 16, kGenerator);
    ExpectActions(Recorded(), {Cdreg(1, kGenerator, 0), Cssa(16, kGenerator, 0, 7)});

    second.reset();
    EXPECT_FALSE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 0);
    // Released: nothing reaches the library any more.
    pelorin_sim_record_clear();
    CamacWrite(7, 0, 16, kGenerator);
    EXPECT_EQ(CamacRead(0, 1, kTdc), 0);
    EXPECT_FALSE(CamacQ());
    CamacInitialize();
    EXPECT_TRUE(Recorded().empty());

    // A module after the release opens anew, with the whole sequence.
    CCamac third;
    EXPECT_TRUE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 1);
    // The record was still empty when the third module was made, so what it holds now comes from
    // that open alone.
    const std::vector<SimCall> calls = Recorded();
    EXPECT_EQ(calls.size(), sizeof(kOpenSequence) / sizeof(kOpenSequence[0]));
    ExpectOpenSequence(calls, 0);
}

// One case: what runs before recording starts, the actions recorded, and what the last
// read of the recorded part returned (kAny: no read).
struct PrimitiveCase {
    const char* name;
    // Runs with the connection open but before the record is cleared, so its calls do not belong
    // in want.
    std::function<void()> before;
    std::function<int()> recorded;
    std::vector<Action> want;
    int result;
};

TEST_F(CamacLayer, SingleActionsSendReadAndRepeatTheDataWord) {
    auto none = [] {};
    // Register 3 of the TDC keeps a whole word, so a read of it returns what was written.
    auto store1234 = [] { CamacWrite(0x1234, 3, 17, kTdc); };
    // The argument orders differ: CamacWrite takes data, subaddress, function, station, while Cssa
    // takes function, station, subaddress, data. CamacWrite(0x1234, 3, 17, kTdc) is therefore
    // expected as Cdreg(1, 21, 3) followed by Cssa(17, 21, 3, 0x1234).
    const PrimitiveCase cases[] = {
        {"a write sends the low 16 bits",
         none,
         [] {
             // 0x12345 needs 17 bits; the top one is dropped and 0x2345 goes out.
             CamacWrite(0x12345, 3, 17, kTdc);
             return kAny;
         },
         {Cdreg(1, kTdc, 3), Cssa(17, kTdc, 3, 0x2345)},
         kAny},
        {"a read returns the word read",
         store1234,
         [] { return int{CamacRead(3, 1, kTdc)}; },
         {Cdreg(1, kTdc, 3), Cssa(1, kTdc, 3, 0x1234)},
         0x1234},
        {"a read clears the data word the library does not fill",
         store1234,
         [] {
             CamacRead(3, 1, kTdc);
             // F16 is a write function, so the library puts nothing into the data word. Had the
             // read not zeroed it first, the 0x1234 of the previous read would be sent and
             // returned here.
             return int{CamacRead(0, 16, kTdc)};
         },
         {Cdreg(1, kTdc, 3), Cssa(1, kTdc, 3, 0x1234), Cdreg(1, kTdc, 0), Cssa(16, kTdc, 0, 0)},
         0},
        {"a reread repeats F and register without declaring",
         store1234,
         [] {
             // Two actions but one declaration: the reread relies on the function and register
             // that the last single action left behind.
             CamacRead(3, 1, kTdc);
             return int{CamacReread()};
         },
         {Cdreg(1, kTdc, 3), Cssa(1, kTdc, 3, 0x1234), Cssa(1, kTdc, 3, 0x1234)},
         0x1234},
        {"a reread clears the data word",
         none,
         [] {
             CamacWrite(0x1234, 0, 16, kTdc);
             // A reread after a write repeats F16 but not its data: the word is zeroed first, so
             // the second action carries 0 instead of 0x1234.
             return int{CamacReread()};
         },
         {Cdreg(1, kTdc, 0), Cssa(16, kTdc, 0, 0x1234), Cssa(16, kTdc, 0, 0)},
         0},
        {"a command sends the word a read left",
         store1234,
         [] {
             CamacRead(3, 1, kTdc);
             // CamacCommand has no data argument and does not clear the shared word, so the 0x1234
             // just read goes along with F25.
             CamacCommand(0, 25, kGenerator);
             return kAny;
         },
         {Cdreg(1, kTdc, 3), Cssa(1, kTdc, 3, 0x1234), Cdreg(1, kGenerator, 0),
          Cssa(25, kGenerator, 0, 0x1234)},
         kAny},
        {"a command sends the word a write left",
         none,
         [] {
             CamacWrite(0x0777, 4, 16, kGenerator);
             CamacCommand(0, 25, kGenerator);
             return kAny;
         },
         {Cdreg(1, kGenerator, 4), Cssa(16, kGenerator, 4, 0x0777), Cdreg(1, kGenerator, 0),
          Cssa(25, kGenerator, 0, 0x0777)},
         kAny},
        {"a reread after a command repeats the command's F",
         none,
         [] {
             CamacCommand(0, 9, kTdc);
             // The command's own word is left open with kAny because no earlier step of this case
             // sets it; the reread's word is certain to be 0.
             return int{CamacReread()};
         },
         {Cdreg(1, kTdc, 0), Cssa(9, kTdc, 0, kAny), Cssa(9, kTdc, 0, 0)},
         0},
        {"a branch set later names every later register",
         none,
         [] {
             // The branch is taken up when a register is declared, so it can change while the
             // connection stays open: the first write declares on branch 2, the second on branch
             // 1.
             CamacSetBranch(2);
             CamacWrite(5, 0, 16, kGenerator);
             CamacSetBranch(1);
             CamacWrite(6, 0, 16, kGenerator);
             return kAny;
         },
         {Cdreg(2, kGenerator, 0), Cssa(16, kGenerator, 0, 5), Cdreg(1, kGenerator, 0),
          Cssa(16, kGenerator, 0, 6)},
         kAny},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        camac_test::FreshStand();
        CCamac module;
        // Must follow the module's construction, since a write without a connection would not
        // reach the register.
        c.before();
        pelorin_sim_record_clear();
        const int result = c.recorded();
        ExpectActions(Recorded(), c.want);
        if (c.result != kAny) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST_F(CamacLayer, QIsTheAnswerOfTheLastAction) {
    CCamac module;
    pelorin_sim_configure("empty=5");
    CamacRead(0, 1, kTdc);
    EXPECT_TRUE(CamacQ());
    // Station 5 was configured as empty and gives no Q. The good answers before and after it show
    // that CamacQ neither keeps an old success nor an old failure.
    CamacRead(0, 1, 5);
    EXPECT_FALSE(CamacQ());
    CamacWrite(1, 0, 16, kGenerator);
    EXPECT_TRUE(CamacQ());
}

TEST_F(CamacLayer, BlockReadTransfersFromTheRegisterOfTheLastSingleAction) {
    CCamac module;
    ASSERT_EQ(pelorin_sim_configure("events=0C64,0CC8,1432"), 1);
    // The enable has to come before the pulse, and both before the record is cleared, so that the
    // record below holds the readout alone.
    CamacWrite(0, 1, 26, kTdc);       // enable
    CamacCommand(0, 25, kGenerator);  // one pulse: header and three words
    pelorin_sim_record_clear();

    uint16_t buffer[64];
    for (uint16_t& word : buffer) {
        // A filler that is not zero tells a word that was never transferred from one transferred
        // as 0.
        word = 0xAAAA;
    }
    // This read does two jobs: it takes the header off the front of the event, and it leaves
    // station 21, subaddress 0 as the target of the block read, which is given no address itself.
    const uint16_t header = CamacRead(0, 0, kTdc);
    EXPECT_NE(header & 0x8000, 0);
    module.CamacBlockRead(0, buffer, 64);

    const std::vector<SimCall> calls = Recorded();
    // Of the 64 words asked for, 3 are transferred, the number configured for the event.
    ExpectActions(calls, {Cdreg(1, kTdc, 0), Cssa(0, kTdc, 0, header), Csubc(0, kTdc, 0, 3, 64)});
    // Fatal, because calls[2] is indexed next.
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[2].arg2, 0) << "control block element 3";
    EXPECT_EQ(buffer[0], 0x0C64);
    EXPECT_EQ(buffer[1], 0x0CC8);
    EXPECT_EQ(buffer[2], 0x1432);
    for (int i = 3; i < 64; ++i) {
        EXPECT_EQ(buffer[i], 0xAAAA) << "word " << i << " was not transferred";
    }

    // After a read of register 2 the block read goes to register 2.
    pelorin_sim_record_clear();
    CamacRead(2, 1, kTdc);
    module.CamacBlockRead(0, buffer, 10);
    ExpectActions(Recorded(),
                  {Cdreg(1, kTdc, 2), Cssa(1, kTdc, 2, kAny), Csubc(0, kTdc, 2, kAny, 10)});
}

TEST_F(CamacLayer, InitialiseIssuesZOnTheRegisterDeclaredLast) {
    CCamac module;
    pelorin_sim_record_clear();
    CamacInitialize();
    CamacRead(0, 1, kTdc);
    CamacInitialize();
    // The first Z goes to station 1, subaddress 8, the register declared by the open. After the
    // read has declared the TDC's register, the second Z goes there.
    ExpectActions(Recorded(), {
                                  {kSimCccz, kAny, 1, 8, kAny, kAny, 1},
                                  Cdreg(1, kTdc, 0),
                                  Cssa(1, kTdc, 0, kAny),
                                  {kSimCccz, kAny, kTdc, 0, kAny, kAny, 1},
                              });
}

// Every primitive without a connection: no call reaches any library, reads give 0, Q is
// false and a block read leaves the buffer as it was.
void ExpectSilentPrimitives() {
    // Precondition: the library name in force must be one that fails to open, because the module
    // made further down tries the open again. The empty record at the end covers that attempt too.
    pelorin_sim_record_clear();
    CamacWrite(0x1234, 3, 17, kTdc);
    EXPECT_EQ(CamacRead(3, 1, kTdc), 0);
    EXPECT_EQ(CamacReread(), 0);
    CamacCommand(0, 25, kGenerator);
    EXPECT_FALSE(CamacQ());
    CamacInitialize();
    CCamac module;
    // Nonzero values, so that a buffer cleared by the block read would be noticed.
    uint16_t buffer[4] = {1, 2, 3, 4};
    module.CamacBlockRead(0, buffer, 4);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(CamacLayer, ALibraryThatCannotBeLoadedLeavesNoConnectionAndAReason) {
    const std::string name = MissingLibrary();
    // Has to be set before the module is made, as the library is loaded during the open.
    CamacSetLibraryName(name);
    {
        CCamac module;
        EXPECT_FALSE(CamacConnected());
        EXPECT_EQ(CamacUserCount(), 0);
        const std::string& problem = CamacConnectionProblem();
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix of library name, colon and space.
        EXPECT_EQ(problem.rfind(name + ": ", 0), 0U) << problem;
        EXPECT_GT(problem.size(), name.size() + 2) << "the system's reason is missing";
        ExpectSilentPrimitives();
    }
    // Two modules that never connected have been destroyed by now, and neither may take the count
    // below zero.
    EXPECT_EQ(CamacUserCount(), 0);

    // The next module with a library that loads opens as usual.
    CamacSetLibraryName("");
    CCamac module;
    EXPECT_TRUE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 1);
    // A successful open also wipes the reason kept from the failed one.
    EXPECT_EQ(CamacConnectionProblem(), "");
}

TEST_F(CamacLayer, ALibraryWithoutTheEntryPointsLeavesNoConnection) {
#if defined(_WIN32)
    // Both system libraries load without trouble, so the failure comes from looking up the entry
    // points and not from loading.
    const std::string name = "kernel32.dll";
#elif defined(__linux__)
    const std::string name = "libm.so.6";
#else
    GTEST_SKIP() << "no system library known here";
#endif
    CamacSetLibraryName(name);
    CCamac module;
    EXPECT_FALSE(CamacConnected());
    EXPECT_EQ(CamacUserCount(), 0);
    const std::string& problem = CamacConnectionProblem();
    EXPECT_EQ(problem.rfind(name + ": ", 0), 0U) << problem;
    // The reason has to name a missing entry point, here cdchn, besides the library.
    EXPECT_NE(problem.find("cdchn"), std::string::npos) << problem;
    ExpectSilentPrimitives();
}

// Unlike a library that fails to load, a channel that fails ends the process, so the module is
// made in a child process and the test needs no fixture to clean up after it.
TEST(CamacLayerDeathTest, AChannelThatDoesNotOpenEndsTheProcessWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test passes when the child exits with status 1 and its error output starts with
    // "pelorin: " and goes on to name branch 1. If the constructor returned, the child would not
    // exit this way and the test would fail.
    EXPECT_EXIT(
        {
            pelorin_sim_reset();
            pelorin_sim_configure("channel_fails=1");
            CCamac module;
            std::fputs("not reached\n", stderr);
        },
        ::testing::ExitedWithCode(1), "^pelorin: .*branch 1");
}

}  // namespace
