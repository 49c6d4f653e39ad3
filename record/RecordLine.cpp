#include "record/RecordLine.h"

#if defined(PELORIN_WITH_RECORD)

#include "record/RecordText.h"

namespace {

using record_text::Json;

// Puts each key of a run or of a file into one JSON object.
class LineWriter {
  public:
    explicit LineWriter(Json& object) : object(object) {}

    void operator()(const char* key, const std::string& text, Kept kept) {
        if (kept == Kept::kAlways || !text.empty()) {
            object[key] = record_text::Encode(text);
        }
    }
    void operator()(const char* key, int32_t number, Kept kept) { Number(key, number, kept); }
    void operator()(const char* key, int64_t number, Kept kept) { Number(key, number, kept); }
    void operator()(const char* key, const std::optional<int32_t>& number, Kept) {
        if (number) {
            object[key] = *number;
        }
    }
    void operator()(const char* key, const std::optional<int64_t>& number, Kept) {
        if (number) {
            object[key] = *number;
        }
    }
    void operator()(const char* key, bool flag, Kept kept) {
        if (kept == Kept::kAlways || flag) {
            object[key] = flag;
        }
    }
    void operator()(const char* key, const std::vector<std::string>& texts, Kept) {
        Json list = Json::array();
        for (const std::string& text : texts) {
            list.push_back(record_text::Encode(text));
        }
        object[key] = list;
    }
    void operator()(const char* key, const std::vector<RecordedFile>& files, Kept) {
        Json list = Json::array();
        for (const RecordedFile& file : files) {
            Json entry = Json::object();
            VisitFileKeys(file, LineWriter(entry));
            list.push_back(entry);
        }
        object[key] = list;
    }

  private:
    void Number(const char* key, int64_t number, Kept kept) {
        if (kept == Kept::kAlways || number > 0) {
            object[key] = number;
        }
    }

    Json& object;
};

}  // namespace

std::string RecordLine(const RunRecord& record) {
    // One flat object: every setting and number is a column of its own for a table reader.
    RunRecord line = record;
    line.format = kRecordFormat;
    Json object = Json::object();
    VisitRunKeys(static_cast<const RunRecord&>(line), LineWriter(object));
    // Every text is valid UTF-8 by now, so the dump cannot fail; dump() escapes line ends
    // and other control characters, so the object stays on one line.
    return object.dump() + "\n";
}

#endif
