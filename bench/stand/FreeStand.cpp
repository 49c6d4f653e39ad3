// A controller library that answers at no cost, for measuring the program's own work per
// pulse: every action answers at once with Q, the TDC (station 21) powers up in mode 1,
// keeps its register writes, gives a header to every FIFO read and, to every block
// transfer, the event that the benchmark placed with free_stand_set_event.
#include <cstring>

#include "bench/stand/FreeStand.h"

namespace {

constexpr int kTdcStation = 21;
unsigned short g_event[64];
int g_eventWords = 0;
unsigned short g_registers[5] = {0x4000, 0, 0, 0, 0};  // register 0: mode 1

int Station(int ext) {
    return (ext >> 8) & 0xFF;
}

}  // namespace

extern "C" {

FREE_STAND_API void free_stand_set_event(const unsigned short* words, int count) {
    g_eventWords = count < 0 ? 0 : (count > 64 ? 64 : count);
    std::memcpy(g_event, words, sizeof(unsigned short) * static_cast<unsigned>(g_eventWords));
}

FREE_STAND_API int PELORIN_LIBCALL cdroute(const char*, const char*, int, const char*, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cdchn(int, int, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL ccctype(int, int, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cdreg(int* ext, int, int, int n, int a) {
    *ext = ((n & 0xFF) << 8) | (a & 0xFF);
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cccbyp(int, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cccoff(int, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL ccci(int, int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cccc(int) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL cccz(int) {
    return 1;
}

FREE_STAND_API int PELORIN_LIBCALL cssa(int f, int ext, unsigned short* data, int* q) {
    *q = 1;
    if (Station(ext) != kTdcStation) {
        return 1;
    }
    const int a = ext & 0xFF;
    if (f == 0) {
        *data = 0x8000;  // an event header: single-word format, resolution 0
    } else if (f == 1 && a < 5) {
        *data = g_registers[a];
    } else if (f == 17 && a < 5) {
        // A register write keeps the mode bits, which only a mode load sets.
        g_registers[a] = a == 0 ? static_cast<unsigned short>((*data & 0x3FFF) | 0x4000) : *data;
    }
    return 1;
}

FREE_STAND_API int PELORIN_LIBCALL csubc(int, int, unsigned short* buffer, int* cb) {
    const int count = cb[0] < g_eventWords ? cb[0] : g_eventWords;
    std::memcpy(buffer, g_event, sizeof(unsigned short) * static_cast<unsigned>(count));
    cb[1] = count;
    return 1;
}

FREE_STAND_API int PELORIN_LIBCALL qrespn(void) {
    return 1;
}
FREE_STAND_API int PELORIN_LIBCALL xrespn(void) {
    return 1;
}

}  // extern "C"
