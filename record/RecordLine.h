// The run record's writer: a run's record as the line appended to pelorin-runs.jsonl.
#pragma once

#include <string>

#include "record/RunRecord.h"

#if defined(PELORIN_WITH_RECORD)
// The record as one JSON object on one line, ending in '\n': every key of VisitRunKeys in
// its order, record_format first (kRecordFormat, whatever record.format holds).
std::string RecordLine(const RunRecord& record);
#endif
