// The run record's times.
#pragma once

#include <chrono>
#include <string>

// The time as UTC in ISO 8601, to the millisecond: "2026-12-20T13:05:09.042Z".
std::string UtcTimestamp(std::chrono::system_clock::time_point time);
