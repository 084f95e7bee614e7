// The printout of a debug log: one line per message, oldest first, with its
// date, time and level, the text made safe for a terminal.
#include "SCA_DebugLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

tagSCA_ERROR_DESCR Message(SCA_ULONG level, const char* time, const char* text)
{
    tagSCA_ERROR_DESCR d{};
    d.level = level;
    std::strcpy(d.date, "2026-12-13");
    std::strcpy(d.time, time);
    d.source = "source.cpp";
    d.line = 7;
    d.text = text;
    return d;
}

TEST(DebugLogShow, PrintsEachMessageInOrderWithItsLevelAndSafeText)
{
    SCA_DebugLog log(nullptr, 10);
    tagSCA_ERROR_DESCR first = Message(SCA_LEVEL_WARNING, "10:00:01", "disk almost full");
    tagSCA_ERROR_DESCR second = Message(SCA_LEVEL_ERROR, "10:00:02", "bad \x1b[2Jname\nforged line");
    ASSERT_TRUE(log.AddMessage(&first));
    ASSERT_TRUE(log.AddMessage(&second));

    testing::internal::CaptureStdout();
    EXPECT_EQ(log.Show(), 1);
    std::string out = testing::internal::GetCapturedStdout();

    std::size_t a = out.find("2026-12-13 10:00:01 Warning disk almost full\n");
    std::size_t b = out.find("2026-12-13 10:00:02 Error   bad ");
    ASSERT_NE(a, std::string::npos) << out;
    ASSERT_NE(b, std::string::npos) << out;
    EXPECT_LT(a, b);
    // A message cannot move the cursor or start a line of its own.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find("\nforged line"), std::string::npos) << out;
    EXPECT_NE(out.find("Messages: 2, Errors: 1\n"), std::string::npos) << out;
}

TEST(DebugLogShow, EmptyLogSaysSo)
{
    SCA_DebugLog log(nullptr, 10);
    testing::internal::CaptureStdout();
    log.Show();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No messages.\n"), std::string::npos) << out;
}

} // namespace
