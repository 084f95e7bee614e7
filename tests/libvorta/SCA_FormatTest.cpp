/*
 * Checks the text that the size, count, file count and percentage formatters write into a caller's
 * buffer. Sizes run as a parameterized suite that feeds one byte count at a time through
 * SizeTexts, while the other tests loop over local tables of values and expected texts. The last
 * test uses buffers too small for the text, where the result changes from 1 to 0.
 */
#include "SCA_Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SizeCase {
    SCA_UINT64 bytes;
    const char* expected;
};

// GoogleTest finds this function by argument-dependent lookup and names a failing case by its byte
// count instead of dumping the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.bytes;
}

class SizeTexts : public testing::TestWithParam<SizeCase> {};

// The unit depends on the rounded value: 1048575 bytes are 1023.999 KB, which would round to
// 1024.00 KB, so 1.00 MB is expected instead.
TEST_P(SizeTexts, Format)
{
    char buf[260];
    EXPECT_EQ(SCA_FormatSize(GetParam().bytes, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, GetParam().expected) << GetParam().bytes;
}

// The unit steps are those of the size classes ("1 KB ... 100 KB", "10 MB",
// "1 GB" are 1,024-based).
INSTANTIATE_TEST_SUITE_P(
    SCA_Format, SizeTexts,
    testing::Values(SizeCase{0, "0 Bytes"}, SizeCase{1, "1 Byte"}, SizeCase{2, "2 Bytes"}, SizeCase{1023, "1023 Bytes"},
                    SizeCase{1024, "1.00 KB"}, SizeCase{1126, "1.10 KB"}, SizeCase{1536, "1.50 KB"},
                    SizeCase{102400, "100.00 KB"}, SizeCase{1048064, "1023.50 KB"}, SizeCase{1048575, "1.00 MB"},
                    SizeCase{1572864, "1.50 MB"}, SizeCase{10485760, "10.00 MB"}, SizeCase{1073741824, "1.00 GB"},
                    SizeCase{1099511627776ull, "1.00 TB"}, SizeCase{1125899906842624ull, "1.00 PB"},
                    SizeCase{1152921504606846976ull, "1.00 EB"},
                    SizeCase{std::numeric_limits<SCA_UINT64>::max(), "16.00 EB"}));

TEST(SCA_Format, CountsGroupThousands)
{
    struct Case {
        SCA_UINT64 count;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {0, nullptr, "0"},
        {999, nullptr, "999"},
        {1000, nullptr, "1,000"},
        {1234567, nullptr, "1,234,567"},
        {100000, nullptr, "100,000"},
        {std::numeric_limits<SCA_UINT64>::max(), nullptr, "18,446,744,073,709,551,615"},
        {1234, " Files", "1,234 Files"}, // the history chart's maximum label
    };
    for (const Case& c : cases) {
        char buf[260];
        EXPECT_EQ(SCA_FormatCount(c.count, buf, sizeof buf, c.suffix), 1);
        EXPECT_STREQ(buf, c.expected);
    }
}

TEST(SCA_Format, FileCounts)
{
    struct Case {
        SCA_UINT64 count;
        const char* expected;
    } cases[] = {{0, "0 Files"}, {1, "1 File"}, {2, "2 Files"}, {2000, "2,000 Files"}};
    for (const Case& c : cases) {
        char buf[260];
        SCA_FormatFileCount(c.count, buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected);
    }
}

// The percentage text matches what the reports write themselves as "%.2f %c".
TEST(SCA_Format, Percentages)
{
    // A plain "%.2f" would give "-0.00" for -0.001 and "nan" for a NaN; both must come out as an
    // unsigned zero.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.00 %"},      {12.346, "12.35 %"}, {100.0, "100.00 %"},      {0.004, "0.00 %"},
        {0.005001, "0.01 %"}, {-0.001, "0.00 %"},  {std::nan(""), "0.00 %"}, {33.333333, "33.33 %"},
    };
    for (const Case& c : cases) {
        char buf[260];
        EXPECT_EQ(SCA_FormatPercent(c.value, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.expected) << c.value;
    }
}

TEST(SCA_Format, SmallBuffersAreCutAndSaySo)
{
    // Room for four characters and the terminator, so "1.50 MB" ends after "1.50".
    char buf[5];
    EXPECT_EQ(SCA_FormatSize(1572864, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "1.50");
    EXPECT_EQ(SCA_FormatCount(1234567, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "1,23");
    // A single byte can hold just the terminator, which must replace the x.
    char one[1] = {'x'};
    EXPECT_EQ(SCA_FormatPercent(5.0, one, sizeof one), 0);
    EXPECT_EQ(one[0], '\0');
}

} // namespace
