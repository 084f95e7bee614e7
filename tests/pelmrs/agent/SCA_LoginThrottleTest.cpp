// The login waits on a clock the test moves: an address group's own waits,
// the account's rate that fresh addresses and a whole IPv6 /64 share, the
// owner's way in from a group that logged in before, tries admitted together,
// and the bounds of the tables.
#include "SCA_LoginThrottle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

// The i-th of many IPv4 hosts, and of the addresses of one IPv6 /64.
std::string V4(int i)
{
    return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
           std::to_string(i % 256);
}
std::string V6(int i)
{
    return "2001:db8:0:64::" + std::to_string(1000 + i);
}

class LoginThrottleTest : public testing::Test {
protected:
    SCA_LoginThrottle::Clock TestClock()
    {
        return [this] { return m_now; };
    }

    // A wrong password for the account from the address, as a door does it:
    // the wait when refused, 0 when it was checked (and failed).
    static SCA_ULONG Fail(SCA_LoginThrottle* t, const std::string& account, const std::string& address)
    {
        return t->Admit(account, address);
    }
    // A right password: true when it was checked (and so let in).
    static bool LogIn(SCA_LoginThrottle* t, const std::string& account, const std::string& address)
    {
        if (t->Admit(account, address) != 0)
            return false;
        t->Succeeded(account, address);
        return true;
    }

    // Guesses for the account, each from a fresh address made by `source`,
    // one every `step` for `span`: how many were checked.
    int GuessFromFreshAddresses(SCA_LoginThrottle* t, const std::string& account,
                                const std::function<std::string(int)>& source, std::chrono::milliseconds step,
                                std::chrono::seconds span)
    {
        int checked = 0;
        auto end = m_now + span;
        for (int i = 0; m_now < end; ++i, m_now += step)
            checked += Fail(t, account, source(i)) == 0;
        return checked;
    }

    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::time_point{} + 1000s;
};

TEST_F(LoginThrottleTest, WaitsDoubleUpToTheirBound)
{
    std::vector<long> waits;
    for (SCA_ULONG n = 0; n <= 9; ++n)
        waits.push_back(static_cast<long>(SCA_LoginThrottle::WaitAfter(n).count()));
    EXPECT_EQ(waits, (std::vector<long>{0, 1, 2, 4, 8, 16, 32, 64, 64, 64}));
    EXPECT_EQ(SCA_LoginThrottle::WaitAfter(0xFFFFFFFF), SCA_LOGIN_WAIT_MAX);
}

TEST_F(LoginThrottleTest, AnAddressWaitsLongerAfterEachFailureForAnyAccount)
{
    SCA_LoginThrottle t(TestClock());
    EXPECT_EQ(Fail(&t, "alice", "192.0.2.7"), 0u);
    EXPECT_EQ(t.Admit("bob", "192.0.2.7"), 1u); // its wait holds for every account
    m_now += 1s;
    EXPECT_EQ(Fail(&t, "bob", "192.0.2.7"), 0u);
    m_now += 100ms;
    EXPECT_EQ(t.Admit("carol", "192.0.2.7"), 2u); // a partial second counts whole
    m_now += 1900ms - 500us;
    EXPECT_EQ(t.Admit("carol", "192.0.2.7"), 1u) << "a moment left is not a free pass";
    EXPECT_EQ(t.Admit("carol", "192.0.2.8"), 0u); // another address is not held
}

TEST_F(LoginThrottleTest, AllTheAddressesOfOneSlash64AreOneGroup)
{
    SCA_LoginThrottle t(TestClock());
    EXPECT_EQ(Fail(&t, "alice", "2001:db8:0:64::1"), 0u);
    EXPECT_EQ(t.Admit("bob", "2001:db8:0:64::ffff:1"), 1u);
    EXPECT_EQ(t.Admit("bob", "2001:db8:0:65::1"), 0u);
}

// Guessers with a fresh address for every try: the account's grace, then
// about one checked try per longest wait, whatever the family.
struct FreshCase {
    const char* name;
    std::string (*source)(int);
    friend void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.name; }
};

class LoginThrottleFreshTest : public LoginThrottleTest, public testing::WithParamInterface<FreshCase> {};

