// The TDC: set-up and its action sequences against the simulated stand, the mode load
// through a replaced wait, event readout, the double-hit filter and the word decoders.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "camac/CamTdc.h"
#include "camac/SimRecord.h"
#include "platform/Wait.h"

namespace {

using camac_controller::CamacCommand;
using camac_test::Action;
using camac_test::Cssa;
using camac_test::Csubc;
using camac_test::ExpectActions;
using camac_test::kAny;
using camac_test::Qrespn;
using camac_test::RecordedOnly;
using tdc3377_module::CamTdc;

constexpr int N = 21;  // the TDC's station
constexpr int kGenerator = 23;

std::vector<int> waits;
void FakeWait(int milliseconds) {
    waits.push_back(milliseconds);
}

std::vector<SimCall> Actions() {
    return RecordedOnly({kSimCssa, kSimCsubc, kSimQrespn});
}

class TdcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        waits.clear();
        previousWait = platform::SetWaitFunction(FakeWait);
        CamTdc::ResetHitFilter();
        camac_test::FreshStand();
    }
    void TearDown() override { platform::SetWaitFunction(previousWait); }

    platform::WaitFunction previousWait = nullptr;
};

// Setup(1, 0, 2, 0, 550, 511) once the mode reads back as 1 (register 0 = 0x4000):
// register 2 <- 2, register 0 <- 0 (resolution), register 0 <- 0 (edge), register 4 <- 10,
// register 3 <- 1008, clear, enable; each setter but the request delay reads first.
const std::vector<Action> kSetupAfterMode = {
    Cssa(1, N, 2, 0),      Cssa(17, N, 2, 2),    Cssa(1, N, 2, 2),       // hits
    Cssa(1, N, 0, 0x4000), Cssa(17, N, 0, 0),    Cssa(1, N, 0, 0x4000),  // resolution
    Cssa(1, N, 0, 0x4000), Cssa(17, N, 0, 0),    Cssa(1, N, 0, 0x4000),  // edge
    Cssa(17, N, 4, 10),                                                  // request delay
    Cssa(1, N, 3, 0),      Cssa(17, N, 3, 1008),                         // time-out
    Cssa(9, N, 0, 0),      Cssa(26, N, 1, 0),                            // clear, enable
};

