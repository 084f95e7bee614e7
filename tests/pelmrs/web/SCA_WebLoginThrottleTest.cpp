// The waits of the web login on a clock the test moves: they grow with each
// failure up to their bound, hold for the address and (for addresses that
// failed) the account, leave a clean address alone, and end with a success
// or after a quiet while; the table stays bounded.
#include "SCA_WebLoginThrottle.h"

#include <gtest/gtest.h>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

class WebLoginThrottleTest : public testing::Test {
protected:
    SCA_WebLoginThrottle::Clock TestClock()
    {
        return [this] { return m_now; };
    }
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::time_point{} + 1000s;
};

TEST_F(WebLoginThrottleTest, WaitsDoubleUpToTheirBound)
{
    std::vector<long> waits;
    for (SCA_ULONG n = 0; n <= 9; ++n)
        waits.push_back(static_cast<long>(SCA_WebLoginThrottle::WaitAfter(n).count()));
    EXPECT_EQ(waits, (std::vector<long>{0, 1, 2, 4, 8, 16, 32, 64, 64, 64}));
    EXPECT_EQ(SCA_WebLoginThrottle::WaitAfter(0xFFFFFFFF), SCA_WEB_LOGIN_WAIT_MAX);
}

TEST_F(WebLoginThrottleTest, GuessersWaitAndAUserAtACleanAddressDoesNot)
{
    SCA_WebLoginThrottle t(TestClock());
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.3"), 0u);
    // Three guessers, one failure each: each address waits 1 s, the
    // account has 3 failures (4 s) for them.
    for (const char* guesser : {"127.0.0.3", "127.0.0.4", "127.0.0.5"})
        t.Failed("admin", guesser);
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.3"), 4u);
    EXPECT_EQ(t.SecondsToWait("other", "127.0.0.3"), 1u);
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.9"), 0u);
    m_now += 2s;
    EXPECT_EQ(t.SecondsToWait("other", "127.0.0.3"), 0u);
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.4"), 2u);
    m_now += 2s;
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.4"), 0u);
    // A partial second counts as a whole one.
    t.Failed("admin", "127.0.0.4");
    m_now += 100ms;
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.4"), 8u);
    // The owner logs in from a clean address: the account is cleared.
    t.Succeeded("admin", "127.0.0.9");
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.4"), 2u); // its own wait is left
    t.Succeeded("admin", "127.0.0.4");
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.4"), 0u);
}

TEST_F(WebLoginThrottleTest, QuietEntriesAreForgottenAndTheTableIsBounded)
{
    SCA_WebLoginThrottle t(TestClock(), 2);
    for (int i = 0; i < 10; ++i)
        t.Failed("admin", "127.0.0.3");
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.3"), 64u);
    m_now += SCA_WEB_LOGIN_FORGET_SECONDS;
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.3"), 0u);
    t.Failed("admin", "127.0.0.3");
    EXPECT_EQ(t.SecondsToWait("admin", "127.0.0.3"), 1u); // counting again from one

    // A full table drops the entry whose last failure is oldest.
    m_now += 1ms;
    t.Failed("b", "127.0.0.4");
    m_now += 1ms;
    t.Failed("c", "127.0.0.5");
    EXPECT_EQ(t.SecondsToWait("x", "127.0.0.3"), 0u);
    EXPECT_EQ(t.SecondsToWait("x", "127.0.0.5"), 1u);
}

} // namespace
} // namespace pelmr_test
