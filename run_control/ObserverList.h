// Several observers of one scan: each call is passed on to every observer added, in the
// order they were added.
#pragma once

#include <cstdint>
#include <vector>

#include "crate/ScanObserver.h"

// Lets a scan that reports to one observer reach several. Calls are passed on directly, one
// observer after the other, so a slow one delays those after it and the scan; with an empty list a
// call does nothing. A call that ScanObserver gains later reaches the observers only if an
// override here forwards it.
class ObserverList : public stand_crate::ScanObserver {
  public:
    // observer must outlive the scan; a null one is not added.
    void Add(stand_crate::ScanObserver* observer) {
        // The null test lets a caller pass an optional observer without checking. An observer
        // added twice is called twice.
        if (observer != nullptr) {
            observers.push_back(observer);
        }
    }

    void ScanStarted(int32_t points, int32_t pulsesPerPoint) override {
        // No observer may call Add from inside a report: the vector could move its elements under
        // the running loop.
        for (stand_crate::ScanObserver* each : observers) {
            each->ScanStarted(points, pulsesPerPoint);
        }
    }
    void ScanSteps(stand_crate::ScanQuantity quantity) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->ScanSteps(quantity);
        }
    }
    void PointStored(int32_t pointsDone, int32_t code) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->PointStored(pointsDone, code);
        }
    }
    void PulsesFired(int32_t pulsesDone) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->PulsesFired(pulsesDone);
        }
    }
    // All observers get the same text pointers; nothing is copied here.
    void NotAnswering(const char* module, int32_t station, const char* what) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->NotAnswering(module, station, what);
        }
    }
    void Waiting(const char* module, int32_t station, const char* what,
                 int32_t mostMilliseconds) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->Waiting(module, station, what, mostMilliseconds);
        }
    }
    void Unavailable(const char* module, const char* what) override {
        for (stand_crate::ScanObserver* each : observers) {
            each->Unavailable(module, what);
        }
    }

  private:
    // Not owned: destroying the list leaves the observers alone.
    std::vector<stand_crate::ScanObserver*> observers;
};