std::vector<Action> Join(std::vector<Action> head, const std::vector<Action>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(TdcTest, SetupInModeOneMakesNoModeLoad) {
    CamTdc tdc(N);
    pelorin_sim_record_clear();
    EXPECT_TRUE(tdc.Setup(1, 0, 2, 0, 550, 511));
    ExpectActions(Actions(), Join({Cssa(1, N, 0, 0x4000), Cssa(1, N, 0, 0x4000)}, kSetupAfterMode));
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(tdc.Mode(), 1);
    EXPECT_EQ(tdc.MaxHits(), 2);
    EXPECT_EQ(tdc.Resolution(), 0);
    EXPECT_EQ(tdc.EdgeRecording(), 0);
}

TEST_F(TdcTest, SetupInModeZeroLoadsModeOneFirst) {
    ASSERT_EQ(pelorin_sim_configure("powerup_mode=0"), 1);
    CamTdc tdc(N);
    pelorin_sim_record_clear();
    EXPECT_TRUE(tdc.Setup(1, 0, 2, 0, 550, 511));
    ExpectActions(Actions(),
                  Join({Cssa(1, N, 0, 0x0000),  // mode 0: load
                        Cssa(9, N, 0, 0), Cssa(30, N, 0, 0), Cssa(21, N, 0, 0), Cssa(25, N, 0, 0),
                        Cssa(13, N, 0, 0), Qrespn(1), Cssa(9, N, 0, 0),  // loaded
                        Cssa(1, N, 0, 0x4000)},
                       kSetupAfterMode));
    EXPECT_EQ(waits, std::vector<int>{1000});
}

TEST_F(TdcTest, AModeLoadThatNeverCompletesTriesTenTimes) {
    ASSERT_EQ(pelorin_sim_configure("powerup_mode=0;mode_load=never"), 1);
    CamTdc tdc(N);
    pelorin_sim_record_clear();
    EXPECT_FALSE(tdc.Setup(1, 0, 2, 0, 550, 511));
    std::vector<Action> want = {Cssa(1, N, 0, 0), Cssa(9, N, 0, 0), Cssa(30, N, 0, 0),
                                Cssa(21, N, 0, 0), Cssa(25, N, 0, 0)};
    for (int i = 0; i < 10; ++i) {
        want.push_back(Cssa(13, N, 0, 0));
        want.push_back(Qrespn(0));
    }
    want.push_back(Cssa(9, N, 0, 0));
    want.push_back(Cssa(1, N, 0, 0));  // still mode 0: nothing more
    ExpectActions(Actions(), want);
    EXPECT_EQ(waits, std::vector<int>(10, 1000));
    EXPECT_EQ(tdc.Mode(), 0);
}

// A watch that records what it is told and gives the load up once the waits so far reach
// giveUpAfterMs.
class RecordingWatch : public tdc3377_module::ModeLoadWatch {
  public:
    explicit RecordingWatch(int giveUpAfterMs) : giveUpAfterMs(giveUpAfterMs) {}
    void WaitBegins(int station, int mostMilliseconds) override {
        told.emplace_back(station, mostMilliseconds);
    }
    bool GiveUp() override {
        int waited = 0;
        for (const int each : waits) {
            waited += each;
        }
        return waited >= giveUpAfterMs;
    }
    std::vector<std::pair<int, int>> told;

  private:
    int giveUpAfterMs;
};

// With a watch, the same mode load in tenths of a second: the watch hears of the wait once,
// before it begins, with the TDC's station and the whole ten seconds; never giving up, it
// leaves the actions as they are without one.
TEST_F(TdcTest, AWatchedModeLoadIsToldAtOnceAndWaitsInTenths) {
    ASSERT_EQ(pelorin_sim_configure("powerup_mode=0;mode_load=never"), 1);
    CamTdc tdc(N);
    RecordingWatch watch(1 << 30);
    tdc.SetModeLoadWatch(&watch);
    pelorin_sim_record_clear();
    EXPECT_FALSE(tdc.Setup(1, 0, 2, 0, 550, 511));
    EXPECT_EQ(watch.told, (std::vector<std::pair<int, int>>{{N, 10000}}));
    EXPECT_EQ(waits, std::vector<int>(100, 100));
    std::size_t tests = 0;
    for (const SimCall& call : Actions()) {
        tests += call.entry == kSimCssa && call.f == 13 ? 1 : 0;
    }
    EXPECT_EQ(tests, 10U);
}

// A watch that gives up (a stop request) ends the wait within a tenth of a second: no
// further completion test, the module cleared as after a load that did not complete.
TEST_F(TdcTest, AWatchThatGivesUpEndsTheWaitWithinATenth) {
    ASSERT_EQ(pelorin_sim_configure("powerup_mode=0;mode_load=never"), 1);
    for (const int giveUpAfter : {0, 300, 2500}) {
        SCOPED_TRACE(giveUpAfter);
        waits.clear();
        CamTdc tdc(N);
        RecordingWatch watch(giveUpAfter);
        tdc.SetModeLoadWatch(&watch);
        pelorin_sim_record_clear();
        EXPECT_FALSE(tdc.Setup(1, 0, 2, 0, 550, 511));
        EXPECT_EQ(waits, std::vector<int>(static_cast<std::size_t>(giveUpAfter / 100), 100));
        std::vector<Action> want = {Cssa(1, N, 0, 0), Cssa(9, N, 0, 0), Cssa(30, N, 0, 0),
                                    Cssa(21, N, 0, 0), Cssa(25, N, 0, 0)};
        for (int i = 0; i < giveUpAfter / 1000; ++i) {
            want.push_back(Cssa(13, N, 0, 0));
            want.push_back(Qrespn(0));
        }
        want.push_back(Cssa(9, N, 0, 0));
        want.push_back(Cssa(1, N, 0, 0));
        ExpectActions(Actions(), want);
    }
}

TEST_F(TdcTest, ModeLoadSelectsTheModeWithF20PlusMode) {
    ASSERT_EQ(pelorin_sim_configure("mode_load=3"), 1);  // completes on the third test
    CamTdc tdc(N);
    pelorin_sim_record_clear();
    tdc.LoadMode(3);
    ExpectActions(Actions(), {Cssa(9, N, 0, 0), Cssa(30, N, 0, 0), Cssa(23, N, 0, 0),
                              Cssa(25, N, 0, 0), Cssa(13, N, 0, 0), Qrespn(0), Cssa(13, N, 0, 0),
                              Qrespn(0), Cssa(13, N, 0, 0), Qrespn(1), Cssa(9, N, 0, 0)});
    EXPECT_EQ(waits, std::vector<int>(3, 1000));
    EXPECT_EQ(tdc.GetMode(), 3);
}

// Arguments that do not read back as given: Setup stops after the step, neither cleared nor
// enabled.
struct RefusedSetup {
    const char* name;
    short resolution, maxHits, edge;
    std::vector<Action> want;  // after the two mode reads
};

TEST_F(TdcTest, SetupReturnsFalseWhenARegisterDoesNotReadBack) {
    const RefusedSetup cases[] = {
        {"no hits reads back as 16",
         0,
         0,
         0,
         {Cssa(1, N, 2, 0), Cssa(17, N, 2, 0), Cssa(1, N, 2, 0)}},
        {"17 hits is written as 16",
         0,
         17,
         0,
         {Cssa(1, N, 2, 0), Cssa(17, N, 2, 0), Cssa(1, N, 2, 0)}},
        {"resolution 5 is written as 3",
         5,
         2,
         0,
         {Cssa(1, N, 2, 0), Cssa(17, N, 2, 2), Cssa(1, N, 2, 2), Cssa(1, N, 0, 0x4000),
          Cssa(17, N, 0, 0x0300), Cssa(1, N, 0, 0x4300)}},
        {"edge 2 writes nothing",
         0,
         2,
         2,
         {Cssa(1, N, 2, 0), Cssa(17, N, 2, 2), Cssa(1, N, 2, 2), Cssa(1, N, 0, 0x4000),
          Cssa(17, N, 0, 0), Cssa(1, N, 0, 0x4000), Cssa(1, N, 0, 0x4000), Cssa(1, N, 0, 0x4000)}},
    };
    for (const RefusedSetup& c : cases) {
        SCOPED_TRACE(c.name);
        camac_test::FreshStand();
        CamTdc tdc(N);
        pelorin_sim_record_clear();
        EXPECT_FALSE(tdc.Setup(1, c.resolution, c.maxHits, c.edge, 550, 511));
        ExpectActions(Actions(), Join({Cssa(1, N, 0, 0x4000), Cssa(1, N, 0, 0x4000)}, c.want));
    }
}

TEST_F(TdcTest, SettersKeepTheOtherBitsOfTheirRegister) {
    CamTdc tdc(N);
    tdc.WriteRegister(0x00AB, 0);
    tdc.SetResolution(2);
    tdc.SetEdge(1);
    EXPECT_EQ(tdc.ReadRegister(0), 0x46AB);
    EXPECT_EQ(tdc.GetResolution(), 2);
    EXPECT_EQ(tdc.GetEdge(), 1);
    tdc.SetResolution(1);
    EXPECT_EQ(tdc.ReadRegister(0), 0x45AB);
    tdc.SetEdge(0);
    EXPECT_EQ(tdc.ReadRegister(0), 0x41AB);
    EXPECT_EQ(tdc.GetMode(), 1) << "the mode bits stay with the mode load";

    tdc.WriteRegister(0x00F0, 2);
    tdc.SetMaxHits(5);
    EXPECT_EQ(tdc.ReadRegister(2), 0x00F5);
    EXPECT_EQ(tdc.GetMaxHits(), 5);
    tdc.SetMaxHits(16);
    EXPECT_EQ(tdc.ReadRegister(2), 0x00F0);
    EXPECT_EQ(tdc.GetMaxHits(), 16);
}

TEST_F(TdcTest, RequestDelayAndTimeOutWriteWholeWords) {
    struct Case {
        int ns;
        int delayWord;
        int timeoutWord;
    };
    const Case cases[] = {
        {550, 10, 1088}, {511, 9, 1008}, {25, 0, 48},
        {75, 1, 144},    {7, 0, 0},      {-100, 0xFFFE, 0xFF30},
    };
    CamTdc tdc(N);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ns);
        tdc.WriteRegister(0x5555, 3);
        pelorin_sim_record_clear();
        tdc.SetRequestDelay(c.ns);
        tdc.SetTimeout(c.ns);
        ExpectActions(Actions(), {Cssa(17, N, 4, c.delayWord), Cssa(1, N, 3, 0x5555),
                                  Cssa(17, N, 3, c.timeoutWord)});
    }
}

