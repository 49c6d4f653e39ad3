#include "run_control/FileTemplate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Token {
    const char* word;
    std::size_t position;  // first occurrence in the template
    std::string slot1Text;
    std::string slot2Text;
};

}  // namespace

void ExpandTemplate(const char* pattern, const Bookkeeping& bookkeeping, std::string& slot1Target,
                    std::string& slot2Target) {
    const std::string text = pattern;
    const std::string run = std::to_string(bookkeeping.runNumber);
    const std::string cond = std::to_string(bookkeeping.conditionNumber);
    Token tokens[4] = {
        {"run", 0, run, run},
        {"slot", 0, std::to_string(bookkeeping.slot1Number),
         std::to_string(bookkeeping.slot2Number)},
        {"cond", 0, cond, cond},
        {"chip", 0, std::to_string(bookkeeping.chip1Number),
         std::to_string(bookkeeping.chip2Number)},
    };
    std::vector<const Token*> found;
    for (Token& token : tokens) {
        token.position = text.find(token.word);
        if (token.position != std::string::npos) {
            found.push_back(&token);
        }
    }
    // No word ends with the beginning of another, so no two occurrences overlap or share
    // a position: ordering by position is unambiguous.
    std::sort(found.begin(), found.end(),
              [](const Token* a, const Token* b) { return a->position < b->position; });

    std::string slot1;
    std::string slot2;
    std::size_t read = 0;
    for (const Token* each : found) {
        const Token& token = *each;
        const std::string before = text.substr(read, token.position - read);
        slot1 += before;
        slot1 += token.slot1Text;
        slot2 += before;
        slot2 += token.slot2Text;
        read = token.position + std::strlen(token.word);
    }
    slot1 += text.substr(read);
    slot2 += text.substr(read);
    slot1Target = slot1;
    slot2Target = slot2;
}
