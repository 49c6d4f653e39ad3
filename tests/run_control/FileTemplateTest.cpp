#include <gtest/gtest.h>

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
    // negative numbers with their sign, large ones whole
    {"run_cond_chip", Numbers(-3, -2147483647 - 1, 1, 2, 2147483647, -1),
     "-3_-2147483648_2147483647", "-3_-2147483648_-1"},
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

}  // namespace