TEST_F(TdcTest, GettersReadOnceAndKeepTheField) {
    CamTdc tdc(N);
    tdc.WriteRegister(0x0700, 0);
    tdc.WriteRegister(0x0013, 2);
    pelorin_sim_record_clear();
    EXPECT_EQ(tdc.GetMode(), 1);
    EXPECT_EQ(tdc.GetResolution(), 3);
    EXPECT_EQ(tdc.GetEdge(), 1);
    EXPECT_EQ(tdc.GetMaxHits(), 3);
    ExpectActions(Actions(), {Cssa(1, N, 0, 0x4700), Cssa(1, N, 0, 0x4700), Cssa(1, N, 0, 0x4700),
                              Cssa(1, N, 2, 0x0013)});
    EXPECT_EQ(tdc.Resolution(), 3);
    EXPECT_EQ(tdc.EdgeRecording(), 1);
    EXPECT_EQ(tdc.MaxHits(), 3);
    tdc.WriteRegister(0x0010, 2);
    EXPECT_EQ(tdc.GetMaxHits(), 16);
    EXPECT_EQ(tdc.MaxHits(), 16);
}

void Pulse() {
    CamacCommand(0, 25, kGenerator);
}

TEST_F(TdcTest, ReadEventMakesOneHeaderReadAndOneBlockTransfer) {
    ASSERT_EQ(pelorin_sim_configure("events=0C64,0CC8,1432"), 1);
    CamTdc tdc(N);
    tdc.Enable();
    Pulse();
    pelorin_sim_record_clear();
    ASSERT_TRUE(tdc.ReadEvent());
    ExpectActions(Actions(), {Cssa(0, N, 0, kAny), Csubc(0, N, 0, 3, 64)});
    const uint16_t* buffer = tdc.EventBuffer();
    EXPECT_EQ(buffer[0], 0x0C64);
    EXPECT_EQ(buffer[1], 0x0CC8);
    EXPECT_EQ(buffer[2], 0x1432);
    for (int i = 3; i < 64; ++i) {
        EXPECT_EQ(buffer[i], 0) << "word " << i;
    }
    std::vector<std::pair<int, int>> hits;
    int index = 0;
    while (tdc.NextHit(index)) {
        hits.emplace_back(tdc.HitChannel(), tdc.HitTime());
        ++index;
    }
    EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{3, 100}, {3, 200}, {5, 50}}));
    EXPECT_EQ(index, 3);
}

