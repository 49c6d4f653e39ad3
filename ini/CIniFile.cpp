/*
 * Keeps an INI file as a doubly linked list of text lines, so that a change alters one line and
 * the others keep their text. Open splits the bytes into lines and Classify gives each line read
 * its kind; the searches then go by kind and compare names in upper case. WriteString edits the
 * list and also notes the write in pendingWrites, which SaveMerged replays on a fresh reading of
 * the file before this store takes over the result. Clear, and so Open, drops the noted writes, as
 * does a successful Save.
 */
#include "ini/CIniFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "ini/DecimalNumber.h"
#include "ini/IniText.h"
#include "platform/SmallFile.h"

namespace {

using ini_text::IsBlank;
using ini_text::Trimmed;
// Letter case is ignored for the ASCII letters only; every other byte compares exactly.
using ini_text::Upper;

// The kind of a line, judged on the part before its first ";".
std::uint8_t Classify(const std::string& text) {
    // Without a ";" find gives npos and substr keeps the whole text. Brackets in a comment make no
    // header: "Gain=1 ;[x]" is a key line.
    const std::string body = text.substr(0, text.find(';'));
    // Brackets are tested before "=", so "Gain=1 [x]" is a header and not a key line.
    if (body.find('[') != std::string::npos && body.find(']') != std::string::npos) {
        return kIniSection;
    }
    if (body.find('=') != std::string::npos) {
        return kIniKey;
    }
    return kIniOther;
}

std::string SystemReason(int code) {
    return std::strerror(code);
}

// The UTF-8 byte order mark some editors put at the start of a text file.
const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

}  // namespace

CIniFile::~CIniFile() {
    Clear();
}

// missing and lastError stay as they are, so a failing Open can clear the store and set its reason
// afterwards.
void CIniFile::Clear() {
    IniLine* line = firstLine;
    while (line != nullptr) {
        IniLine* following = line->next;
        delete line;
        line = following;
    }
    // Both ends must go back to null: NewLine takes a non-null lastLine for a live record to link
    // from.
    firstLine = nullptr;
    lastLine = nullptr;
    byteOrderMark = false;
    pendingWrites.clear();
}

void CIniFile::Close() {
    Clear();
}

int CIniFile::Open(const char* path) {
    Clear();
    lastError.clear();
    missing = false;
    if (path == nullptr) {
        lastError = "no file name";
        return 0;
    }
    try {
        std::string contents;
        switch (platform::ReadSmallFile(path, kLargestFile, contents, lastError)) {
            case platform::ReadOutcome::Read:
                break;
            case platform::ReadOutcome::Missing:
                missing = true;
                return 0;
            case platform::ReadOutcome::Refused:
                return 0;
        }
        lastError.clear();

        std::size_t start = 0;
        // Contents shorter than the mark compare unequal, so an empty file needs no check of its
        // own.
        if (contents.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0) {
            byteOrderMark = true;
            start = kByteOrderMarkSize;
        }
        // next lies just past a line end, so a closing line end adds no empty line: "a" with CR LF
        // gives one line.
        while (start < contents.size()) {
            // LF, CR LF and a lone CR (a file from an old editor) each end a line.
            std::size_t textEnd = contents.find_first_of("\r\n", start);
            std::size_t next = contents.size();
            if (textEnd == std::string::npos) {
                textEnd = contents.size();
            } else {
                // CR LF is skipped as two bytes, or its LF would end a second, empty line. The
                // bound is tested first, as a CR may be the last byte.
                const bool crLf = contents[textEnd] == '\r' && textEnd + 1 < contents.size() &&
                                  contents[textEnd + 1] == '\n';
                next = textEnd + (crLf ? 2 : 1);
            }
            std::string text = contents.substr(start, textEnd - start);
            const std::uint8_t kind = Classify(text);
            // 0 means that no record could be allocated. The lines taken so far are freed, so the
            // caller is not left with half a file; a string that cannot be allocated throws and
            // ends the same way below.
            if (AppendLine(kind, text) == 0) {
                Clear();
                lastError = SystemReason(ENOMEM);
                return 0;
            }
            start = next;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        lastError = SystemReason(ENOMEM);
        return 0;
    }
    return 1;
}

bool CIniFile::Save(const char* path) {
    lastError.clear();
    if (path == nullptr || path[0] == '\0') {
        lastError = SystemReason(ENOENT);
        return false;
    }
    std::string contents;
    if (byteOrderMark) {
        contents = kByteOrderMark;
    }
    for (const IniLine* line = firstLine; line != nullptr; line = line->next) {
        contents += line->text;
        contents += "\r\n";
    }
    // What is saved must be readable again: a file that would grow past what Open reads
    // (lone LF line ends become CR LF, a number gains a digit) stays as it was.
    if (contents.size() > kLargestFile) {
        lastError = "it would hold " + std::to_string(contents.size()) + " bytes; at most " +
                    std::to_string(kLargestFile) + " are read";
        return false;
    }
    if (!platform::SaveSmallFile(path, contents, lastError)) {
        return false;
    }
    lastError.clear();
    // Dropped only once the file is in place; after a failure the writes remain for another
    // SaveMerged.
    pendingWrites.clear();
    return true;
}

bool CIniFile::SaveMerged(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return Save(path);
    }
    CIniFile now;
    if (now.Open(path) == 0) {
        if (now.FileMissing()) {
            return Save(path);
        }
        lastError = now.LastError();
        return false;
    }
    // If another program has set A=5 in the file and B=2 was written here, the result holds both.
    // The replay fills now's own list of writes too, which now.Save empties.
    for (const PendingWrite& write : pendingWrites) {
        now.WriteString(write.section.c_str(), write.key.c_str(), write.value.c_str());
    }
    if (!now.Save(path)) {
        lastError = now.LastError();
        return false;
    }
    TakeLinesOf(now);
    lastError.clear();
    return true;
}

