// A run record's line of any bytes, read as the programs read the record: a line that reads
// as a run is written again and reads back as the same run, key for key; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "record/RecordLine.h"
#include "record/RecordReader.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_record_line: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(PELORIN_WITH_RECORD)
    const std::string line(reinterpret_cast<const char*>(data), size);
    RunRecord run;
    if (!ReadRecordLine(line, run)) {
        return 0;
    }
    const std::string written = RecordLine(run);
    Require(!written.empty() && written.back() == '\n', "a written line ends its line");
    Require(written.find('\n') == written.size() - 1, "a written line is one line");
    RunRecord again;
    Require(ReadRecordLine(written, again), "a written line reads back");
    // Written once more, it is the same line: every key read was written as it was read.
    Require(RecordLine(again) == written, "a line read back is written the same");
    Require(again.files.size() == run.files.size(), "every file is kept");
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        Require(again.files[i].path == run.files[i].path, "a file's path is kept byte for byte");
    }
    Require(again.commandLine == run.commandLine, "the command line is kept byte for byte");
    Require(again.messages == run.messages, "the messages are kept byte for byte");
#else
    (void)data;
    (void)size;
#endif
    return 0;
}
