// The condition file kept in memory line by line: sections, key lines and everything else
// (comments, blank and unrecognised lines) are written back exactly as they were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of the file, without its line end.
struct IniLine {
    // 1 section header, 2 key line, 3 any other line; 0 only while a record is being filled.
    std::uint8_t kind = 0;
    // The whole line as read or as formed, comment included. Kept whole whatever its length.
    std::string text;
    IniLine* previous = nullptr;
    IniLine* next = nullptr;
};

// Line kinds.
enum : std::uint8_t { kIniSection = 1, kIniKey = 2, kIniOther = 3 };

class CIniFile {
  public:
    CIniFile() = default;
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // The largest condition file read, in bytes; a larger one is refused unread.
    static constexpr std::size_t kLargestFile = 1U << 20;

    // Replaces the store's contents by the file at path. CR LF, a lone LF and a lone CR each
    // end a line. A UTF-8 byte order mark at the start of the file is no
    // part of the first line; Save writes it back. 1 when the file was read to its end; 0
    // (store empty, reason in LastError) for a null path, no such file (FileMissing), a file
    // that cannot be read, one that is not a plain file (a device, a FIFO, a directory) or
    // that holds more than kLargestFile bytes (both refused before anything is read from it),
    // or no memory.
    int Open(const char* path);
    // Whether the last Open found no file at all: a new file, as opposed to one that exists
    // and was not read.
    bool FileMissing() const { return missing; }
    // Writes every line, each ending in CR LF, to path (at the end of its symbolic links, so
    // that a link stays a link). The new contents go in full to a temporary file beside it,
    // created new, which takes the old file's permission bits (and group, where this user
    // may) and then replaces the old file; on any failure the old file stays as it was, the
    // temporary file is removed, the store keeps its lines and the system's reason is in
    // LastError. A file this user may not write stays untouched, and so does one whose new
    // contents would hold more than kLargestFile bytes: Open could not read it again.
    bool Save(const char* path);
    // Saves the values written since the last Open or save onto the file as it is now: the
    // file at path is read again, those writes are made on it in the order they were made
    // here, and the result is saved (as Save). Lines that another program changed in the
    // meantime stay as that program left them. When there is no file at path any more, the
    // store's own lines are saved. On success the store holds what was saved; a file that
    // cannot be read again is not saved over (false, reason in LastError, store unchanged).
    bool SaveMerged(const char* path);
    // Empties the store.
    void Close();
    // Frees every line.
    void Clear();

    // Sets the key's value. An existing key line keeps its key as spelled, the blanks after
    // its "=" and its comment, which follows the new value directly; a new
    // key goes directly under its section's header; a new section goes at the end of the
    // file. Nothing happens when any argument is null.
    void WriteString(const char* section, const char* key, const char* value);
    void WriteBool(const char* section, const char* key, bool value);
    void WriteInteger(const char* section, const char* key, int value);

    // The key's value text (valid until the next read), or the default pointer itself when
    // an argument is null or the key is not found. Blanks (spaces, tabs) around a key's name,
    // around "=" and at the ends of a value are no part of the name or the value.
    const char* ReadString(const char* section, const char* key, const char* defaultText);
    // The key's value as a decimal integer: leading white space skipped, an optional sign,
    // then digits up to the first other character; no digits gives 0. A number beyond the
    // int range gives the nearest end of the range. The default when the key is not found.
    int ReadInteger(const char* section, const char* key, int defaultValue);

    // A line by its number in the store (1 for the first) and its text.
    struct NumberedLine {
        int number;
        std::string text;
    };
    // The lines that read as section headers but hold an "=" before their "[" (a key whose
    // value holds a bracketed note, "Chip_1_Number=101 [batch 7]"): what the reading rule
    // makes of them is seldom what was meant. Line numbers are the file's right after Open.
    std::vector<NumberedLine> HeadersWithEquals() const;
    // The numbers of the lines that head the section (letter case aside); only the first is
    // read and written.
    std::vector<int> SectionLines(const char* section) const;

    // The system's reason for the last failed Open or Save; empty after a success.
    const std::string& LastError() const { return lastError; }
    // The lines, first to last; null when the store is empty.
    const IniLine* FirstLine() const { return firstLine; }

  private:
    // What a key search found.
    struct KeyLookup {
        IniLine* sectionLine = nullptr;
        IniLine* keyLine = nullptr;
        std::string keyName;  // the key as spelled in the file: the text before the first "="
        std::string value;    // after the first "=", up to the first ";" or the line end,
                              // without the blanks at its ends
        std::string comment;  // from the first ";" (included) to the line end; may be empty
        std::size_t valueStart = 0;  // where value begins in the line's text
    };
    // A value set since the last Open or save, to be made again by SaveMerged.
    struct PendingWrite {
        std::string section;
        std::string key;
        std::string value;
    };

    IniLine* FindSection(const char* section) const;
    bool FindKey(const char* section, const char* key, KeyLookup& lookup) const;
    IniLine* NewLine();
    int AppendLine(std::uint8_t kind, const std::string& text);
    int InsertLineAfter(IniLine* line, std::uint8_t kind, const std::string& text);
    int AppendSectionAndKey(const char* section, const char* key, const char* value);
    int InsertKey(IniLine* sectionLine, const char* key, const char* value);
    // Takes the other store's lines (and byte order mark) in place of this one's.
    void TakeLinesOf(CIniFile& other);

    IniLine* firstLine = nullptr;
    IniLine* lastLine = nullptr;
    std::string readBuffer;
    bool byteOrderMark = false;
    bool missing = false;
    std::vector<PendingWrite> pendingWrites;
    std::string lastError;
};