void CIniFile::TakeLinesOf(CIniFile& other) {
    Clear();
    firstLine = other.firstLine;
    lastLine = other.lastLine;
    byteOrderMark = other.byteOrderMark;
    // Let go before other is cleared, or Clear would free the lines this store has just taken.
    // other must be a different store, since the first Clear frees this one's lines.
    other.firstLine = nullptr;
    other.lastLine = nullptr;
    other.Clear();
}

std::vector<CIniFile::NumberedLine> CIniFile::HeadersWithEquals() const {
    std::vector<NumberedLine> found;
    int number = 1;
    for (const IniLine* line = firstLine; line != nullptr; line = line->next, ++number) {
        if (line->kind != kIniSection) {
            continue;
        }
        const std::size_t equals = line->text.find('=');
        if (equals != std::string::npos && equals < line->text.find('[')) {
            found.push_back({number, line->text});
        }
    }
    return found;
}

std::vector<int> CIniFile::SectionLines(const char* section) const {
    std::vector<int> found;
    if (section == nullptr) {
        return found;
    }
    const std::string pattern = Upper("[" + std::string(section) + "]");
    int number = 1;
    for (const IniLine* line = firstLine; line != nullptr; line = line->next, ++number) {
        // The whole line must match: "[main]" heads the section "Main", "[Main] ;note" does not.
        if (line->kind == kIniSection && Upper(line->text) == pattern) {
            found.push_back(number);
        }
    }
    return found;
}

// section must not be null, as a std::string is built from it; the public methods check this
// first. The first matching header wins, so keys under a later one are not reached.
IniLine* CIniFile::FindSection(const char* section) const {
    const std::string pattern = Upper("[" + std::string(section) + "]");
    for (IniLine* line = firstLine; line != nullptr; line = line->next) {
        if (line->kind == kIniSection && Upper(line->text) == pattern) {
            return line;
        }
    }
    return nullptr;
}

// Three results must be told apart: no section (sectionLine null), a section without the key (only
// sectionLine set), and the key found (true, both set). WriteString chooses the place of a new key
// by them. After false, the text fields may hold parts of another key line.
bool CIniFile::FindKey(const char* section, const char* key, KeyLookup& lookup) const {
    lookup.sectionLine = nullptr;
    lookup.keyLine = nullptr;
    IniLine* header = FindSection(section);
    if (header == nullptr) {
        return false;
    }
    lookup.sectionLine = header;
    lookup.keyName.clear();
    lookup.value.clear();
    lookup.comment.clear();
    const std::string pattern = Upper(Trimmed(key));
    for (IniLine* line = header->next; line != nullptr; line = line->next) {
        if (line->kind == kIniSection) {
            return false;
        }
        if (line->kind != kIniKey) {
            continue;
        }
        std::string body = line->text;
        const std::size_t semicolon = body.find(';');
        if (semicolon != std::string::npos) {
            lookup.comment = body.substr(semicolon);
            // Cutting only at the end keeps positions in body valid in line->text, which
            // valueStart relies on.
            body.resize(semicolon);
        } else {
            lookup.comment.clear();
        }
        const std::size_t equals = body.find('=');
        if (equals == std::string::npos) {
            // A key line formed from a key name that holds a ";".
            continue;
        }
        // Blanks around the name are no part of it: "Name = 1" is the key "Name".
        lookup.keyName = body.substr(0, equals);
        if (Upper(Trimmed(lookup.keyName)) == pattern) {
            std::size_t valueStart = equals + 1;
            std::size_t valueEnd = body.size();
            // In "Gain = 5 ;x" equals is 5, valueStart moves from 6 to 7 and valueEnd from 9 to 8,
            // so the value is "5". A value of blanks alone becomes empty.
            while (valueStart < valueEnd && IsBlank(body[valueStart])) {
                ++valueStart;
            }
            while (valueEnd > valueStart && IsBlank(body[valueEnd - 1])) {
                --valueEnd;
            }
            lookup.value = body.substr(valueStart, valueEnd - valueStart);
            lookup.valueStart = valueStart;
            lookup.keyLine = line;
            return true;
        }
    }
    return false;
}

