// Date texts that go into database statements and pages: whole or empty,
// never cut.
#include "SPP_DateString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The casts follow the field types, so the helper takes plain numbers whatever their width; fields
// not set here stay zero.
tagSCA_DATE Date(SCA_ULONG y, SCA_ULONG m, SCA_ULONG d)
{
    tagSCA_DATE date{};
    date.Year = static_cast<decltype(date.Year)>(y);
    date.Month = static_cast<decltype(date.Month)>(m);
    date.Day = static_cast<decltype(date.Day)>(d);
    return date;
}

tagSCA_TIME Time(SCA_ULONG h, SCA_ULONG m, SCA_ULONG s)
{
    tagSCA_TIME time{};
    time.Hour = static_cast<decltype(time.Hour)>(h);
    time.Minute = static_cast<decltype(time.Minute)>(m);
    time.Second = static_cast<decltype(time.Second)>(s);
    return time;
}

} // namespace

TEST(DateStrings, DateWholeOrNothing)
{
    // A one-digit month and day show the zero padding.
    tagSCA_DATE d = Date(2024, 2, 5);
    char text[64];
    // Order 3 puts the year first, order 0 the day.
    ASSERT_EQ(SPP_BuildDateStringND(&d, 3, "/", text, sizeof(text)), 1);
    EXPECT_STREQ(text, "2024/02/05");
    ASSERT_EQ(SPP_BuildDateStringND(&d, 0, "-", text, sizeof(text)), 1);
    EXPECT_STREQ(text, "05-02-2024");

    // One byte short: SPP_BuildDateString keeps the start, the ND form none.
    std::memset(text, 'x', sizeof(text));
    // "2024/02/05" needs 11 bytes with its terminator; 10 leave room for nine characters. The fill
    // of 'x' shows that the call itself ends the text.
    EXPECT_EQ(SPP_BuildDateString(&d, 3, "/", text, 10), 0);
    EXPECT_STREQ(text, "2024/02/0");
    EXPECT_EQ(SPP_BuildDateStringND(&d, 3, "/", text, 10), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SPP_BuildDateStringND(nullptr, 3, "/", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
}

TEST(DateStrings, DateAndTimeWholeOrNothing)
{
    tagSCA_DATE d = Date(2023, 12, 31);
    tagSCA_TIME t = Time(7, 5, 9);
    char text[64];
    ASSERT_EQ(SPP_BuildDateTimeString(&d, &t, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "2023-12-31 07:05:09");
    // The text has 19 characters, so 20 bytes are just enough and 19 leave no room for the
    // terminator.
    ASSERT_EQ(SPP_BuildDateTimeString(&d, &t, text, 20), 1);
    EXPECT_EQ(SPP_BuildDateTimeString(&d, &t, text, 19), 0);
    EXPECT_STREQ(text, "");
    // The failed call before left the buffer empty; refilling it shows that a missing time clears
    // it too.
    std::strcpy(text, "old");
    EXPECT_EQ(SPP_BuildDateTimeString(&d, nullptr, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SPP_BuildDateTimeString(nullptr, &t, text, sizeof(text)), 0);
}
