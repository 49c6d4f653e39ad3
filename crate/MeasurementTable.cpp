/*
 * Finds rows of kMeasurements by name or by number and joins their names into one list, reading
 * the table afresh at each call.
 */
#include "crate/MeasurementTable.h"

#include <cstring>

namespace stand_crate {

const MeasurementRow* FindMeasurement(const char* name) {
    for (const MeasurementRow& row : kMeasurements) {
        if (std::strcmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

const MeasurementRow* MeasurementNumber(int32_t number) {
    // A number is also its row's index: 7 is the last, 8 gives null.
    if (number < 0 || number >= kMeasurementCount) {
        return nullptr;
    }
    return &kMeasurements[number];
}

std::string MeasurementNames() {
    std::string names;
    for (const MeasurementRow& row : kMeasurements) {
        if (!names.empty()) {
            names += ", ";
        }
        names += row.name;
    }
    return names;
}

}  // namespace stand_crate
