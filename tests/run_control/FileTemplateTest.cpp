#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_control/FileTemplate.h"

namespace {

Bookkeeping Numbers(int run, int cond, int slot1, int slot2, int chip1, int chip2) {
    Bookkeeping b;
    b.runNumber = run;
    b.conditionNumber = cond;
    b.slot1Number = slot1;
    b.slot2Number = slot2;
    b.chip1Number = chip1;
    b.chip2Number = chip2;
    return b;
}

// The numbers with one of them beyond the int32 range: clamped to the nearest end, with the
// text the condition file holds.
Bookkeeping Beyond(Bookkeeping b, std::string Bookkeeping::*text, const char* typed) {
    b.*text = typed;
    return b;
}

struct TemplateCase {
    const char* pattern;
    Bookkeeping numbers;
    const char* slot1;
    const char* slot2;
};

const TemplateCase kCases[] = {
    {"run_slot_chip.dat", Numbers(12, 0, 1, 2, 101, 7), "12_1_101.dat", "12_2_7.dat"},
    {"run_slot_chip.dat", Numbers(12, 0, 1, 2, 7, 101), "12_1_7.dat", "12_2_101.dat"},
    {"cond-run.txt", Numbers(40, 3, 1, 2, 0, 0), "3-40.txt", "3-40.txt"},
    {"chip_run", Numbers(40, 0, 1, 2, 5, 6), "5_40", "6_40"},
    // only the first occurrence of a word is replaced
    {"runrun.txt", Numbers(5, 0, 1, 2, 0, 0), "5run.txt", "5run.txt"},
    {"chipchip", Numbers(1, 0, 1, 2, 3, 4), "3chip", "4chip"},
    // letter case counts: no word here, both slots get the same name
    {"Run_Slot.txt", Numbers(9, 9, 1, 2, 9, 9), "Run_Slot.txt", "Run_Slot.txt"},
    {"data.txt", Numbers(9, 9, 1, 2, 9, 9), "data.txt", "data.txt"},
    {"", Numbers(9, 9, 1, 2, 9, 9), "", ""},
    // adjacent words, replaced one after the other
    {"slotchip", Numbers(1, 0, 1, 2, 0, 0), "10", "20"},
    // words in the opposite order of their search still come out where they stood
    {"chip.cond.slot.run", Numbers(8, 6, 3, 4, 11, 22), "11.6.3.8", "22.6.4.8"},
    {"d/run_slot_cond_chip_x", Numbers(7, 5, 1, 2, 3, 4), "d/7_1_5_3_x", "d/7_2_5_4_x"},
    // negative numbers with their sign, the longest that fit (9 characters) whole
    {"run_cond_chip", Numbers(999999999, -99999999, 0, 9, 123456789, -1),
     "999999999_-99999999_123456789", "999999999_-99999999_-1"},
    {"slot_chip", Numbers(1, 1, 0, 9, -12345678, 987654321), "0_-12345678", "9_987654321"},
    // a word cut by other text is no word
    {"ru_n-sl_ot", Numbers(1, 1, 1, 2, 1, 1), "ru_n-sl_ot", "ru_n-sl_ot"},
};

TEST(ExpandTemplate, BuildsBothNamesOfAPair) {
    for (const TemplateCase& c : kCases) {
        std::string slot1 = "old slot-1 name";
        std::string slot2 = "old slot-2 name";
        ExpandTemplate(c.pattern, c.numbers, slot1, slot2);
        EXPECT_EQ(slot1, c.slot1) << "template \"" << c.pattern << "\"";
        EXPECT_EQ(slot2, c.slot2) << "template \"" << c.pattern << "\"";
    }
}

struct FitCase {
    const char* pattern;
    Bookkeeping numbers;
    const char* message;  // the whole error text; empty: the numbers fit
};

const FitCase kFitCases[] = {
    {"run_cond_slot_chip", Numbers(999999999, -99999999, 0, 9, 123456789, -12345678), ""},
    {"slot.txt", Numbers(1, 0, 12, 2, 0, 0),
     "pelorin: -files: the slot number 12 (Slot_1) is outside 0 to 9; a file name takes one "
     "digit\n"},
    {"x_slot", Numbers(1, 0, 1, -1, 0, 0),
     "pelorin: -files: the slot number -1 (Slot_2) is outside 0 to 9; a file name takes one "
     "digit\n"},
    {"chip.dat", Numbers(1, 0, 1, 2, 2147483647, 0),
     "pelorin: -files: the chip number 2147483647 (Chip_1_Number) has 10 characters; at most 9 "
     "fit in a file name\n"},
    // beyond the int32 range: named as the condition file holds it, not as clamped
    {"chip.dat", Beyond(Numbers(1, 0, 1, 2, 2147483647, 0), &Bookkeeping::chip1Text, "99999999999"),
     "pelorin: -files: the chip number 99999999999 (Chip_1_Number) has 11 characters; at most 9 "
     "fit in a file name\n"},
    {"cond_slot",
     Beyond(Numbers(1, 0, 1, -2147483647 - 1, 0, 0), &Bookkeeping::slot2Text, "-99999999999"),
     "pelorin: -files: the slot number -99999999999 (Slot_2) is outside 0 to 9; a file name takes "
     "one digit\n"},
    {"chip.dat", Numbers(1, 0, 1, 2, 0, -100000000),
     "pelorin: -files: the chip number -100000000 (Chip_2_Number) has 10 characters; at most 9 "
     "fit in a file name\n"},
    {"cond", Numbers(1, 1000000000, 1, 2, 0, 0),
     "pelorin: -files: the condition number 1000000000 (Condition_Number) has 10 characters; at "
     "most 9 fit in a file name\n"},
    {"run.txt", Numbers(1000000000, 0, 1, 2, 0, 0),
     "pelorin: -files: the run number 1000000000 (Run_Number + 1) has 10 characters; at most 9 "
     "fit in a file name\n"},
    // every number that does not fit is named, in the order of the words' table
    {"chip_slot_run", Numbers(1000000000, 0, 10, 2, 0, -2147483647 - 1),
     "pelorin: -files: the run number 1000000000 (Run_Number + 1) has 10 characters; at most 9 "
     "fit in a file name\n"
     "pelorin: -files: the slot number 10 (Slot_1) is outside 0 to 9; a file name takes one "
     "digit\n"
     "pelorin: -files: the chip number -2147483648 (Chip_2_Number) has 11 characters; at most 9 "
     "fit in a file name\n"},
    // a number whose word the template does not hold goes into no name
    {"run_chip.txt", Numbers(5, 1000000000, 12, -3, 1, 2), ""},
    {"Slot_Chip_Cond_Run.txt", Numbers(1000000000, 1000000000, 12, 13, 1000000000, 1), ""},
};

TEST(TemplateNumbersFit, NamesEachNumberThatDoesNotFitAName) {
    for (const FitCase& c : kFitCases) {
        std::ostringstream err;
        EXPECT_EQ(TemplateNumbersFit("-files", c.pattern, c.numbers, err), *c.message == '\0')
            << c.pattern;
        EXPECT_EQ(err.str(), c.message) << c.pattern;
    }
}

}  // namespace
