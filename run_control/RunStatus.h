// The exit statuses of a run, from a run completed to one the operator stopped.
#pragma once

#include "platform/StopSignal.h"

// Exit statuses of a run.
inline constexpr int kRunCompleted = 0;
// Refused before anything was measured; the condition file is neither counted nor saved.
inline constexpr int kRunRefused = 2;
// Measured, but a result file or the condition file could not be written.
inline constexpr int kRunNotSaved = 3;
// Measured and written, but the stand did not answer as it should (a module without Q, a
// TDC set-up that did not verify); said on the error stream when found.
inline constexpr int kRunStandSilent = 4;
// The operator stopped the run: the points measured are written, the run is counted with
// Measurement_Done=0. 3 wins over this status, this one over 4.
inline constexpr int kRunStopped = platform::kStoppedStatus;
