// Condition files of any bytes: a file read and saved without edits must come out as its
// lines with CR LF line ends, and whatever the store saved must read back and save again to
// the very same bytes, edits included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "ini/CIniFile.h"

namespace {

std::filesystem::path workDir;

void RemoveWorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the bytes, each ending in CR LF: CR LF, a lone LF and a lone CR each end a
// line. A UTF-8 byte order mark at the start stays where it is, before the first line.
std::string Normalised(const std::string& bytes) {
    const std::string mark = "\xEF\xBB\xBF";
    const bool marked = bytes.compare(0, mark.size(), mark) == 0;
    std::string out = marked ? mark : "";
    std::string line;
    const std::string text = bytes.substr(marked ? mark.size() : 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char each = text[i];
        if (each == '\r' || each == '\n') {
            if (each == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += line + "\r\n";
            line.clear();
        } else {
            line += each;
        }
    }
    if (!line.empty()) {
        out += line + "\r\n";
    }
    return out;
}

// A name or value taken from the input. It holds no CR or LF, since a line end in a value
// would make two lines of it, and no brackets, which would make a header of the line once
// read back.
std::string Word(const std::string& bytes, std::size_t from, std::size_t length) {
    std::string word;
    for (std::size_t i = from; i < bytes.size() && word.size() < length; ++i) {
        const char each = bytes[i];
        if (each != '\r' && each != '\n' && each != '[' && each != ']' && each != '\0') {
            word += each;
        }
    }
    return word;
}

const char* const kSection = "Current_Measurements_Parameters";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    workDir =
        std::filesystem::temp_directory_path() / ("pelorin-fuzz-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(workDir);
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string input = (workDir / "input.ini").string();
    const std::string first = (workDir / "first.ini").string();
    const std::string second = (workDir / "second.ini").string();
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    CIniFile store;
    Require(store.Open(input.c_str()) == 1, "an existing file opens");
    Require(store.Save(first.c_str()), "save without edits");
    Require(ReadBytes(first) == Normalised(bytes), "unedited save keeps every line");

    // Reads with names from the input, then writes.
    const std::string name = Word(bytes, 0, 12);
    const std::string value = Word(bytes, 12, 20);
    store.ReadString(name.c_str(), name.c_str(), "d");
    store.ReadInteger(kSection, name.c_str(), 0);
    store.WriteString(name.c_str(), value.c_str(), name.c_str());
    store.WriteString(kSection, name.c_str(), value.c_str());
    store.WriteBool(value.c_str(), "Test_Done", size % 2 == 0);
    int number = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) {
        number = static_cast<int>(static_cast<unsigned>(number) << 8U | data[i]);
    }
    store.WriteInteger(kSection, "Run_Number", number);
    Require(store.ReadInteger(kSection, "Run_Number", ~number) == number, "written number reads");

    Require(store.Save(first.c_str()), "save after edits");
    CIniFile again;
    Require(again.Open(first.c_str()) == 1, "saved file opens");
    Require(again.ReadInteger(kSection, "Run_Number", ~number) == number,
            "written number reads back from the file");
    Require(again.Save(second.c_str()), "second save");
    Require(ReadBytes(first) == ReadBytes(second), "saving what was read gives the same bytes");
    return 0;
}