TEST_F(TdcTest, ReadEventWithoutAHeaderMakesNoTransferAndLeavesTheBufferZero) {
    CamTdc tdc(N);
    const uint16_t stale[3] = {0x0C64, 0x0CC8, 0x1432};
    tdc.SetEventBufferForTest(stale, 3);
    pelorin_sim_record_clear();
    EXPECT_FALSE(tdc.ReadEvent());  // nothing in the FIFO: the read gives 0
    ExpectActions(Actions(), {Cssa(0, N, 0, 0)});
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(tdc.EventBuffer()[i], 0) << "word " << i;
    }
    EXPECT_FALSE(tdc.NextHit(0));
}

// One event of the double-hit filter: the words in the buffer, whether edge recording is
// on, the hits NextHit reports and the index of its first false.
struct FilterCase {
    const char* name;
    std::vector<uint16_t> words;
    bool edge;
    std::vector<std::pair<int, int>> hits;
    int endIndex;
};

std::vector<uint16_t> SixtyFourAcceptedWords() {
    std::vector<uint16_t> words;
    for (int channel = 0; channel < 32; ++channel) {
        words.push_back(static_cast<uint16_t>(channel << 10));          // time 0
        words.push_back(static_cast<uint16_t>((channel << 10) | 200));  // time 200
    }
    return words;
}

