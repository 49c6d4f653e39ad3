// Result files byte for byte, and what the writer does when it cannot or need not write.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>

#include "storage/Storage.h"
#include "support/TestFiles.h"

namespace {

using storage_block::Storage;
using test_files::ReadBytes;
using test_files::WriteBytes;

// A line of a result file: the key and the 16 values, each followed by a TAB, then CR LF.
std::string Line(const std::string& key, const std::string (&values)[16]) {
    std::string line = key + "\t";
    for (const std::string& value : values) {
        line += value + "\t";
    }
    return line + "\r\n";
}

// Shorthand for a row whose 16 values all share one text: Line("0", "1") gives "0", a TAB, sixteen
// times "1" with a TAB, then CR LF. A braced list of 16 texts selects the array overload above
// instead.
std::string Line(const std::string& key, const std::string& each) {
    std::string line = key + "\t";
    for (int i = 0; i < 16; ++i) {
        line += each + "\t";
    }
    return line + "\r\n";
}

class StorageWrite : public ::testing::Test {
  protected:
    void SetUp() override { path = (dir / "1_1.txt").string(); }
    // Declared before dir and path because members are initialised in this order and dir is taken
    // from it. Its destructor removes the folder with everything the test wrote.
    test_files::TempDir temp{"storage"};
    std::filesystem::path dir = temp.Path();
    std::string path;
};

// The expected bytes are spelled out here instead of built with Line, so the row format is also
// checked independently of that helper.
TEST_F(StorageWrite, CountRowWithZeros) {
    Storage<int, int> counts;
    const int zeros[16] = {};
    counts.Append(5, zeros);
    ASSERT_TRUE(counts.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\r\n");
}

TEST_F(StorageWrite, CountRowsInAppendOrder) {
    Storage<int, int> counts;
    int values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = i * 1000 - 3;
    }
    // Unsorted, with 1 twice and both ends of the int range, so sorting or merging rows by key
    // would change the file. The smallest int is written as a difference because 2147483648 itself
    // does not fit an int.
    const int keys[] = {3, 1, 1, -2, 2147483647, -2147483647 - 1};
    std::string expected;
    for (int key : keys) {
        counts.Append(key, values);
        std::string texts[16];
        for (int i = 0; i < 16; ++i) {
            texts[i] = std::to_string(values[i]);
        }
        expected += Line(std::to_string(key), texts);
        values[0] += 1;  // changing the array afterwards does not change the rows
    }
    ASSERT_TRUE(counts.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path), expected);
    ASSERT_EQ(counts.rows.size(), 6U);
    // row still holds the last row appended. Its first value is 2: it started at -3 and was raised
    // after each of the five earlier appends, while the sixth increment came too late to count.
    EXPECT_EQ(counts.row.key, -2147483647 - 1);
    EXPECT_EQ(counts.row.values[0], -3 + 5);
}

TEST_F(StorageWrite, MeanTimeRowKeepsIntegerKey) {
    Storage<int, float> times;
    // Values around the rounding edges of two decimals. 2.675F and 1.005F are stored slightly
    // below those decimals, so they give 2.67 and 1.00, while 0.999F and 99.996F carry over into
    // the whole part as 1.00 and 100.00.
    const float values[16] = {0.0F,    12.5F,  7.0F,       1.0F / 3.0F, -1.0F / 3.0F, 2.0F / 3.0F,
                              2.675F,  1.005F, 0.999F,     1e7F,        1e-3F,        99.994F,
                              99.996F, -12.5F, 1234.5678F, 0.004F};
    times.Append(40, values);
    ASSERT_TRUE(times.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path),
              Line("40", {"0.00", "12.50", "7.00", "0.33", "-0.33", "0.67", "2.67", "1.00", "1.00",
                          "10000000.00", "0.00", "99.99", "100.00", "-12.50", "1234.57", "0.00"}));
}

// The reverse of the mean time rows: here the key takes the two decimals and the values stay
// whole. 1e9F must come out with all its digits, not with an exponent.
TEST_F(StorageWrite, HistogramKeysInFixedNotation) {
    Storage<float, int> histogram;
    int values[16] = {};
    values[15] = 7;
    const std::string tail = "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t7\t\r\n";
    const float keys[] = {0.0F, 0.5F, 511.5F, -0.5F, 1e9F};
    for (float key : keys) {
        histogram.Append(key, values);
    }
    // 511.5 is exact in a float, so comparing with == is sound.
    EXPECT_EQ(histogram.rows[2].key, 511.5F);
    ASSERT_TRUE(histogram.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path), "0.00\t" + tail + "0.50\t" + tail + "511.50\t" + tail + "-0.50\t" +
                                   tail + "1000000000.00\t" + tail);
}

