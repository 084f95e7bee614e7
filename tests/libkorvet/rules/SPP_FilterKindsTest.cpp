// The predefined filters of the disk-usage charts: each kind's rules judge
// files by what the kind's description says, and a kind that is none, or a
// description buffer too small, builds nothing.
#include "SCA_FileTask.h"
#include "SCA_SearchRuleList.h"
#include "SPP_FilterKinds.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

namespace {

// Seconds from 1601-01-01 to 1970-01-01. Adding it to a Unix time and multiplying by 10,000,000
// gives 100 ns ticks since 1601, so Unix time 0 becomes 116444736000000000.
constexpr SCA_INT64 kKindsEpochDelta = 11644473600LL;

// Noon (local time) of the day that lies daysAgo days before today.
SCA_UINT64 KindsNoonDaysAgo(int daysAgo)
{
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    // The day may go far below 1, since mktime folds it back into earlier months and years: the
    // 5th minus 400 gives day -395, which is still a valid input.
    tmv.tm_mday -= daysAgo;
    tmv.tm_hour = 12;
    tmv.tm_min = 0;
    tmv.tm_sec = 0;
    // A negative flag lets mktime work out daylight saving for the target day. Keeping today's
    // flag could move noon by an hour when the two days lie on different sides of a clock change.
    tmv.tm_isdst = -1;
    return static_cast<SCA_UINT64>(static_cast<SCA_INT64>(mktime(&tmv)) + kKindsEpochDelta) * 10000000ull;
}

SCA_UINT64 Now()
{
    return static_cast<SCA_UINT64>(static_cast<SCA_INT64>(time(nullptr)) + kKindsEpochDelta) * 10000000ull;
}

// Ages are in whole days, where 0 means the current moment. The expected value is what Evaluate
// returns: 1 for a file taken, 0 for one refused.
struct KindFileCase {
    const char* label;
    SCA_ULONG kind;
    std::string name;
    SCA_UINT64 size;
    int createdDaysAgo;
    int modifiedDaysAgo;
    int accessedDaysAgo;
    int expected;
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the label
// instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const KindFileCase& c)
{
    return os << c.label;
}

// In the date cases that expect 1, the other two dates would be refused, so a rule reading the
// wrong date fails. 6 * 366 is 2196 days, past five years whatever the leap days, and 4 * 366 is
// 1464, short of them. Sizes are in bytes: 200ull << 20 is 200 MiB, and the 50 MiB file has old
// dates throughout, so only its size can refuse it.
const KindFileCase kKindCases[] = {
    {"all files take any file", 1, "notes.xyz", 10, 900, 900, 900, 1},
    {"images take a JPG", 2, "photo.JPG", 10, 1, 1, 1, 1},
    {"images take a second-rule PSD", 2, "layers.psd", 10, 1, 1, 1, 1},
    {"images refuse an MP3", 2, "song.mp3", 10, 1, 1, 1, 0},
    {"music takes an MP3", 3, "song.mp3", 10, 1, 1, 1, 1},
    {"documents take a PDF", 4, "paper.pdf", 10, 1, 1, 1, 1},
    {"archives take an ISO", 5, "disk.iso", 10, 1, 1, 1, 1},
    {"archives refuse a text", 5, "readme.txt", 10, 1, 1, 1, 0},
    {"created this year takes today", 9, "a.bin", 10, 0, 400, 400, 1},
    {"created this year refuses 400 days ago", 9, "a.bin", 10, 400, 0, 0, 0},
    {"created today refuses two days ago", 16, "a.bin", 10, 2, 0, 0, 0},
    {"modified this month takes today", 11, "a.bin", 10, 400, 0, 400, 1},
    {"modified today refuses 400 days ago", 17, "a.bin", 10, 0, 400, 0, 0},
    {"accessed over 1 year ago takes 400 days", 13, "a.bin", 10, 0, 0, 400, 1},
    {"accessed over 1 year ago refuses 3 days", 13, "a.bin", 10, 400, 400, 3, 0},
    {"accessed over 5 years ago takes 6 years", 15, "a.bin", 10, 0, 0, 6 * 366, 1},
    {"accessed over 5 years ago refuses 4 years", 15, "a.bin", 10, 0, 0, 4 * 366, 0},
    {"accessed today takes now", 18, "a.bin", 10, 400, 400, 0, 1},
    {"long names take a long path", 19, std::string(230, 'n') + ".txt", 10, 0, 0, 0, 1},
    {"long names refuse a short path", 19, "short.txt", 10, 0, 0, 0, 0},
    {"large and created long ago takes both", 20, "big.iso", 200ull << 20, 800, 0, 0, 1},
    {"large and created long ago refuses a small file", 20, "small.iso", 50ull << 20, 800, 800, 800, 0},
    {"large and modified long ago refuses a recent one", 21, "big.iso", 200ull << 20, 800, 0, 800, 0},
    {"large and accessed long ago takes both", 22, "big.iso", 200ull << 20, 0, 0, 800, 1},
};

class FilterKindTest : public testing::TestWithParam<KindFileCase> {};

TEST_P(FilterKindTest, JudgesTheFile)
{
    const KindFileCase& c = GetParam();
    SCA_SearchRuleList list(nullptr);
    char description[SCA_NAME_SIZE] = {};
    ASSERT_EQ(list.InitEx(nullptr, nullptr, nullptr, c.kind, description, sizeof(description)), 1);
    EXPECT_STREQ(description, SPP_GetFilterDescription(c.kind));
    SCA_FileTask task(1);
    task.Reset(1);
    std::string full = "/data/" + c.name;
    task.SetFullName(full.c_str());
    task.SetDirName("/data");
    task.SetFileName(c.name.c_str());
    task.ExtractFileExtension();
    task.SetSize(c.size);
    // Day 0 must not use noon: before midday that would be a time in the future. For older days
    // noon keeps well clear of midnight, where a small shift would change the day.
    auto when = [](int days) { return days == 0 ? Now() : KindsNoonDaysAgo(days); };
    task.SetFileDate(when(c.createdDaysAgo), when(c.modifiedDaysAgo), when(c.accessedDaysAgo));
    // Starts at a nonzero value so that the check for 0 below proves Evaluate wrote it.
    SCA_ULONG error = 99;
    EXPECT_EQ(list.Evaluate(&task, nullptr, 0, &error), c.expected);
    EXPECT_EQ(error, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterKindTest, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindFileCase>& i) {
                             // GoogleTest accepts no spaces in test names, so "images take a JPG"
                             // becomes "images_take_a_JPG". Labels must still differ after this
                             // replacement, as duplicate names are rejected.
                             std::string name;
                             for (const char* p = i.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(FilterKinds, EveryMenuKindHasTextIconAndRulesAndNoOtherKindDoes)
{
    for (SCA_ULONG kind = 0; kind <= 24; ++kind) {
        // The loop runs past both ends of the valid range, so 0, 6, 23 and 24 are the kinds that
        // must build nothing.
        const bool known = kind >= 1 && kind <= 22 && kind != 6;
        SCA_SearchRuleList list(nullptr);
        // Filled beforehand so that the empty string expected for an unknown kind shows that
        // InitEx cleared the buffer.
        char description[SCA_NAME_SIZE] = "left over";
        EXPECT_EQ(list.InitEx(nullptr, nullptr, nullptr, kind, description, sizeof(description)), known ? 1 : 0)
            << kind;
        EXPECT_EQ(SPP_GetFilterDescription(kind)[0] != 0, known) << kind;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(SPP_GetFilterIconName(kind)).rfind(":/images/", 0) == 0, known) << kind;
        if (!known) {
            EXPECT_STREQ(description, "") << kind;
            EXPECT_EQ(list.GetRuleCount(), 0u) << kind;
        }
    }
}

TEST(FilterKinds, DescriptionThatDoesNotFitIsRefusedWhole)
{
    SCA_SearchRuleList list(nullptr);
    // Room for nine characters and the terminator, too little for the description of kind 7. The
    // old text must be gone afterwards, with no shortened description in its place.
    char small[10] = "old";
    EXPECT_EQ(list.InitEx(nullptr, nullptr, nullptr, 7, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(list.GetRuleCount(), 0u);
    // A list reused for another kind holds only that kind's rules.
    char description[SCA_NAME_SIZE];
    // The same list was just refused, so this also checks that a failed InitEx leaves it usable.
    ASSERT_EQ(list.InitEx(nullptr, nullptr, nullptr, 2, description, sizeof(description)), 1);
    ASSERT_EQ(list.InitEx(nullptr, nullptr, nullptr, 19, description, sizeof(description)), 1);
    // Rules left from kind 2 would push the count above 1.
    EXPECT_EQ(list.GetRuleCount(), 1u);
}

} // namespace