std::vector<std::pair<int, int>> SixtyThreeHits() {
    std::vector<std::pair<int, int>> hits;
    for (int channel = 0; channel < 32; ++channel) {
        hits.emplace_back(channel, 0);
        hits.emplace_back(channel, 200);
    }
    hits.pop_back();
    return hits;
}

TEST_F(TdcTest, DoubleHitFilterWalksAnEvent) {
    const FilterCase cases[] = {
        {"repeat 100 counts later is kept",
         {0x0C64, 0x0CC8, 0x1432},
         false,
         {{3, 100}, {3, 200}, {5, 50}},
         3},
        {"repeat 50 counts later ends the event", {0x0C64, 0x0C96, 0x1432}, false, {{3, 100}}, 1},
        {"repeat 99 counts later ends the event", {0x0C64, 0x0CC7}, false, {{3, 100}}, 1},
        {"repeat 99 counts earlier ends the event", {0x0CC8, 0x0C65}, false, {{3, 200}}, 1},
        {"repeat 100 counts earlier is kept", {0x0CC8, 0x0C64}, false, {{3, 200}, {3, 100}}, 2},
        {"a third hit on one channel ends the event",
         {0x0C64, 0x0D2C, 0x0DF4},
         false,
         {{3, 100}, {3, 300}},
         2},
        {"a falling channel ends the event", {0x1432, 0x0C64}, false, {{5, 50}}, 1},
        {"a leading zero word is a hit on channel 0",
         {0x0000, 0x0C64},
         false,
         {{0, 0}, {3, 100}},
         2},
        {"a zero word later goes through the filter",
         {0x0C64, 0x0000, 0x1432},
         false,
         {{3, 100}},
         1},
        {"a first word on channel 0", {0x0064}, false, {{0, 100}}, 1},
        {"two zero words end at once", {}, false, {}, 0},
        {"edge recording keeps 9 time bits", {0x0FFF}, true, {{3, 511}}, 1},
        {"without edge recording 10 time bits", {0x0FFF}, false, {{3, 1023}}, 1},
        {"bit 15 is not looked at", {0x8C64, 0x0CC8}, false, {{3, 100}, {3, 200}}, 2},
        {"64 accepted words give 63 hits", SixtyFourAcceptedWords(), false, SixtyThreeHits(), 63},
    };
    CamTdc tdc(N);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        CamTdc::ResetHitFilter();
        tdc.DecodeHeader(c.edge ? 0x8400 : 0x8000);
        tdc.SetEventBufferForTest(c.words.data(), static_cast<int>(c.words.size()));
        std::vector<std::pair<int, int>> hits;
        int index = 0;
        while (index < 64 && tdc.NextHit(index)) {
            hits.emplace_back(tdc.HitChannel(), tdc.HitTime());
            ++index;
        }
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(index, c.endIndex);
    }
}

// The walk NextHit(0), NextHit(1), ... up to its first false, as the scans make it.
struct Walked {
    std::vector<std::pair<int, int>> hits;
    int lastChannel;  // HitChannel and HitTime after the walk
    int lastTime;
    bool operator==(const Walked& other) const {
        return hits == other.hits && lastChannel == other.lastChannel && lastTime == other.lastTime;
    }
};

