#include "run_control/RunOutputs.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ReplaceFile.h"

void RunResults::HandTo(stand_crate::CCrate& crate) {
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
        const std::string path = files.directory + files.names[i];
        results.With(ResultsOfFile(row, i), i % 2, [&](const auto& storage) {
            outputs.push_back(std::make_unique<ResultFile>(path, storage));
        });
    }
}

bool RunOutputs::Create(int32_t run) {
    for (const auto& output : outputs) {
        std::string reason;
        if (!output->Create(run, reason)) {
            err << "pelorin: cannot create the result file " << output->PartialPath() << " (for "
                << output->Path() << "): " << reason << "\n";
            Discard();
            return false;
        }
    }
    return true;
}

void RunOutputs::Discard() {
    for (const auto& output : outputs) {
        output->Discard();
    }
}

bool RunOutputs::Finish(std::vector<RecordedFile>& written) {
    bool saved = true;
    for (const auto& output : outputs) {
        std::string reason;
        const bool wrote = output->Finish(reason);
        if (!wrote) {
            err << "pelorin: cannot write " << output->Path() << ": " << reason;
            if (platform::FileExists(output->PartialPath())) {
                err << "; its rows are in " << output->PartialPath();
            }
            err << std::endl;
            saved = false;
        }
        if (output->Rows() == 0) {
            continue;
        }
        RecordedFile file;
        file.path = output->Path();
        file.rows = static_cast<int64_t>(output->Rows());
        file.written = wrote;
        if (!wrote && platform::FileExists(output->PartialPath())) {
            file.partialPath = output->PartialPath();
        }
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file.path, error);
        file.bytes = wrote && !error ? static_cast<int64_t>(bytes) : 0;
        written.push_back(file);
    }
    return saved;
}

void RunOutputs::PointStored(int32_t, int32_t) {
    for (const auto& output : outputs) {
        std::string reason;
        if (!output->AppendNew(reason)) {
            if (progressLine != nullptr) {
                progressLine->Clear();
            }
            err << "pelorin: cannot write " << output->PartialPath() << ": " << reason
                << "; the rows are kept and written again at the end of the run" << std::endl;
        }
    }
}
