// The result format's one description: the notation of a field, the fields of a line, the
// content a file's notations stand for, and the partial files' names, built and read back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "storage/ResultFormat.h"
#include "storage/Storage.h"

namespace {

using storage_block::Notation;
using storage_block::ResultContent;

// A notation is an optional minus and digits, with at most one point that needs digits on both
// sides. So "-17" is an integer and "61.25" is fixed, while "5.", ".5", an exponent, a plus sign
// or a surrounding blank gives nullopt.
TEST(ResultFormat, ANumbersNotationIsWhatTheWriterWrites) {
    const struct {
        const char* field;
        std::optional<Notation> notation;
    } cases[] = {
        {"0", Notation::kInteger},
        {"-17", Notation::kInteger},
        {"2147483647", Notation::kInteger},
        {"61.25", Notation::kFixed},
        {"-0.50", Notation::kFixed},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5.", std::nullopt},
        {".5", std::nullopt},
        {"1e3", std::nullopt},
        {"1.5.2", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(storage_block::NotationOf(each.field), each.notation) << '"' << each.field << '"';
    }
}

TEST(ResultFormat, EveryRowTheWriterMakesSplitsIntoItsFieldsAndNamesItsContent) {
    int counts[16] = {};
    counts[3] = 400;
    float times[16] = {};
    times[0] = 61.25F;
    storage_block::struct_template<int, int> countRow{7, {}};
    storage_block::struct_template<int, float> timeRow{7, {}};
    storage_block::struct_template<float, int> binRow{12.5F, {}};
    for (int i = 0; i < 16; ++i) {
        countRow.values[i] = counts[i];
        timeRow.values[i] = times[i];
        binRow.values[i] = counts[i];
    }
    // The notations of key and value together tell the content: 7 with counts is integer and
    // integer, 7 with times is integer and fixed, 12.5 with counts is fixed and integer.
    const struct {
        std::string line;
        ResultContent content;
    } cases[] = {
        {storage_block::FormatRow(countRow, 2), ResultContent::kCounts},
        {storage_block::FormatRow(timeRow, 2), ResultContent::kTimes},
        {storage_block::FormatRow(binRow, 2), ResultContent::kHistogram},
    };
    for (const auto& each : cases) {
        const std::string& line = each.line;
        // Guards the subtractions below: on a shorter line size() - 2 would wrap around to a huge
        // position.
        ASSERT_GE(line.size(), 2U);
        EXPECT_EQ(line.substr(line.size() - 2), storage_block::kLineEnd);
        std::vector<std::string_view> fields;
        // The cut is made on a string_view, not on the string, because the fields are views too; a
        // substring copy would be gone before they are read.
        ASSERT_TRUE(
            storage_block::SplitFields(std::string_view(line).substr(0, line.size() - 2), fields))
            << line;
        ASSERT_EQ(fields.size(), storage_block::kResultFields) << line;
        const std::optional<Notation> key = storage_block::NotationOf(fields[0]);
        const std::optional<Notation> value = storage_block::NotationOf(fields[4]);
        // Must stop the test here, since the next check dereferences both optionals.
        ASSERT_TRUE(key && value) << line;
        EXPECT_EQ(storage_block::ContentWritten(*key, *value), each.content) << line;
    }
    // The fourth pairing belongs to no content, so it must not be taken for one of the three.
    EXPECT_EQ(storage_block::ContentWritten(Notation::kFixed, Notation::kFixed), std::nullopt);

    std::vector<std::string_view> fields;
    EXPECT_FALSE(storage_block::SplitFields("1\t2", fields)) << "a field without its TAB";
    // The vector still comes from the refused call above; an empty line is valid and must leave it
    // with no fields.
    EXPECT_TRUE(storage_block::SplitFields("", fields));
    EXPECT_TRUE(fields.empty());
}

TEST(ResultFormat, PartialNamesAreBuiltAndReadBackAsOne) {
    // Attempt 0 adds no suffix to the number, while attempt 3 turns 12 into 12-3.
    EXPECT_EQ(storage_block::PartialFileName("data/1_1.txt", 12, 0), "data/1_1.txt.12.partial");
    EXPECT_EQ(storage_block::PartialFileName("1_1.txt", 12, 3), "1_1.txt.12-3.partial");
    for (const int attempt : {0, 1, 99}) {
        const std::string name = storage_block::PartialFileName("r 5_2.txt", 5, attempt);
        EXPECT_TRUE(storage_block::IsPartialName(name)) << name;
        EXPECT_TRUE(storage_block::IsPartialName(name, "r 5_2.txt")) << name;
        // "5_2.txt" is only the tail of "r 5_2.txt", so the result name has to match from its
        // first character.
        EXPECT_FALSE(storage_block::IsPartialName(name, "5_2.txt")) << name;
        EXPECT_EQ(storage_block::ResultNameOfPartial(name), "r 5_2.txt") << name;
    }
    // Each name breaks one part of the pattern: number missing or not numeric, result name empty,
    // a side of the dash empty, a second dash, or text after the ending.
    for (const char* none :
         {"1_1.txt", "1_1.txt.partial", "1_1.txt.x.partial", ".3.partial", "1_1.txt.3-.partial",
          "1_1.txt.-3.partial", "1_1.txt.1-2-3.partial", "1_1.txt.3.partial.txt"}) {
        EXPECT_FALSE(storage_block::IsPartialName(none)) << none;
        EXPECT_EQ(storage_block::ResultNameOfPartial(none), "") << none;
    }
}

}  // namespace
