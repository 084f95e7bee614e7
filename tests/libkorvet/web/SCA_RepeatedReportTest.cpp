// Lines from outside counted, not written one by one: on a clock the test
// moves, the first line of a kind is written, the rest of its window counted
// and summed up in one line when the window ends, kinds apart.
#include "SCA_RepeatedReport.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

TEST(RepeatedReportTest, FirstLineWrittenRestCountedUntilTheWindowEnds)
{
    ReportCatcher catcher;
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    {
        SCA_RepeatedReport report([&] { return now; }, 60s);
        EXPECT_EQ(report.Report(SCA_LEVEL_WARNING, "login", "login failed for a"), 1);
        for (int i = 0; i < 500; ++i) {
            now += 100ms;
            EXPECT_EQ(report.Report(SCA_LEVEL_WARNING, "login", "login failed for b" + std::to_string(i)), 0);
        }
        // Another kind has its own window.
        EXPECT_EQ(report.Report(SCA_LEVEL_DEBUG, "tls", "a client's handshake"), 1);
        EXPECT_EQ(report.GetPending("login"), 500u);
        report.Flush(); // the window is not over: nothing written
        EXPECT_EQ(catcher.Entries().size(), 2u);

        now += 11s;
        report.Flush();
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_WARNING, "login: 500 more in 61 s, the last: login failed for b499"));
        EXPECT_EQ(report.GetPending("login"), 0u);
        // The next line opens a new window and is written at once.
        EXPECT_EQ(report.Report(SCA_LEVEL_WARNING, "login", "login failed for c"), 1);
        EXPECT_EQ(report.Report(SCA_LEVEL_DEBUG, "tls", "a client's handshake"), 0);
    }
    // The counts still open are written at the end.
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_DEBUG, "tls: 1 more in"));
    EXPECT_EQ(catcher.Entries().size(), 5u);
}

TEST(RepeatedReportTest, KindsAreBoundedAndTheOldestGivesWay)
{
    ReportCatcher catcher;
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    SCA_RepeatedReport report([&] { return now; }, 60s);
    report.Report(SCA_LEVEL_DEBUG, "first", "first line");
    report.Report(SCA_LEVEL_DEBUG, "first", "first again");
    for (std::size_t i = 1; i <= SCA_REPEAT_KINDS; ++i) {
        now += 1ms;
        report.Report(SCA_LEVEL_DEBUG, ("kind " + std::to_string(i)).c_str(), "x");
    }
    // The table was full: the first kind's count was written and it left.
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_DEBUG, "first: 1 more in"));
    EXPECT_EQ(report.GetPending("first"), 0u);
    EXPECT_EQ(report.Report(SCA_LEVEL_DEBUG, "first", "first line"), 1);
}

} // namespace
} // namespace pelmr_test