Walked WalkByNextHit(CamTdc& tdc) {
    Walked w;
    for (int i = 0; i < 64 && tdc.NextHit(i); ++i) {
        w.hits.emplace_back(tdc.HitChannel(), tdc.HitTime());
    }
    w.lastChannel = tdc.HitChannel();
    w.lastTime = tdc.HitTime();
    return w;
}

Walked WalkInOnePass(CamTdc& tdc) {
    Walked w;
    tdc.WalkEvent([&w](int32_t channel, int32_t time) { w.hits.emplace_back(channel, time); });
    w.lastChannel = tdc.HitChannel();
    w.lastTime = tdc.HitTime();
    return w;
}

// Events of every shape the filter knows: rising and falling channels, repeats near and far
// in time, third hits, zero words, full buffers; each walked both ways, twice in a row (the
// filter each walk leaves is the next one's start), with and without edge recording.
TEST_F(TdcTest, TheOnePassWalkMatchesNextHitOnEveryEvent) {
    CamTdc tdc(N);
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1664525U + 1013904223U;
        return (state >> 8) % range;
    };
    for (int event = 0; event < 20000; ++event) {
        const bool edge = event % 5 == 0;
        std::vector<uint16_t> words;
        const int length = static_cast<int>(next(66));
        int channel = static_cast<int>(next(4));
        for (int i = 0; i < length; ++i) {
            const uint32_t kind = next(16);
            if (kind == 0) {
                words.push_back(0);  // a zero word
                continue;
            }
            if (kind == 1 && channel > 0) {
                --channel;  // a falling channel
            } else if (kind >= 6) {
                channel += static_cast<int>(next(3));  // the same channel, or a higher one
            }
            channel &= 31;
            const uint32_t time =
                kind == 2 && !words.empty() ? (words.back() & 0x3FFU) + next(210) : next(1024);
            words.push_back(static_cast<uint16_t>((channel << 10) | (time & 0x3FFU) |
                                                  (next(8) == 0 ? 0x8000U : 0U)));
        }
        SCOPED_TRACE("event " + std::to_string(event));
        tdc.DecodeHeader(edge ? 0x8400 : 0x8000);
        tdc.SetEventBufferForTest(words.data(), static_cast<int>(words.size()));
        CamTdc::ResetHitFilter();
        const Walked byNextHit = WalkByNextHit(tdc);
        const Walked byNextHitAgain = WalkByNextHit(tdc);
        CamTdc::ResetHitFilter();
        const Walked inOnePass = WalkInOnePass(tdc);
        const Walked inOnePassAgain = WalkInOnePass(tdc);
        ASSERT_TRUE(inOnePass == byNextHit);
        ASSERT_TRUE(inOnePassAgain == byNextHitAgain);
    }
}

// A walk left unfinished leaves the filter set: the one-pass walk goes on from there as
// NextHit does.
TEST_F(TdcTest, TheOnePassWalkAfterAnUnfinishedWalkGoesOnFromTheFilter) {
    CamTdc tdc(N);
    const uint16_t words[] = {0x0C64, 0x0CC8, 0x1432};
    tdc.DecodeHeader(0x8000);
    tdc.SetEventBufferForTest(words, 3);
    CamTdc::ResetHitFilter();
    ASSERT_TRUE(tdc.NextHit(0));  // channel 3 at 100, and the walk stops there
    const Walked byNextHit = WalkByNextHit(tdc);
    CamTdc::ResetHitFilter();
    ASSERT_TRUE(tdc.NextHit(0));
    const Walked inOnePass = WalkInOnePass(tdc);
    EXPECT_TRUE(inOnePass == byNextHit);
    EXPECT_TRUE(byNextHit.hits.empty());  // channel 3 at 100 again: less than 100 apart
}

