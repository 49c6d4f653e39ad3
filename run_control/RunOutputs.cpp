/*
 * Creates a run's result files, feeds them while the scan goes and settles them at the end. The
 * constructor pairs each file to write with the container that supplies its rows; Create makes the
 * partial files, PointStored appends what each point added, and Finish completes them and fills
 * their entries for the run record. The vectors outputs, behind and fileOf run in parallel: one
 * index means the same file in all three. Create has to succeed before the first point is stored.
 */
#include "run_control/RunOutputs.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ReplaceFile.h"

void RunResults::HandTo(stand_crate::CCrate& crate) {
    // Index 0 is slot 1 and index 1 is slot 2. The pointers lead to members of this object, so it
    // has to stay alive and in place while the crate fills them.
    stand_crate::CountStorage* counts[2] = {&count[0], &count[1]};
    stand_crate::TimeStorage* means[2] = {&mean[0], &mean[1]};
    stand_crate::TimeStorage* spreads[2] = {&rms[0], &rms[1]};
    stand_crate::HistogramStorage* histograms[2] = {&histogram[0], &histogram[1]};
    crate.SetCountStorages(counts);
    crate.SetTimeStorages(means);
    crate.SetRmsStorages(spreads);
    crate.SetHistogramStorages(histograms);
}

RunOutputs::RunOutputs(const stand_crate::MeasurementRow& row, const RunResults& results,
                       const RunFiles& files, std::ostream& err)
    : err(err) {
    for (int i = 0; i < kFileCount; ++i) {
        if (!Writes(row, files, i)) {
            continue;
        }
        // The two strings are joined as they are, so a directory that is not empty has to end in
        // its separator already.
        const std::string path = files.directory + files.names[i];
        // Files 0 and 2 belong to slot index 0, files 1 and 3 to slot index 1. The three pushes
        // stay together inside the visit: it is not called for kNone, and no vector may gain an
        // entry without the others.
        results.With(ResultsOfFile(row, i), i % 2, [&](const auto& storage) {
            outputs.push_back(std::make_unique<ResultFile>(path, storage));
            behind.push_back(false);
            fileOf.push_back(i);
        });
    }
}

bool RunOutputs::Create(int32_t run, guard::KeptFiles& kept) {
    for (const auto& output : outputs) {
        std::string reason;
        if (!output->Create(run, kept.NamesBeside(output->Path()), reason)) {
            err << "pelorin: cannot create the result file " << output->PartialPath() << " (for "
                << output->Path() << "): " << reason << "\n";
            Discard();
            return false;
        }
    }
    return true;
}

std::vector<GrowingFile> RunOutputs::Files() const {
    std::vector<GrowingFile> files;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        GrowingFile file;
        file.path = outputs[i]->Path();
        file.partial = outputs[i]->PartialPath();
        file.file = fileOf[i];
        files.push_back(file);
    }
    return files;
}

void RunOutputs::Discard() {
    for (const auto& output : outputs) {
        output->Discard();
    }
}

namespace {

// What became of a file that could not be written, as the message's end: where its rows are.
std::string WhereTheRowsAre(const ResultFile& output) {
    const std::size_t rows = output.Rows();
    const std::size_t inFile = output.RowsInFile();
    // A partial file that is gone counts as holding no rows, whatever was written to it. With 120
    // rows and 100 in the file, the last return says that 100 of 120 are there and the other 20
    // are lost.
    if (inFile == 0 || !platform::FileExists(output.PartialPath())) {
        return "; none of its " + std::to_string(rows) + " rows reached the disk";
    }
    if (inFile == rows) {
        return "; its rows are in " + output.PartialPath();
    }
    return "; " + std::to_string(inFile) + " of its " + std::to_string(rows) + " rows are in " +
           output.PartialPath() + ", the other " + std::to_string(rows - inFile) + " are lost";
}

}  // namespace

bool RunOutputs::Finish(const Bookkeeping& numbers, std::vector<RecordedFile>& written) {
    bool saved = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& output = outputs[i];
        std::string reason;
        // A failure does not end the loop: the remaining files are still finished and recorded.
        const bool wrote = output->Finish(reason);
        if (!wrote) {
            err << "pelorin: cannot write " << output->Path() << ": " << reason
                << WhereTheRowsAre(*output) << std::endl;
            saved = false;
        }
        RecordedFile file;
        file.path = output->Path();
        // The run's files alternate slot 1, slot 2 (the slot files, then the additional ones).
        const bool first = fileOf[i] % 2 == 0;
        file.slot = first ? numbers.slot1Number : numbers.slot2Number;
        file.chip = first ? numbers.chip1Number : numbers.chip2Number;
        if (output->Rows() == 0) {
            // A file the run was to write that got no row: none is written, and the record
            // says so, so that no one looks for it.
            file.why = "no row: the scan measured no point";
            written.push_back(file);
            continue;
        }
        file.written = wrote;
        file.rows = static_cast<int64_t>(output->Rows());
        if (!wrote) {
            file.why = reason;
            // What is on disk: the whole rows in the partial file, if it is kept.
            const bool kept = platform::FileExists(output->PartialPath());
            const std::size_t inFile = kept ? output->RowsInFile() : 0;
            if (kept) {
                file.partialPath = output->PartialPath();
            }
            // With 120 rows of which 100 are in a kept partial file, rows becomes 100 and rowsLost
            // 20; with no partial file they are 0 and 120.
            file.rowsLost = static_cast<int64_t>(output->Rows() - inFile);
            file.rows = static_cast<int64_t>(inFile);
        }
        std::error_code error;
        // This overload reports through error instead of throwing, so a size that cannot be read
        // gives 0 bytes and the loop goes on.
        const auto bytes = std::filesystem::file_size(file.path, error);
        file.bytes = wrote && !error ? static_cast<int64_t>(bytes) : 0;
        written.push_back(file);
    }
    return saved;
}

void RunOutputs::PointStored(int32_t, int32_t) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        ResultFile& output = *outputs[i];
        std::string reason;
        // While nothing changes, whole and behind are opposites. Equal values mean a change: both
        // false, the file has just fallen behind; both true, it has just caught up. Fifty failed
        // points in a row thus give one message, not fifty.
        const bool whole = output.AppendNew(reason);
        // Said once when the file falls behind, once when it has caught up again.
        if (whole == behind[i]) {
            if (progressLine != nullptr) {
                progressLine->Clear();
            }
            if (whole) {
                err << "pelorin: " << output.PartialPath() << " is written again: it holds all "
                    << output.RowsInFile() << " rows so far" << std::endl;
            } else {
                err << "pelorin: cannot write " << output.PartialPath() << ": " << reason
                    << "; it holds the first " << output.RowsInFile() << " of " << output.Rows()
                    << " rows, the others are kept and tried again at each point and at the "
                       "end of the run"
                    << std::endl;
            }
            behind[i] = !whole;
        }
    }
}
