// The run record's reader: a line of pelorin-runs.jsonl read back into the run it records,
// for the run's check of earlier results and for the report.
#pragma once

#include <functional>
#include <string>

#include "platform/SmallFile.h"
#include "record/RunRecord.h"

// Reads one line of a run record into run: every key the line holds with a value of its
// kind, and which keys those were (run.keys, and each file's keys). A line of an earlier
// format is taken as it was written: what it does not say keeps its default and is missing
// from the keys (nothing is guessed), except that a file's entry that does not say whether
// it was written was written; run.format is 1 for a line without record_format. An entry of "files"
// without a path is passed over. False (run as it was) when the line is not a whole JSON
// object: cut short by a full disk or edited by hand, it describes no run. Always false in
// a build that keeps no record.
bool ReadRecordLine(const std::string& line, RunRecord& run);

// Reads the run record at path, line by line whatever its size, and hands each run it
// records, in the record's order, to each. Read: the record was read (lines that describe
// no run passed over); Missing: there is none (a link that leads nowhere included); Refused:
// it is there but cannot be read (not a plain file, an open or a read that failed; reason
// says why). A build that keeps no record reads
// none: Refused, with the reason saying so.
platform::ReadOutcome ReadRunRecord(const std::string& path,
                                    const std::function<void(const RunRecord&)>& each,
                                    std::string& reason);
