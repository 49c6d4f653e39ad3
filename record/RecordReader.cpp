/*
 * Reads the run record back line by line and hands each run that parses to a callback, so the
 * whole record is never held in memory. ReadRunRecord first sorts out paths that are refused or
 * lead nowhere, then passes each line to ReadRecordLine, which lets VisitRunKeys call a LineReader
 * for the keys. The reader picks the overload by the type of the field, and a value of the wrong
 * kind leaves the field as it was. The keys actually taken are noted in the run and in each of its
 * files, so a default can be told from a recorded value.
 */
#include "record/RecordReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#if defined(PELORIN_WITH_RECORD)
#include "record/RecordText.h"
#endif

#if defined(PELORIN_WITH_RECORD)

namespace {

using record_text::Json;

// Takes each key of a run or of a file from one JSON object, when it holds a value of the
// key's kind, and notes which it took.
class LineReader {
  public:
    // Both references are kept, not copied, so the JSON object and the key set must outlive the
    // visit.
    LineReader(const Json& object, KeysRead& keys) : object(object), keys(keys) {}

    void operator()(const char* key, std::string& text, Kept) {
        const Json* value = Find(key);
        if (value != nullptr && record_text::Decode(*value, text)) {
            keys.Add(key);
        }
    }
    void operator()(const char* key, int32_t& number, Kept) {
        const Json* value = Find(key);
        if (value == nullptr || !value->is_number_integer()) {
            return;
        }
        const int64_t wide = value->get<int64_t>();
        // A number outside 32 bits is passed over, not cut down: 3000000000 leaves the field
        // unchanged and the key unnoted.
        if (wide >= std::numeric_limits<int32_t>::min() &&
            wide <= std::numeric_limits<int32_t>::max()) {
            number = static_cast<int32_t>(wide);
            keys.Add(key);
        }
    }
    // Reads through the plain overload into a local with a throwaway key set, so the kind and
    // range checks stay in one place; the optional is filled only if that overload took the key.
    void operator()(const char* key, std::optional<int32_t>& number, Kept kept) {
        int32_t read = 0;
        KeysRead held;
        LineReader(object, held)(key, read, kept);
        if (held.Has(key)) {
            number = read;
            keys.Add(key);
        }
    }
    void operator()(const char* key, std::optional<int64_t>& number, Kept kept) {
        int64_t read = 0;
        KeysRead held;
        LineReader(object, held)(key, read, kept);
        if (held.Has(key)) {
            number = read;
            keys.Add(key);
        }
    }
    void operator()(const char* key, int64_t& number, Kept) {
        const Json* value = Find(key);
        if (value != nullptr && value->is_number_integer()) {
            number = value->get<int64_t>();
            keys.Add(key);
        }
    }
    void operator()(const char* key, bool& flag, Kept) {
        const Json* value = Find(key);
        if (value != nullptr && value->is_boolean()) {
            flag = value->get<bool>();
            keys.Add(key);
        }
    }
    void operator()(const char* key, std::vector<std::string>& texts, Kept) {
        const Json* value = Find(key);
        if (value == nullptr || !value->is_array()) {
            return;
        }
        std::vector<std::string> read;
        for (const Json& item : *value) {
            std::string text;
            if (!record_text::Decode(item, text)) {
                // One item that does not decode rejects the whole list: texts keeps its old
                // content and the key is not noted.
                return;
            }
            read.push_back(std::move(text));
        }
        texts = std::move(read);
        keys.Add(key);
    }
    // More lenient than the list of texts: an entry that is no object or has no path is skipped,
    // and the key is noted even if no file remains.
    void operator()(const char* key, std::vector<RecordedFile>& files, Kept) {
        const Json* value = Find(key);
        if (value == nullptr || !value->is_array()) {
            return;
        }
        files.clear();
        for (const Json& item : *value) {
            if (!item.is_object()) {
                continue;
            }
            RecordedFile file;
            // Set before the visit, so that it stands unless the entry itself says otherwise.
            file.written = true;
            VisitFileKeys(file, LineReader(item, file.keys));
            if (file.keys.Has(record_key::kPath)) {
                files.push_back(std::move(file));
            }
        }
        keys.Add(key);
    }

  private:
    const Json* Find(const char* key) const {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    const Json& object;
    KeysRead& keys;
};

}  // namespace

// Fills a fresh record and moves it out at the end, so run is untouched on failure and keeps
// nothing of an earlier line on success.
bool ReadRecordLine(const std::string& line, RunRecord& run) {
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return false;
    }
    RunRecord read;
    VisitRunKeys(read, LineReader(object, read.keys));
    // A line without the key counts as format 1; the key stays unnoted, so a caller can still see
    // that it was absent.
    if (!read.keys.Has(record_key::kFormat)) {
        read.format = 1;
    }
    run = std::move(read);
    return true;
}

platform::ReadOutcome ReadRunRecord(const std::string& path,
                                    const std::function<void(const RunRecord&)>& each,
                                    std::string& reason) {
    // Looked at before it is opened: a FIFO would hold the reader until a writer came.
    if (!platform::PlainFileOrNone(path, reason)) {
        return platform::ReadOutcome::Refused;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // Nothing there, or a link that leads nowhere: said in the platform's words for a
        // file that is not there.
        std::string nothing;
        platform::ReadSmallFile(path, 0, nothing, reason);
        return platform::ReadOutcome::Missing;
    }
    // Read line by line, however long the record has grown over the stand's years.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        return platform::ReadOutcome::Refused;
    }
    std::string text;
    int64_t line = 0;
    while (std::getline(in, text)) {
        // Counts lines that do not parse too, so recordLine is the line's place in the file from
        // 1: with a damaged second line, the runs around it are 1 and 3.
        ++line;
        RunRecord run;
        if (ReadRecordLine(text, run)) {
            run.recordLine = line;
            each(run);
        }
    }
    // The end of the file does not set bad(), but a read error does. The runs before the error
    // have already gone to the callback by then, so Refused does not mean that none were
    // delivered.
    if (in.bad()) {
        reason = errno != 0 ? std::strerror(errno) : "it could not be read to its end";
        return platform::ReadOutcome::Refused;
    }
    return platform::ReadOutcome::Read;
}

#else

bool ReadRecordLine(const std::string&, RunRecord&) {
    return false;
}

// Refuses without looking at the path, and the callback is not called.
platform::ReadOutcome ReadRunRecord(const std::string&,
                                    const std::function<void(const RunRecord&)>&,
                                    std::string& reason) {
    reason = "this build reads no run record (it was built without nlohmann-json or zlib)";
    return platform::ReadOutcome::Refused;
}

#endif