TEST_F(TdcTest, TheFilterIsEmptyAfterAFalseAndSharedByEveryTdc) {
    CamTdc first(N);
    CamTdc second(N);
    first.DecodeHeader(0x8000);
    second.DecodeHeader(0x8000);

    // An event that ends at its last word: the next event may begin on a lower channel.
    const uint16_t high[] = {0x3064, 0x3032};  // channel 12 at 100, then channel 12 at 50
    first.SetEventBufferForTest(high, 2);
    EXPECT_TRUE(first.NextHit(0));
    EXPECT_FALSE(first.NextHit(1));
    const uint16_t low[] = {0x0C64};
    first.SetEventBufferForTest(low, 1);
    EXPECT_TRUE(first.NextHit(0));
    EXPECT_EQ(first.HitChannel(), 3);

    // The filter still holds channel 3 from the first TDC: channel 2 on the second ends.
    const uint16_t lower[] = {0x0864};
    second.SetEventBufferForTest(lower, 1);
    EXPECT_FALSE(second.NextHit(0));
}

TEST_F(TdcTest, IndexesOutsideTheBufferGiveFalseAndLeaveTheFilter) {
    CamTdc tdc(N);
    tdc.DecodeHeader(0x8000);
    const uint16_t words[] = {0x1432, 0x0C64};  // channel 5, then channel 3
    tdc.SetEventBufferForTest(words, 2);
    ASSERT_TRUE(tdc.NextHit(0));
    EXPECT_FALSE(tdc.NextHit(64));
    EXPECT_FALSE(tdc.NextHit(-1));
    EXPECT_FALSE(tdc.NextHit(1000000));
    EXPECT_EQ(tdc.HitChannel(), 5);
    EXPECT_EQ(tdc.HitTime(), 50);
    // Channel 5 is still the last one: channel 3 ends the event.
    EXPECT_FALSE(tdc.NextHit(1));
}

TEST_F(TdcTest, FifoReadoutInSingleWordFormat) {
    ASSERT_EQ(pelorin_sim_configure("events=0C64,1632/0FFF"), 1);
    CamTdc tdc(N);
    tdc.Enable();
    Pulse();
    Pulse();
    pelorin_sim_record_clear();
    ASSERT_TRUE(tdc.ReadHeader());
    ASSERT_TRUE(tdc.SingleWord());
    struct Hit {
        int channel, time, edge;
    };
    // Without edge recording bit 9 is both the edge bit and part of the time.
    const Hit first[] = {{3, 100, 0}, {5, 562, 1}};
    for (const Hit& hit : first) {
        ASSERT_TRUE(tdc.ReadFifoHit());
        EXPECT_EQ(tdc.HitChannel(), hit.channel);
        EXPECT_EQ(tdc.HitTime(), hit.time);
        EXPECT_EQ(tdc.HitEdge(), hit.edge);
    }
    EXPECT_FALSE(tdc.ReadFifoHit()) << "the next event's header ends the hits";
    ASSERT_TRUE(tdc.ReadFifoHit()) << "the word after that header";
    // One declared read, then repeats: every FIFO word is one action.
    EXPECT_EQ(RecordedOnly({kSimCdreg}).size(), 1U);
    ExpectActions(Actions(),
                  {Cssa(0, N, 0, kAny), Cssa(0, N, 0, 0x0C64), Qrespn(1), Cssa(0, N, 0, 0x1632),
                   Qrespn(1), Cssa(0, N, 0, kAny), Qrespn(1), Cssa(0, N, 0, 0x0FFF), Qrespn(1)});
    EXPECT_EQ(tdc.HitChannel(), 3);
    EXPECT_EQ(tdc.HitTime(), 1023);
    EXPECT_FALSE(tdc.ReadFifoHit()) << "an empty FIFO gives no Q";
}

