#include "run_control/FileTemplate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A word of the templates: the numbers it stands for in the slot-1 and slot-2 names, and
// the condition-file keys they come from.
struct Word {
    const char* word;
    const char* what;  // the number's name in a message
    int32_t Bookkeeping::*slot1Number;
    int32_t Bookkeeping::*slot2Number;
    // The numbers' texts when beyond the int32 range; null: none (the run number, which
    // the run sequence refuses before at the end of the range).
    std::string Bookkeeping::*slot1Text;
    std::string Bookkeeping::*slot2Text;
    const char* slot1Key;
    const char* slot2Key;
    bool oneDigit;  // a slot number: 0 to 9; the others: at most 9 characters
};

const Word kWords[] = {
    {"run", "run number", &Bookkeeping::runNumber, &Bookkeeping::runNumber, nullptr, nullptr,
     "Run_Number + 1", "Run_Number + 1", false},
    {"slot", "slot number", &Bookkeeping::slot1Number, &Bookkeeping::slot2Number,
     &Bookkeeping::slot1Text, &Bookkeeping::slot2Text, "Slot_1", "Slot_2", true},
    {"cond", "condition number", &Bookkeeping::conditionNumber, &Bookkeeping::conditionNumber,
     &Bookkeeping::conditionText, &Bookkeeping::conditionText, "Condition_Number",
     "Condition_Number", false},
    {"chip", "chip number", &Bookkeeping::chip1Number, &Bookkeeping::chip2Number,
     &Bookkeeping::chip1Text, &Bookkeeping::chip2Text, "Chip_1_Number", "Chip_2_Number", false},
};

// Longest text of a run, condition or chip number in a file name.
constexpr std::size_t kNumberTextLimit = 9;

struct Found {
    const Word* word;
    std::size_t position;  // first occurrence in the template
};

// The words the template holds, each at its first occurrence, in the order they stand.
std::vector<Found> FindWords(const std::string& text) {
    std::vector<Found> found;
    for (const Word& word : kWords) {
        const std::size_t position = text.find(word.word);
        if (position != std::string::npos) {
            found.push_back({&word, position});
        }
    }
    // No word ends with the beginning of another, so no two occurrences overlap or share
    // a position: ordering by position is unambiguous.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.position < b.position; });
    return found;
}

}  // namespace

void ExpandTemplate(const char* pattern, const Bookkeeping& bookkeeping, std::string& slot1Target,
                    std::string& slot2Target) {
    const std::string text = pattern;
    std::string slot1;
    std::string slot2;
    std::size_t read = 0;
    for (const Found& each : FindWords(text)) {
        const Word& word = *each.word;
        const std::string before = text.substr(read, each.position - read);
        slot1 += before;
        slot1 += std::to_string(bookkeeping.*word.slot1Number);
        slot2 += before;
        slot2 += std::to_string(bookkeeping.*word.slot2Number);
        read = each.position + std::strlen(word.word);
    }
    slot1 += text.substr(read);
    slot2 += text.substr(read);
    slot1Target = slot1;
    slot2Target = slot2;
}

bool TemplateNumbersFit(const char* option, const char* pattern, const Bookkeeping& bookkeeping,
                        std::ostream& err) {
    bool fit = true;
    for (const Word& word : kWords) {
        if (std::strstr(pattern, word.word) == nullptr) {
            continue;
        }
        // The run and condition numbers stand in both names: they are named once.
        const bool twoNumbers = word.slot1Number != word.slot2Number;
        for (int slot = 0; slot < (twoNumbers ? 2 : 1); ++slot) {
            const int32_t number = bookkeeping.*(slot == 0 ? word.slot1Number : word.slot2Number);
            const char* key = slot == 0 ? word.slot1Key : word.slot2Key;
            std::string Bookkeeping::*const text = slot == 0 ? word.slot1Text : word.slot2Text;
            // A number beyond the range is named as the file holds it, not as clamped.
            const std::string digits = text != nullptr && !(bookkeeping.*text).empty()
                                           ? bookkeeping.*text
                                           : std::to_string(number);
            if (word.oneDigit) {
                if (number < 0 || number > 9) {
                    err << "pelorin: " << option << ": the " << word.what << " " << digits << " ("
                        << key << ") is outside 0 to 9; a file name takes one digit\n";
                    fit = false;
                }
            } else if (digits.size() > kNumberTextLimit) {
                err << "pelorin: " << option << ": the " << word.what << " " << digits << " ("
                    << key << ") has " << digits.size() << " characters; at most "
                    << kNumberTextLimit << " fit in a file name\n";
                fit = false;
            }
        }
    }
    return fit;
}

std::vector<TemplateNumber> TemplateNumbers(const char* pattern, const Bookkeeping& bookkeeping) {
    std::vector<TemplateNumber> numbers;
    for (const Word& word : kWords) {
        if (word.slot1Text == nullptr || std::strstr(pattern, word.word) == nullptr) {
            continue;
        }
        if (word.slot1Number == word.slot2Number) {
            numbers.push_back(
                {word.slot1Key, word.what, bookkeeping.*word.slot1Number, -1, word.oneDigit});
            continue;
        }
        numbers.push_back(
            {word.slot1Key, word.what, bookkeeping.*word.slot1Number, 0, word.oneDigit});
        numbers.push_back(
            {word.slot2Key, word.what, bookkeeping.*word.slot2Number, 1, word.oneDigit});
    }
    return numbers;
}