// The record is linked with kind 0 and no text; the caller must fill it at once.
IniLine* CIniFile::NewLine() {
    auto* line = new (std::nothrow) IniLine;
    if (line == nullptr) {
        return nullptr;
    }
    line->previous = lastLine;
    if (lastLine != nullptr) {
        lastLine->next = line;
    } else {
        firstLine = line;
    }
    lastLine = line;
    return line;
}

int CIniFile::AppendLine(std::uint8_t kind, const std::string& text) {
    // Copied before the record is linked: if the copy throws, the list is unchanged, and the move
    // below needs no memory.
    std::string copy = text;
    IniLine* line = NewLine();
    if (line == nullptr) {
        return 0;
    }
    line->kind = kind;
    line->text = std::move(copy);
    return 1;
}

int CIniFile::InsertLineAfter(IniLine* line, std::uint8_t kind, const std::string& text) {
    std::string copy = text;
    auto* inserted = new (std::nothrow) IniLine;
    if (inserted == nullptr) {
        return 0;
    }
    inserted->kind = kind;
    inserted->text = std::move(copy);
    inserted->previous = line;
    inserted->next = line->next;
    if (line->next != nullptr) {
        line->next->previous = inserted;
    } else {
        // Inserting after the last line moves the tail; otherwise the next append would cut the
        // new line off.
        lastLine = inserted;
    }
    line->next = inserted;
    return 1;
}

int CIniFile::AppendSectionAndKey(const char* section, const char* key, const char* value) {
    const std::string header = "[" + std::string(section) + "]";
    const std::string keyLine = std::string(key) + "=" + value;
    // A key belongs to the nearest header above it, so without its header it is not appended: it
    // would fall into the section before.
    if (AppendLine(kIniSection, header) == 0) {
        return 0;
    }
    return AppendLine(kIniKey, keyLine);
}

int CIniFile::InsertKey(IniLine* sectionLine, const char* key, const char* value) {
    // Of two new keys the later stands higher: writing A, then B gives the header, B, A.
    return InsertLineAfter(sectionLine, kIniKey, std::string(key) + "=" + value);
}

void CIniFile::WriteString(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) {
        return;
    }
    pendingWrites.push_back({section, key, value});
    KeyLookup lookup;
    if (FindKey(section, key, lookup)) {
        // The key as spelled and the blanks after "=" stay; the old value and any blanks
        // after it give way to the new value, which the comment follows directly.
        std::string& text = lookup.keyLine->text;
        // Writing 12 over "Gain = 5 ;x" joins "Gain = " (7 characters), "12" and ";x" into "Gain =
        // 12;x".
        text = text.substr(0, lookup.valueStart) + value + lookup.comment;
    } else if (lookup.sectionLine != nullptr) {
        InsertKey(lookup.sectionLine, key, value);
    } else {
        AppendSectionAndKey(section, key, value);
    }
}

void CIniFile::WriteBool(const char* section, const char* key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void CIniFile::WriteInteger(const char* section, const char* key, int value) {
    WriteString(section, key, std::to_string(value).c_str());
}

const char* CIniFile::ReadString(const char* section, const char* key, const char* defaultText) {
    if (section == nullptr || key == nullptr || defaultText == nullptr) {
        return defaultText;
    }
    KeyLookup lookup;
    if (!FindKey(section, key, lookup)) {
        return defaultText;
    }
    readBuffer = lookup.value;
    return readBuffer.c_str();
}

int CIniFile::ReadInteger(const char* section, const char* key, int defaultValue) {
    const std::string defaultText = std::to_string(defaultValue);
    const char* text = ReadString(section, key, defaultText.c_str());
    // The default goes through text and back unchanged, so one path serves both cases. A key that
    // is present but has no digits gives 0, not the default.
    return decimal_number::Read(text, decimal_number::Minus::kRead).value;
}
