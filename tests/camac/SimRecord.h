// Reading the simulated stand's record of calls and comparing it with a table of the
// actions a test expects.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "sim/SimControl.h"

namespace camac_test {

// A field of an expected action that any value matches.
inline constexpr int kAny = -0x7FFF0000;

// One expected call. For cssa: the function code, station, subaddress and data word (sent,
// or returned by a read); for csubc: the function code, station, subaddress and the number
// of words transferred, with the requested count in arg; for qrespn: the answer in q.
struct Action {
    int entry;
    int f;
    int n;
    int a;
    int data;
    int arg;
    int b = kAny;
    int q = kAny;
};

inline Action Cssa(int f, int n, int a, int data) {
    return {kSimCssa, f, n, a, data, kAny};
}
inline Action Csubc(int f, int n, int a, int words, int requested) {
    return {kSimCsubc, f, n, a, words, requested};
}
inline Action Qrespn(int answer) {
    return {kSimQrespn, kAny, kAny, kAny, kAny, kAny, kAny, answer};
}
inline Action ActiveHw(int answer) {
    return {kSimActiveHw, kAny, kAny, kAny, answer, kAny};
}
inline Action WritePortCall(int port, int value) {
    return {kSimWritePort, kAny, kAny, kAny, value, port};
}
inline Action Cdreg(int b, int n, int a) {
    return {kSimCdreg, kAny, n, a, kAny, kAny, b};
}
inline Action Entry(int entry) {
    return {entry, kAny, kAny, kAny, kAny, kAny};
}

// Every call recorded since the record was last cleared.
inline std::vector<SimCall> Recorded() {
    std::vector<SimCall> calls;
    const int size = pelorin_sim_record_size();
    for (int i = 0; i < size; ++i) {
        SimCall call{};
        if (pelorin_sim_record_entry(i, &call) != 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// The recorded calls to the given entry points, in their order.
inline std::vector<SimCall> RecordedOnly(std::initializer_list<int> entries) {
    std::vector<SimCall> kept;
    for (const SimCall& call : Recorded()) {
        for (const int entry : entries) {
            if (call.entry == entry) {
                kept.push_back(call);
                break;
            }
        }
    }
    return kept;
}

inline bool Matches(int want, int got) {
    return want == kAny || want == got;
}

inline std::string Describe(const SimCall& c) {
    std::ostringstream text;
    text << "entry " << c.entry << " F" << c.f << " N" << c.n << " A" << c.a << " data 0x"
         << std::hex << c.data << std::dec << " arg " << c.arg << " B" << c.b << " Q" << c.q;
    return text.str();
}

inline std::string Describe(const Action& w) {
    std::ostringstream text;
    auto field = [&text](const char* name, int value, bool hex) {
        text << name;
        if (value == kAny) {
            text << "*";
        } else if (hex) {
            text << "0x" << std::hex << value << std::dec;
        } else {
            text << value;
        }
    };
    text << "entry " << w.entry;
    field(" F", w.f, false);
    field(" N", w.n, false);
    field(" A", w.a, false);
    field(" data ", w.data, true);
    field(" arg ", w.arg, false);
    field(" B", w.b, false);
    field(" Q", w.q, false);
    return text.str();
}

// Compares the calls with the table entry by entry.
inline void ExpectActions(const std::vector<SimCall>& got, const std::vector<Action>& want) {
    const size_t common = got.size() < want.size() ? got.size() : want.size();
    for (size_t i = 0; i < common; ++i) {
        const Action& w = want[i];
        const SimCall& g = got[i];
        const bool same = w.entry == g.entry && Matches(w.f, g.f) && Matches(w.n, g.n) &&
                          Matches(w.a, g.a) && Matches(w.data, g.data) && Matches(w.arg, g.arg) &&
                          Matches(w.b, g.b) && Matches(w.q, g.q);
        EXPECT_TRUE(same) << "action " << i << ": expected " << Describe(w) << ", got "
                          << Describe(g);
    }
    EXPECT_EQ(got.size(), want.size()) << "number of actions";
    for (size_t i = common; i < got.size(); ++i) {
        ADD_FAILURE() << "unexpected action " << i << ": " << Describe(got[i]);
    }
    for (size_t i = common; i < want.size(); ++i) {
        ADD_FAILURE() << "missing action " << i << ": " << Describe(want[i]);
    }
}

// The stand at power-up with recording on.
inline void FreshStand(const char* settings = nullptr) {
    pelorin_sim_reset();
    if (settings != nullptr) {
        ASSERT_EQ(pelorin_sim_configure(settings), 1) << settings;
    }
    pelorin_sim_record(1);
}

}  // namespace camac_test