TEST_F(TdcTest, FifoReadoutInDoubleWordFormat) {
    // Channel 3: high byte 1, low byte 44; channel 5: low byte first, then channel 3's high
    // byte word; then a word pair cut by the next header.
    ASSERT_EQ(pelorin_sim_configure("events=0D01,0C2C,142C,0D01,0E01/"), 1);
    CamTdc tdc(N);
    tdc.Enable();
    Pulse();
    Pulse();
    ASSERT_TRUE(tdc.ReadHeader());
    tdc.DecodeHeader(0xC000);  // the words that follow are pairs
    pelorin_sim_record_clear();
    ASSERT_TRUE(tdc.ReadFifoHit());
    EXPECT_EQ(tdc.HitChannel(), 3);
    EXPECT_EQ(tdc.HitTime(), 300);
    ASSERT_TRUE(tdc.ReadFifoHit());
    EXPECT_EQ(tdc.HitChannel(), 5) << "the channel of the first word";
    EXPECT_EQ(tdc.HitTime(), 300);
    EXPECT_FALSE(tdc.ReadFifoHit()) << "the second word is the next header";
    EXPECT_EQ(tdc.HitEdge(), 1) << "the first word's edge bit was decoded";
    // Q is asked for the first word of a pair only.
    ExpectActions(Actions(), {Cssa(0, N, 0, 0x0D01), Qrespn(1), Cssa(0, N, 0, 0x0C2C),
                              Cssa(0, N, 0, 0x142C), Qrespn(1), Cssa(0, N, 0, 0x0D01),
                              Cssa(0, N, 0, 0x0E01), Qrespn(1), Cssa(0, N, 0, kAny)});
}

TEST_F(TdcTest, HeaderAndWordDecoders) {
    CamTdc tdc(N);
    EXPECT_FLOAT_EQ(tdc.TimeBinNs(), 0.5F) << "before any header";
    struct HeaderCase {
        unsigned word;
        bool header, single;
        short resolution, edge;
        float binNs;
    };
    const HeaderCase headers[] = {
        {0x8000, true, true, 0, 0, 0.5F},   {0xC700, true, false, 3, 1, 4.0F},
        {0x4000, false, false, 0, 0, 0.5F}, {0x8100, true, true, 1, 0, 1.0F},
        {0x8600, true, true, 2, 1, 2.0F},   {0x00FF, false, true, 0, 0, 0.5F},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(tdc.DecodeHeader(c.word), c.header);
        EXPECT_EQ(tdc.SingleWord(), c.single);
        EXPECT_EQ(tdc.Resolution(), c.resolution);
        EXPECT_EQ(tdc.EdgeRecording(), c.edge);
        EXPECT_FLOAT_EQ(tdc.TimeBinNs(), c.binNs);
    }

    struct WordCase {
        unsigned word;
        bool edgeRecording;
        bool single;  // DecodeSingleWord, else DecodeWordHalf
        bool ok;
        int time, edge;
    };
    const WordCase words[] = {
        {0x0FFF, true, true, true, 511, 1},      {0x0FFF, false, true, true, 1023, 1},
        {0x0C64, false, true, true, 100, 0},     {0x8C64, false, true, false, -1, -1},
        {0x0D01, false, false, true, 256, 0},    {0x0C2C, false, false, true, 44, 0},
        {0x0FFF, false, false, true, 0xFF00, 1}, {0x0E2C, false, false, true, 44, 1},
        {0x8D01, false, false, false, -1, -1},
    };
    for (const WordCase& c : words) {
        SCOPED_TRACE(c.word);
        tdc.DecodeHeader(c.edgeRecording ? 0x8400 : 0x8000);
        // Known values, to see that a refused word leaves them.
        const uint16_t marker[] = {0x0001};
        tdc.SetEventBufferForTest(marker, 1);
        CamTdc::ResetHitFilter();
        ASSERT_TRUE(tdc.NextHit(0));
        const bool ok = c.single ? tdc.DecodeSingleWord(c.word) : tdc.DecodeWordHalf(c.word);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(tdc.HitTime(), c.ok ? c.time : 1);
        if (c.ok) {
            EXPECT_EQ(tdc.HitEdge(), c.edge);
        }
    }
}

}  // namespace
