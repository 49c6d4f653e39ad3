// Command lines of any shape: the input, cut at its NUL bytes, gives the arguments. Reading
// them never crashes; a refused command line always says why, and everything said is a
// message of the program ("pelorin: " first, a line end last). The name templates of a read
// command line, built with any numbers, give what a plain character-by-character expansion
// gives: each word at its first place replaced, everything else copied.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "run_control/Bookkeeping.h"
#include "run_control/FileTemplate.h"
#include "run_control/RunOptions.h"

namespace {

void Require(bool condition, const char* what, const std::string& text = std::string()) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s [%s]\n", what, text.c_str());
        std::abort();
    }
}

// The expansion as the help text describes it, built independently of the program's code.
std::string Expanded(const std::string& pattern, const Bookkeeping& numbers, int slot) {
    const struct {
        const char* word;
        int value;
    } words[] = {{"run", numbers.runNumber},
                 {"slot", slot == 1 ? numbers.slot1Number : numbers.slot2Number},
                 {"cond", numbers.conditionNumber},
                 {"chip", slot == 1 ? numbers.chip1Number : numbers.chip2Number}};
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        bool replaced = false;
        for (const auto& each : words) {
            if (pattern.find(each.word) == i) {
                out += std::to_string(each.value);
                i += std::strlen(each.word);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += pattern[i++];
        }
    }
    return out;
}

int Number(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8U | (at + i < size ? data[at + i] : 0U);
    }
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv = {"pelorin"};
    for (const std::string& each : words) {
        argv.push_back(each.c_str());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    RunOptions options;
    std::ostringstream err;
    const ReadOutcome outcome = ReadArguments(argc, argv.data(), options, err);
    const std::string said = err.str();
    if (outcome == ReadOutcome::Refused) {
        Require(!said.empty(), "a refused command line says why");
    }
    // (A message may quote an argument that holds a line end, so it is the text as a whole
    // that must be messages.)
    if (!said.empty()) {
        Require(said.compare(0, 9, "pelorin: ") == 0, "what is said is a message", said);
        Require(said.back() == '\n', "a message ends its line", said);
    }
    if (outcome != ReadOutcome::Run) {
        return 0;
    }

    // The run's numbers, any of them, from the input's first bytes.
    Bookkeeping numbers;
    numbers.runNumber = Number(data, size, 0);
    numbers.conditionNumber = Number(data, size, 4);
    numbers.slot1Number = Number(data, size, 8);
    numbers.slot2Number = Number(data, size, 12);
    numbers.chip1Number = Number(data, size, 16);
    numbers.chip2Number = Number(data, size, 20);
    for (const char* pattern : {options.filesTemplate, options.filesAddTemplate}) {
        if (pattern == nullptr) {
            continue;
        }
        std::string slot1 = "old";
        std::string slot2 = "old";
        ExpandTemplate(pattern, numbers, slot1, slot2);
        Require(slot1 == Expanded(pattern, numbers, 1), "slot-1 name", pattern);
        Require(slot2 == Expanded(pattern, numbers, 2), "slot-2 name", pattern);
    }
    return 0;
}