TEST_P(LoginThrottleFreshTest, GuessesFromFreshAddressesShareTheAccountsRate)
{
    SCA_LoginThrottle t(TestClock());
    // 3,000 tries over 130 s: the grace and one more, then one after each
    // wait of 1, 2 ... 64 s (fewer where the /64's own wait holds too).
    int checked = GuessFromFreshAddresses(&t, "admin", GetParam().source, 43ms, 130s);
    EXPECT_GE(checked, static_cast<int>(SCA_LOGIN_ACCOUNT_GRACE) + 1);
    EXPECT_LE(checked, 13);
    // Another account is not held by it.
    EXPECT_EQ(t.Admit("bob", "198.51.100.1"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, LoginThrottleFreshTest,
                         testing::Values(FreshCase{"RotatingIPv4", &V4}, FreshCase{"OneIPv6Slash64", &V6}),
                         [](const testing::TestParamInfo<FreshCase>& info) { return std::string(info.param.name); });

TEST_F(LoginThrottleTest, TheOwnersAddressKeepsItsWayInWhileGuessersHoldTheAccount)
{
    SCA_LoginThrottle t(TestClock());
    ASSERT_TRUE(LogIn(&t, "admin", "192.0.2.10"));
    ASSERT_TRUE(LogIn(&t, "admin", "2001:db8:0:7::10"));
    // Guessing from fresh addresses builds the account's longest wait.
    GuessFromFreshAddresses(&t, "admin", &V4, 500ms, 200s);
    const SCA_ULONG wait = t.Admit("admin", "203.0.113.1");
    EXPECT_GT(wait, 30u) << "a fresh address shares the account's wait";
    // The owner's addresses pass it; a mistake costs them only their own
    // first second, and another address of the owner's /64 is the owner's.
    EXPECT_TRUE(LogIn(&t, "admin", "192.0.2.10"));
    EXPECT_EQ(Fail(&t, "admin", "192.0.2.10"), 0u);
    EXPECT_EQ(t.Admit("admin", "192.0.2.10"), 1u);
    m_now += 1s;
    EXPECT_TRUE(LogIn(&t, "admin", "192.0.2.10"));
    EXPECT_TRUE(LogIn(&t, "admin", "2001:db8:0:7::99"));
    // The owner's tries neither ended nor prolonged the guessers' wait.
    EXPECT_EQ(t.Admit("admin", "203.0.113.2"), wait - 1);
    // A way in is the account's only.
    GuessFromFreshAddresses(&t, "root", &V6, 500ms, 200s);
    EXPECT_GT(t.Admit("root", "192.0.2.10"), 0u);
    // It lasts its time, then the address is a stranger again.
    m_now += SCA_LOGIN_KNOWN_FOR;
    GuessFromFreshAddresses(&t, "admin", &V4, 500ms, 200s);
    EXPECT_GT(t.Admit("admin", "192.0.2.10"), 0u);
}

TEST_F(LoginThrottleTest, TriesAdmittedTogetherCountBeforeTheirAnswer)
{
    SCA_LoginThrottle t(TestClock());
    // A hundred tries from fresh addresses at one moment, none answered yet:
    // the grace and one more pass, the rest wait.
    int admitted = 0;
    for (int i = 0; i < 100; ++i)
        admitted += t.Admit("admin", V4(i)) == 0;
    EXPECT_EQ(admitted, static_cast<int>(SCA_LOGIN_ACCOUNT_GRACE) + 1);
    // A right one among them takes its count back.
    t.Succeeded("admin", V4(0));
    EXPECT_EQ(t.Admit("admin", V4(200)), 0u);
}

TEST_F(LoginThrottleTest, QuietFailuresAreForgotten)
{
    SCA_LoginThrottle t(TestClock());
    for (int i = 0; i < 10; ++i) {
        if (i)
            m_now += 65s;
        ASSERT_EQ(Fail(&t, "admin", "192.0.2.3"), 0u);
    }
    m_now += 1s;
    EXPECT_EQ(t.Admit("admin", "192.0.2.3"), 63u);
    m_now += SCA_LOGIN_FORGET;
    EXPECT_EQ(Fail(&t, "admin", "192.0.2.3"), 0u);
    EXPECT_EQ(t.Admit("admin", "192.0.2.3"), 1u); // counting again from one
}

TEST_F(LoginThrottleTest, AFullAddressTableDropsTheOldestAddressButNoAccountsWait)
{
    SCA_LoginThrottle::Sizes sizes;
    sizes.addresses = 2;
    SCA_LoginThrottle t(TestClock(), sizes);
    // The grace and one more: the account waits; the table keeps the two
    // latest addresses.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Fail(&t, "admin", V4(i)), 0u);
    EXPECT_EQ(t.Admit("other", V4(0)), 0u) << "the oldest address was dropped";
    EXPECT_EQ(t.Admit("other", V4(3)), 1u);
    EXPECT_EQ(t.Admit("admin", V4(1)), 1u) << "the account's wait holds for a dropped address";
}

// Names that are no account, sprayed from fresh addresses, are each
// answered as a listed account that never failed is: checked at once, with
// no wait of their own, so the answers tell no one which names are listed.
// They hold up no account, guessed or not, and a guessed account keeps its
// own record and its own rate. Only an address's own wait holds them.
TEST_F(LoginThrottleTest, NamesThatAreNoAccountAreAnsweredAsAnAccountWithoutFailures)
{
    SCA_LoginThrottle::Sizes sizes;
    sizes.accounts = 4;
    auto listed = [](const std::string& name) { return name == "admin" || name == "alice" || name == "bob"; };
    SCA_LoginThrottle t(TestClock(), sizes, listed);
    // The guessed account first: its sixth failure makes it wait 4 s.
    for (int i = 0; i < 6; ++i, m_now += 70s)
        ASSERT_EQ(Fail(&t, "admin", V4(i)), 0u);
    m_now -= 70s;
    // Thousands of made-up names from fresh addresses: every one checked.
    int checked = 0;
    for (int i = 0; i < 5000; ++i)
        checked += Fail(&t, "junk" + std::to_string(i), V4(100 + i)) == 0;
    EXPECT_EQ(checked, 5000);
    // A made-up name and a listed account that never failed: the same
    // answer at a new address, and the same wait at an address that failed.
    EXPECT_EQ(t.Admit("junk-new", V4(9000)), 0u);
    EXPECT_EQ(t.Admit("alice", V4(9001)), 0u);
    EXPECT_EQ(t.Admit("junk-new", V4(100 + 4999)), 1u) << "an address's own wait holds for any name";
    EXPECT_EQ(t.Admit("alice", V4(100 + 4998)), 1u);
    EXPECT_TRUE(LogIn(&t, "bob", V4(9002)));
    // The guessed one keeps the wait of its own failures.
    EXPECT_EQ(t.Admit("admin", V4(9003)), 4u);
}

// More listed accounts failing at once than the table holds: no account
// that the table remembers loses its record (its wait would start again),
// and the accounts beyond the table share one record that waits as one
// account does.
TEST_F(LoginThrottleTest, AFullAccountTableKeepsItsAccountsAndTheRestShareOneWait)
{
    SCA_LoginThrottle::Sizes sizes;
    sizes.accounts = 2;
    SCA_LoginThrottle t(TestClock(), sizes);
    int address = 0;
    // The target, past its grace: its fifth failure makes it wait 2 s.
    for (SCA_ULONG i = 0; i <= SCA_LOGIN_ACCOUNT_GRACE + 1; ++i, m_now += 1s)
        ASSERT_EQ(Fail(&t, "target", V4(++address)), 0u);
    m_now -= 1s;
    // Failures on the other accounts, many more than the table holds: the
    // first takes the last place; the rest share one record, whose grace
    // and one more are checked before it waits.
    int checked = 0;
    for (int i = 0; i < 50; ++i)
        checked += Fail(&t, "other" + std::to_string(i), V4(++address)) == 0;
    EXPECT_EQ(checked, 1 + static_cast<int>(SCA_LOGIN_ACCOUNT_GRACE) + 1);
    EXPECT_GT(t.Admit("other49", V4(++address)), 0u);
    EXPECT_GT(t.Admit("never-failed", V4(++address)), 0u) << "beyond the table, an account shares the wait";
    // The target kept its record: its wait holds, and its next failure
    // doubles it.
    EXPECT_EQ(t.Admit("target", V4(++address)), 2u);
    m_now += 2s;
    ASSERT_EQ(Fail(&t, "target", V4(++address)), 0u);
    EXPECT_EQ(t.Admit("target", V4(++address)), 4u);
    // Forgotten records make room again.
    m_now += SCA_LOGIN_FORGET;
    EXPECT_EQ(Fail(&t, "never-failed", V4(++address)), 0u);
    EXPECT_EQ(t.Admit("other49", V4(++address)), 0u);
}

TEST_F(LoginThrottleTest, KnownAddressesAreBoundedPerAccountAndInAll)
{
    SCA_LoginThrottle::Sizes sizes;
    sizes.knownAccounts = 2;
    SCA_LoginThrottle t(TestClock(), sizes);
    // The account's first way in goes when more than its bound log in later.
    for (std::size_t i = 0; i <= SCA_LOGIN_KNOWN_PER_ACCOUNT; ++i, m_now += 1s)
        ASSERT_TRUE(LogIn(&t, "admin", V4(static_cast<int>(i))));
    ASSERT_TRUE(LogIn(&t, "other", "198.51.100.1"));
    ASSERT_TRUE(LogIn(&t, "other", "198.51.100.2"));
    m_now += 1s;
    for (int i = 0; i < 20; ++i) {
        Fail(&t, "admin", V4(500 + i));
        Fail(&t, "other", V4(600 + i));
    }
    EXPECT_GT(t.Admit("admin", V4(0)), 0u);
    EXPECT_EQ(t.Admit("admin", V4(8)), 0u);
    EXPECT_EQ(t.Admit("other", "198.51.100.1"), 0u);
    // A third account in the full table replaces the one whose last
    // success is oldest.
    ASSERT_TRUE(LogIn(&t, "third", "198.51.100.9"));
    EXPECT_GT(t.Admit("admin", V4(7)), 0u);
    EXPECT_EQ(t.Admit("other", "198.51.100.2"), 0u);
}

} // namespace
} // namespace pelmr_test
