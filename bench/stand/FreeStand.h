// The no-cost controller library of the benchmarks: what a benchmark calls to place the
// event that every block transfer returns.
#pragma once

#include "camac/StandLibraries.h"

#if defined(_WIN32) && defined(FREE_STAND_BUILD)
#define FREE_STAND_API __declspec(dllexport)
#elif defined(_WIN32)
#define FREE_STAND_API __declspec(dllimport)
#else
#define FREE_STAND_API __attribute__((visibility("default")))
#endif

extern "C" {
// The data words (no header) that every block transfer of the TDC returns, at most 64.
FREE_STAND_API void free_stand_set_event(const unsigned short* words, int count);
}
