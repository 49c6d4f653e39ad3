// The names of the run record's keys, each spelled here once: the writer, the reader and
// every lookup in the record use these.
#pragma once

namespace record_key {

// Of the run.
inline constexpr char kFormat[] = "record_format";
// The reader looks keys up by their exact spelling. If a text here changes, lines already in the
// record keep the old one, and their values no longer reach the field but leave it at its default.
inline constexpr char kVersion[] = "version";
inline constexpr char kStart[] = "start";
inline constexpr char kEnd[] = "end";
inline constexpr char kCommandLine[] = "command_line";
inline constexpr char kWorkingDirectory[] = "working_directory";
inline constexpr char kConditionFile[] = "condition_file";
inline constexpr char kMeasurement[] = "measurement";
inline constexpr char kMeasurementNumber[] = "measurement_number";
inline constexpr char kCodeMin[] = "code_min";
inline constexpr char kCodeMax[] = "code_max";
inline constexpr char kCodeStep[] = "code_step";
inline constexpr char kPulses[] = "pulses";
inline constexpr char kPulsesFired[] = "pulses_fired";
inline constexpr char kWindowMinNs[] = "window_min_ns";
inline constexpr char kWindowMaxNs[] = "window_max_ns";
// A key apart from window_min_ns, so that one object can hold both values.
inline constexpr char kWindowMinNsAsked[] = "window_min_ns_asked";
inline constexpr char kWindowMaxNsAsked[] = "window_max_ns_asked";
inline constexpr char kTdcStation[] = "tdc_station";
inline constexpr char kGeneratorStation[] = "generator_station";
inline constexpr char kThresholdStation[] = "threshold_station";
inline constexpr char kThreshold[] = "threshold";
inline constexpr char kThresholdMin[] = "threshold_min";
inline constexpr char kThresholdMax[] = "threshold_max";
inline constexpr char kThresholdStep[] = "threshold_step";
inline constexpr char kControlWord[] = "control_word";
inline constexpr char kCondition[] = "condition";
inline constexpr char kRun[] = "run";
// Slots and chips have numbered keys instead of an array, which keeps the object flat, with a
// column for each.
inline constexpr char kSlot1[] = "slot_1";
inline constexpr char kSlot2[] = "slot_2";
inline constexpr char kChip1[] = "chip_1";
inline constexpr char kChip2[] = "chip_2";
// Holds an array with one object per result file; the keys of those objects are in the second
// group below.
inline constexpr char kFiles[] = "files";
inline constexpr char kStatus[] = "status";
inline constexpr char kReason[] = "reason";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kPointsDone[] = "points_done";
inline constexpr char kPoints[] = "points";
inline constexpr char kMessages[] = "messages";
// The record of plans has a "plan" key as well, but spells it as its own literal, so a change here
// does not reach it.
inline constexpr char kPlan[] = "plan";
inline constexpr char kPlanStep[] = "plan_step";

// Of each result file in "files".
inline constexpr char kPath[] = "path";
inline constexpr char kRows[] = "rows";
inline constexpr char kBytes[] = "bytes";
// The reader presumes true when an entry lacks this key, so a file that was not written needs an
// explicit false.
inline constexpr char kWritten[] = "written";
inline constexpr char kPartial[] = "partial";
inline constexpr char kRowsLost[] = "rows_lost";
inline constexpr char kWhy[] = "why";
inline constexpr char kFileSlot[] = "slot";
inline constexpr char kFileChip[] = "chip";
// Names the algorithm, so a checksum of another kind would need a key of its own.
inline constexpr char kChecksum[] = "crc32";

// The key of a text kept as escaped bytes: {"escaped": "..."}.
inline constexpr char kEscaped[] = "escaped";

}  // namespace record_key