TEST_F(StorageWrite, OtherPrecisions) {
    struct Case {
        int precision;
        float value;
        std::string text;
    };
    // The extremes test the length of the text: -FLT_MAX with 400 decimals is a sign, 39 digits, a
    // point and 400 zeros, 441 characters for a single value.
    const Case cases[] = {
        {0, 12.75F, "13"},
        {1, -0.25F + 0.01F, "-0.2"},
        {3, 1.0F / 3.0F, "0.333"},
        {30, FLT_MAX, "340282346638528859811704183484516925440." + std::string(30, '0')},
        {400, 0.5F, "0.5" + std::string(399, '0')},
        {400, -FLT_MAX, "-340282346638528859811704183484516925440." + std::string(400, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20) + " precision " + std::to_string(c.precision));
        Storage<int, float> times;
        times.precision = c.precision;
        // Only the first value is given; the other 15 become zero and are expected as zeros at the
        // same precision.
        const float values[16] = {c.value};
        times.Append(-1, values);
        // Each case writes to the same path, so the comparison below also relies on the previous
        // case's row being replaced.
        ASSERT_TRUE(times.Write(path.c_str()));
        std::string texts[16];
        for (std::string& each : texts) {
            // With precision 0 the decimal point disappears too, hence "0" and not "0.".
            each = c.precision == 0 ? "0" : "0." + std::string(c.precision, '0');
        }
        texts[0] = c.text;
        EXPECT_EQ(ReadBytes(path), Line("-1", texts));
    }
}

TEST_F(StorageWrite, LongScanWholeAndInOrder) {
    // 40,000 rows are about 2.6 MB: the text reaches the file in many blocks, and every row
    // stands there once, in append order, whatever block boundary it falls on.
    Storage<int, float> times;
    float values[16];
    std::string expected;
    for (int key = 0; key < 40000; ++key) {
        for (int i = 0; i < 16; ++i) {
            // Multiples of a quarter, at most 244 + 15 = 259, are exact in a float and need no
            // more than two decimals.
            values[i] = static_cast<float>(key % 977) * 0.25F + static_cast<float>(i);
        }
        times.Append(key, values);
        // FormatRow supplies the expected text, so this test checks how rows are joined in the
        // file, not how numbers are formatted.
        expected += storage_block::FormatRow(times.row, 2);
    }
    ASSERT_GT(expected.size(), 1000000U);
    ASSERT_TRUE(times.Write(path.c_str()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(ReadBytes(path) == expected);
}

TEST_F(StorageWrite, ReplacesExistingContent) {
    // The old content is far longer than the new 36-byte row, so overwriting without truncating
    // would leave x's behind it.
    WriteBytes(path, std::string(5000, 'x') + "\r\n");
    Storage<int, int> counts;
    const int ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    counts.Append(0, ones);
    ASSERT_TRUE(counts.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path), Line("0", "1"));
}

TEST_F(StorageWrite, NothingToWriteTouchesNothing) {
    const std::string old = "earlier run\r\n";
    WriteBytes(path, old);
    Storage<int, int> counts;
    EXPECT_FALSE(counts.Write(path.c_str()));
    const int zeros[16] = {};
    counts.Append(1, zeros);
    counts.Clear();
    EXPECT_FALSE(counts.Write(path.c_str()));
    EXPECT_EQ(ReadBytes(path), old);

    // With a row present again, the two refusals below can only come from the path, empty or null.
    counts.Append(1, zeros);
    EXPECT_FALSE(counts.Write(""));
    EXPECT_FALSE(counts.Write(nullptr));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_FALSE(std::filesystem::exists(dir / ".tmp"));
}

TEST_F(StorageWrite, UnwritablePlacesFail) {
    Storage<int, float> times;
    const float values[16] = {};
    times.Append(1, values);
    EXPECT_FALSE(times.Write((dir / "missing" / "1_1.txt").string().c_str()));
    // A missing parent folder is not created on the way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // A directory where the file should be.
    std::filesystem::create_directory(dir / "taken");
    EXPECT_FALSE(times.Write((dir / "taken").string().c_str()));
}

TEST_F(StorageWrite, FullDiskFails) {
    // On Linux this device can be opened, but writing to it fails for lack of space. One 36-byte
    // row may wait in a buffer until the flush, so an error that appears only then has to be
    // reported as well.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    Storage<int, int> counts;
    const int zeros[16] = {};
    counts.Append(5, zeros);
    EXPECT_FALSE(counts.Write("/dev/full"));
    // Many rows: the first of them already fails to reach the disk.
    for (int i = 0; i < 1000; ++i) {
        counts.Append(i, zeros);
    }
    EXPECT_FALSE(counts.Write("/dev/full"));
}

TEST(Storage, ContainerBasics) {
    Storage<int, float> times;
    EXPECT_EQ(times.precision, 2);
    EXPECT_TRUE(times.rows.empty());
    EXPECT_TRUE(times.name.empty());
    times.Clear();
    EXPECT_TRUE(times.rows.empty());
    float values[16] = {};
    for (int i = 0; i < 100; ++i) {
        values[3] = static_cast<float>(i);
        times.Append(i, values);
    }
    // Clear drops the rows but keeps their memory, so the capacity reached after 100 appends must
    // survive it.
    const auto reserved = times.rows.capacity();
    times.Clear();
    EXPECT_TRUE(times.rows.empty());
    EXPECT_EQ(times.rows.capacity(), reserved);
    values[3] = 0.25F;
    times.Append(7, values);
    ASSERT_EQ(times.rows.size(), 1U);
    EXPECT_EQ(times.rows[0].key, 7);
    EXPECT_EQ(times.rows[0].values[3], 0.25F);
}

}  // namespace
