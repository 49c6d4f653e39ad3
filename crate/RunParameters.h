// The run parameters the command line fills and the stand crate takes for one run.
#pragma once

#include <cstdint>

struct RunParameters {
    int32_t codeMin = 0;            // first scan code
    int32_t codeMax = 15;           // last scan code, inclusive
    int32_t codeStep = 1;           // scan step
    int32_t pulses = 100;           // generator pulses per scan point
    int32_t timeMin = 0;            // start of the hit-time window, ns
    int32_t timeMax = 500;          // end of the hit-time window, ns
    int32_t tdcStation = 21;        // CAMAC station of the TDC
    int32_t generatorStation = 23;  // CAMAC station of the generator/DAC module
    int32_t thresholdCode = 23;     // threshold DAC code
    int32_t thresholdStation = 23;  // CAMAC station of the threshold module
    int32_t controlWord = 3;        // generator control register value; no option sets it
    int32_t thresholdMin = 0;       // first threshold code of the threshold scans
    int32_t thresholdMax = 255;     // last threshold code of the threshold scans, inclusive
    int32_t thresholdStep = 20;     // threshold scan step
};
