/*
 * Finds the recorded run that wrote a result file and checks that the file still is what that run
 * wrote. FindRecordedRun reads the records near the file, LineNames tests each line, and the match
 * with the latest end time is kept. Size and checksum are compared with that one match, not with
 * earlier runs. The result is false with an empty note when no run is found, and false with a note
 * when one is found but the file differs or cannot be read.
 */
#include "report/read/RecordedRun.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "crate/MeasurementTable.h"
#include "record/FileChecksum.h"
#include "record/RecordReader.h"

namespace report {
namespace {

namespace fs = std::filesystem;

// Whose file of the line the one at index is (RecordedRun::position).
int FilePosition(const RunRecord& line, std::size_t index) {
    const RecordedFile& file = line.files[index];
    const RecordedNumbers& n = line.numbers;
    if (file.slot && file.chip) {
        // A recorded slot and chip decide by themselves: the answer is 1 or 2 for the pair they
        // equal and 0 for neither. The keys are tested too, so that numbers the line never gave
        // cannot match.
        const struct {
            const char* slotKey;
            const char* chipKey;
            int32_t slot;
            int32_t chip;
        } positions[] = {{record_key::kSlot1, record_key::kChip1, n.slot1Number, n.chip1Number},
                         {record_key::kSlot2, record_key::kChip2, n.slot2Number, n.chip2Number}};
        for (int k = 0; k < 2; ++k) {
            const auto& p = positions[k];
            if (line.keys.Has(p.slotKey) && line.keys.Has(p.chipKey) && p.slot == *file.slot &&
                p.chip == *file.chip) {
                return k + 1;
            }
        }
        return 0;
    }
    // Without slot and chip the position can only come from the file's place in the list, which
    // needs the measurement's usual number of files.
    const stand_crate::MeasurementRow* row =
        stand_crate::FindMeasurement(line.measurementName.c_str());
    if (row == nullptr) {
        return 0;
    }
    // Each kind of file comes as a pair, one per position. With both kinds, four files are
    // expected and the indexes 0 to 3 give 1, 2, 1, 2. Any other number of files makes the order
    // unreliable, and the answer is 0.
    std::size_t expected = row->slotFiles != stand_crate::Results::kNone ? 2 : 0;
    expected += row->additionalFiles != stand_crate::Results::kNone ? 2 : 0;
    return expected > 0 && line.files.size() == expected ? static_cast<int>(index % 2) + 1 : 0;
}

// The entry of target in the run's line and the file's position, when the line names it among
// its files and says what the report needs of the run.
bool LineNames(const RunRecord& line, const fs::path& target, RecordedFile& entry, int& position) {
    namespace k = record_key;
    for (std::size_t index = 0; index < line.files.size(); ++index) {
        const RecordedFile& file = line.files[index];
        // A file the run could not write is what an earlier run left, if anything.
        if (!file.keys.Has(k::kBytes) || !file.written) {
            continue;
        }
        fs::path written(file.path);
        // A relative name belongs to the folder the run worked in, not to the present one; when
        // the record does not say which, the file cannot be matched.
        if (written.is_relative()) {
            if (line.workingDirectory.empty()) {
                continue;
            }
            written = fs::path(line.workingDirectory) / written;
        }
        std::error_code error;
        // Asks the file system, so different spellings and links match. A file that is gone gives
        // an error, which counts as no match.
        if (!fs::equivalent(written, target, error)) {
            continue;
        }
        entry = file;
        position = FilePosition(line, index);
        // The first entry that matches decides, even when the line lacks one of these keys and is
        // refused.
        return line.keys.Has(k::kMeasurement) && line.keys.Has(k::kMeasurementNumber) &&
               line.keys.Has(k::kPulses) && line.keys.Has(k::kRun);
    }
    return false;
}

}  // namespace

bool FindRecordedRun(const std::string& resultFile, RecordedRun& found, std::string& note) {
    note.clear();
    std::error_code error;
    const fs::path target = fs::absolute(fs::path(resultFile), error);
    if (error || !fs::is_regular_file(target, error)) {
        return false;
    }
    const auto size = static_cast<int64_t>(fs::file_size(target, error));
    if (error) {
        return false;
    }
    // The file's own folder, the one above it and the current folder may hold a record.
    std::vector<fs::path> folders = {target.parent_path(), target.parent_path().parent_path()};
    const fs::path current = fs::current_path(error);
    const bool currentKnown = !error;
    if (currentKnown) {
        folders.push_back(current);
    }

    std::vector<fs::path> records;
    bool matched = false;
    RecordedRun best;
    RecordedFile bestEntry;
    for (const fs::path& folder : folders) {
        const fs::path record = folder / kRunRecordName;
        if (!fs::is_regular_file(record, error)) {
            continue;
        }
        // These folders can be the same one, for example when the report is started beside the
        // file; its record is then read once.
        bool seen = false;
        for (const fs::path& earlier : records) {
            seen = seen || fs::equivalent(earlier, record, error);
        }
        if (seen) {
            continue;
        }
        records.push_back(record);
        const auto look = [&](const RunRecord& line) {
            RecordedFile entry;
            int position = 0;
            // The comparison runs across all records, and a line with an equal end time replaces
            // the earlier one.
            if (!LineNames(line, target, entry, position) ||
                (matched && line.endTime < best.run.endTime)) {
                return;
            }
            best.run = line;
            best.position = position;
            bestEntry = entry;
            // Named as the operator would name it from the current folder.
            const fs::path shown = currentKnown ? record.lexically_relative(current) : fs::path();
            // The relative name is empty when none can be formed; the full path is shown then.
            best.record = shown.empty() ? record.string() : shown.string();
            matched = true;
        };
        std::string reason;
        ReadRunRecord(record.string(), look, reason);
    }
    if (!matched) {
        return false;
    }
    const std::string run = best.record + ": run " + std::to_string(best.run.numbers.runNumber);
    const std::string changed =
        ": the file has changed since the run wrote it, and the record does not describe it as "
        "it is";
    // Size comes first because it settles many changes without reading the file.
    if (bestEntry.bytes != size) {
        note = run + " wrote " + std::to_string(bestEntry.bytes) + " bytes to " + resultFile +
               ", which now has " + std::to_string(size) + changed;
        return false;
    }
    // A match on size alone is accepted, with sizeOnly telling the reader how little was compared.
    if (bestEntry.checksum.empty()) {
        best.sizeOnly = run + " wrote " + resultFile +
                        " before the record kept a checksum of each file: only its size (" +
                        std::to_string(size) +
                        " bytes) is compared, so an edit that keeps "
                        "the size would go unseen";
    } else {
#if defined(PELORIN_WITH_RECORD)
        std::string now;
        std::string reason;
        if (!FileChecksum(target.string(), now, reason)) {
            note = run + " wrote " + resultFile + ", which cannot be read to compare it: " + reason;
            return false;
        }
        if (now != bestEntry.checksum) {
            note = run + " wrote " + resultFile + " with the checksum " + bestEntry.checksum +
                   "; its " + std::to_string(size) + " bytes now have " + now + changed;
            return false;
        }
#else
        // A build without the record has no checksum (zlib) to compare with.
        best.sizeOnly = run + " wrote " + resultFile +
                        " with a checksum that this build of the report cannot make (it is "
                        "built without the run record): only its size (" +
                        std::to_string(size) + " bytes) is compared";
#endif
    }
    // The caller's found is written only here, so it is untouched whenever the result is false.
    found = best;
    return true;
}

}  // namespace report
