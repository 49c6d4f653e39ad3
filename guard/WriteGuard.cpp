/*
 * Decides whether a write may replace what is at its target, and words the refusal when it may
 * not. Check compares the target with the kept files by identity, then judges its name, then
 * unreadable records, and reads the existing file's text last. Matching lists the target's folder
 * and reads its run record, so it has to run before kept.Unreadable() can speak for that folder.
 * MayWriteOver holds the rule of each writer, while JudgeConditionLines and BeginsWith judge
 * content. The KeptFiles member carries what was found from one Check to the next.
 */
#include "guard/WriteGuard.h"

#include <cstring>
#include <fstream>

#include "ini/CIniFile.h"
#include "ini/IniText.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"

namespace guard {

namespace {

using ini_text::Trimmed;

// Letter case ignored for the ASCII letters, as the condition file reads its names.
bool SameLetters(const std::string& a, const char* b) {
    return ini_text::Upper(a) == ini_text::Upper(b);
}

// Adds what one line shows to lines. Flags are only ever set here, so after the last line they sum
// up the whole file.
void JudgeLine(const std::string& line, ConditionLines& lines) {
    // The comment goes first, so that a "=" or "[" inside it counts for nothing: "1 2 ; x=3" is
    // judged as "1 2", and a line holding only a comment sets no flag.
    const std::string body = Trimmed(line.substr(0, line.find(';')));
    if (body.empty()) {
        return;
    }
    if (body[0] == '[' && body.find(']') != std::string::npos) {
        lines.headerOrKey = true;
        const std::string name = Trimmed(body.substr(1, body.find(']') - 1));
        lines.measurements =
            lines.measurements || SameLetters(name, "Current_Measurements_Parameters");
    } else if (body[0] != '{' && body.find('=') != std::string::npos) {
        // A JSON object's line may hold "=" in a text: it is no key line.
        lines.headerOrKey = true;
    } else {
        // Also reached by a "[" line with neither "]" nor "=", and by every line that starts with
        // "{".
        lines.other = true;
    }
}

// Whether the file at path begins with the bytes of start.
bool BeginsWith(const std::string& path, const std::string& start) {
    // Binary mode keeps line ends as they are on disk, since the marker is compared byte for byte.
    // A file that does not open or is shorter than start gives too small a gcount, hence false.
    std::ifstream in(path, std::ios::binary);
    std::string head(start.size(), '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    return in.gcount() == static_cast<std::streamsize>(start.size()) && head == start;
}

// What the writer writes, as the advice of a refusal names it.
const char* Noun(Writer writer) {
    switch (writer) {
        case Writer::kConditionFile:
            return "a condition file";
        case Writer::kResultFile:
            return "a result file";
        case Writer::kRunRecord:
            return "the run record";
        case Writer::kPlanRecord:
            return "the record of plans";
        case Writer::kPage:
            return "a page";
        case Writer::kPlotFile:
            return "a plot file";
    }
    return "";
}

std::string Advice(Writer writer) {
    return std::string(Noun(writer)) + " needs a file of its own";
}

// Whether the writer may write over the kept file it found at its target.
bool MayWriteOver(const Write& write, const KeptFile& file) {
    switch (write.writer) {
        case Writer::kConditionFile:
            // Matches are made by identity, so the condition file found here is the target itself,
            // under whatever name it was given.
            return file.kind == Kept::kConditionFile;
        case Writer::kResultFile:
            // What a run of its own condition file wrote is the earlier-results check's to
            // judge; a final name that a partial file grows into is taken as a run takes it.
            return (file.kind == Kept::kRecordedResult &&
                    platform::SameFile(file.write.conditionFile, write.conditionFile)) ||
                   file.kind == Kept::kPartialFinalName;
        case Writer::kRunRecord:
            // Folder files share one kind and are told apart by the text of their row in
            // kFolderFiles; rewording that row alone would make the run record refuse its own
            // writer.
            return file.kind == Kept::kFolderFile && file.what == "the run record";
        case Writer::kPlanRecord:
            return file.kind == Kept::kFolderFile && file.what == "the record of plans";
        case Writer::kPage:
        case Writer::kPlotFile:
            return false;
    }
    return false;
}

std::string Refusal(const Write& write, const KeptFile& file) {
    const std::string start = write.role + ", " + write.path + ", ";
    if (file.kind == Kept::kPartialFile) {
        // Equal paths mean the target's own name has the partial form. Otherwise the target
        // reached the partial file by another name, and the message has to give both.
        if (file.path == write.path) {
            return start + "is " + file.what + "; " + Noun(write.writer) +
                   " needs a name of its own";
        }
        return start + "is a partial file of a run, " + file.path + "; " + Advice(write.writer);
    }
    if (file.kind == Kept::kRecordedResult) {
        std::string text = start + "holds " + file.what;
        if (!file.write.end.empty()) {
            text += ", ended " + file.write.end;
        }
        text += " (by " + file.record + ")";
        if (write.writer == Writer::kResultFile) {
            return text + "; a run of " + write.conditionFile +
                   " would replace them: give the run's result files other names, or write "
                   "into another directory (-dir)";
        }
        return text + "; " + Advice(write.writer);
    }
    return start + "is " + file.what + ", " + file.path + "; " + Advice(write.writer);
}

}  // namespace

// When the file cannot be read every flag stays false, so a false flag is a finding only if read
// is true.
ConditionLines JudgeConditionLines(const std::string& path) {
    ConditionLines lines;
    std::string text;
    std::string reason;
    if (platform::ReadSmallFile(path, CIniFile::kLargestFile, text, reason) !=
        platform::ReadOutcome::Read) {
        return lines;
    }
    lines.read = true;
    // Left in place, a byte order mark would stand before the "[" of a first header and hide it
    // from JudgeLine.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        // Either character ends a line, so "[A]\r\nx=1" gives "[A]", an empty piece and "x=1";
        // JudgeLine passes over the empty one.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        JudgeLine(text.substr(start, end - start), lines);
        start = end + 1;
    }
    return lines;
}

Verdict WriteGuard::Check(const Write& write, std::string& message) {
    message.clear();
    // One file can match in several roles, for example as a condition file and as an input. Each
    // match has to allow the writer, and the first that does not words the refusal.
    for (const KeptFile* file : kept.Matching(write.path)) {
        if (!MayWriteOver(write, *file)) {
            message = Refusal(write, *file);
            return Verdict::kKept;
        }
    }
    if (write.writer == Writer::kConditionFile) {
        // Its lock file and its temporary save file are written with it.
        for (const BesideConditionFile& row : kBesideConditionFile) {
            // nameFor follows the condition file's links, so this path may lie in another folder,
            // which Matching then looks at as well.
            const std::string besidePath = row.nameFor(write.path);
            for (const KeptFile* beside : kept.Matching(besidePath)) {
                // A match passes only as a side file of this same condition file. If C.ini.lock is
                // an input, or another condition file's side file, writing C.ini is refused.
                if (beside->kind != Kept::kBesideCondition ||
                    !platform::SameFile(beside->conditionFile, write.path)) {
                    message = write.role + ", " + write.path + ", would have " + row.what + " at " +
                              besidePath + ", which is " + beside->what + ", " + beside->path +
                              "; " + Advice(write.writer);
                    return Verdict::kKept;
                }
            }
        }
    }
    // The name that a file kept beside an existing file would have, were that a condition
    // file: "Condition.ini.lock" while Condition.ini is there.
    const std::string prefix = FolderPrefix(write.path);
    const std::string name = write.path.substr(prefix.size());
    // Matching knows only files already found or added; this also refuses a name still free. Every
    // suffix is tried: "C.ini.state.json.saving" is refused if C.ini.state.json exists, by
    // ".saving", or if only C.ini does, by ".state.json.saving".
    for (const BesideConditionFile& row : kBesideConditionFile) {
        const std::size_t length = std::strlen(row.suffix);
        if (name.size() > length && name.compare(name.size() - length, length, row.suffix) == 0 &&
            platform::FileExists(prefix + name.substr(0, name.size() - length))) {
            message = write.role + ", " + write.path + ", is named as " + row.what + " of " +
                      prefix + name.substr(0, name.size() - length) + "; " + Advice(write.writer);
            return Verdict::kKept;
        }
    }
    // The list covers every folder this guard has looked at, so one unreadable record holds back
    // later writes elsewhere too. A page goes on, as an existing file must still begin with
    // kPageMarker below.
    if (write.writer != Writer::kPage && !kept.Unreadable().empty()) {
        const UnreadableRecord& record = kept.Unreadable().front();
        message = "cannot read the run record " + record.path + ": " + record.reason +
                  "; which files earlier runs wrote is not known, so " + write.role + ", " +
                  write.path +
                  ", is not written (a record that cannot be read is not taken "
                  "as empty)";
        return Verdict::kUnknown;
    }
    std::string reason;
    // Comes before the content checks, which open the target and read from it.
    if (!platform::PlainFileOrNone(write.path, reason)) {
        message = write.role + ", " + write.path + ": " + reason + "; " + Advice(write.writer);
        return Verdict::kKept;
    }
    if (!platform::FileExists(write.path)) {
        return Verdict::kWrite;
    }
    switch (write.writer) {
        case Writer::kConditionFile: {
            const ConditionLines lines = JudgeConditionLines(write.path);
            // An empty file or one with only comments sets neither flag and may be written; a file
            // of rows such as "12 0.5" sets other alone and is refused.
            if (lines.read && lines.other && !lines.headerOrKey) {
                message = write.role + ", " + write.path +
                          ", is no condition file: it holds neither a section header nor a key "
                          "line, but other lines (result rows, a record's lines); " +
                          Advice(write.writer);
                return Verdict::kKept;
            }
            break;
        }
        case Writer::kResultFile:
        case Writer::kPlotFile:
            // Finds a condition file by its content, even where no lock file, record or caller has
            // made it known to kept.
            if (JudgeConditionLines(write.path).measurements) {
                message = write.role + ", " + write.path +
                          ", is a condition file (it holds [Current_Measurements_Parameters]); " +
                          Advice(write.writer);
                return Verdict::kKept;
            }
            break;
        case Writer::kPage:
            // An existing empty file is refused too, being shorter than the marker.
            if (!BeginsWith(write.path, kPageMarker)) {
                message = write.role + ", " + write.path +
                          ", is there and is not a page the report wrote (it does not begin as "
                          "one); a page replaces only a page of its own: " +
                          Advice(write.writer);
                return Verdict::kKept;
            }
            break;
        case Writer::kRunRecord:
        case Writer::kPlanRecord:
            break;
    }
    return Verdict::kWrite;
}

}  // namespace guard
