// The web logins' table: random ids, their idle and whole-life limits on a
// clock the test moves, the bound on the table, logout, and the tokens
// bound to a session and a scope.
#include "SCA_WebSessionTable.h"

#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

// Drives SCA_WebSessionTable through login, check, logout and token calls while the test itself
// decides what time it is. The fixture's m_now is the time shared by a test and its tables: moving
// it between calls makes sessions age without sleeping. Login and Token wrap the calls that fill
// character buffers and hand back strings, which the tests then pass to Check, End and CheckToken.
// The forged id tests reuse the same fixture with a parameter that derives a wrong id from a real
// one.
class WebSessionTableTest : public testing::Test {
protected:
    SCA_WebSessionTable::Clock TestClock()
    {
        // Captures the fixture, not the value, so a table built earlier sees every later change of
        // m_now. The fixture must outlive the table, which holds for tables local to a test body.
        return [this] { return m_now; };
    }

    std::string Login(SCA_WebSessionTable& table, const char* user = "admin")
    {
        // Zeroed so that the returned string is terminated even if nothing was written. The check
        // below is an EXPECT because ASSERT cannot be used in a function that returns a value.
        char id[SCA_WEB_SESSION_ID_SIZE] = {};
        EXPECT_EQ(table.Create(user, id, sizeof(id)), 1);
        return id;
    }

    std::string Token(SCA_WebSessionTable& table, const std::string& id, const char* scope)
    {
        // One more than the token length, for the terminating zero.
        char token[SCA_WEB_TOKEN_LENGTH + 1] = {};
        EXPECT_EQ(table.BuildToken(id.c_str(), scope, token, sizeof(token)), 1);
        return token;
    }

    // Starting well past the clock's epoch leaves room for a test to move the time back.
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::time_point{} + 1000h;
};

TEST_F(WebSessionTableTest, EachLoginGetsItsOwnRandomLowerCaseId)
{
    SCA_WebSessionTable table(TestClock());
    ASSERT_EQ(table.IsReady(), 1);
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        std::string id = Login(table);
        ASSERT_EQ(id.size(), SCA_WEB_SESSION_ID_LENGTH);
        // isxdigit accepts both cases, so upper case letters need their own test.
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }))
            << id;
        ids.insert(id);
    }
    // The set merges equal ids, so a size of 20 proves that all 20 logins got different ones.
    EXPECT_EQ(ids.size(), 20u);
    std::string user;
    EXPECT_EQ(table.Check(Login(table, "carol").c_str(), &user), 1);
    EXPECT_EQ(user, "carol");
}

struct ForgedId {
    std::string name;
    // The forged id is made from the real one, which exists only at run time; lambdas without
    // captures convert to this pointer type.
    std::string (*make)(const std::string& real);
    // Lets GoogleTest print the case name instead of the raw bytes of the struct.
    friend void PrintTo(const ForgedId& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base next to the fixture's.
class WebSessionForgedIdTest : public WebSessionTableTest, public testing::WithParamInterface<ForgedId> {};

TEST_P(WebSessionForgedIdTest, IsRefusedAndLeavesTheRealSessionAlive)
{
    SCA_WebSessionTable table(TestClock());
    std::string real = Login(table);
    std::string forged = GetParam().make(real);
    EXPECT_EQ(table.Check(forged.c_str()), 0) << forged;
    EXPECT_EQ(table.End(forged.c_str()), 0);
    // Checked last, so that it also shows the refused Check and End above did not touch the real
    // session.
    EXPECT_EQ(table.Check(real.c_str()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebSessionForgedIdTest,
    testing::Values(ForgedId{"empty", [](const std::string&) { return std::string(); }},
                    ForgedId{"other random id", [](const std::string& r) { return std::string(r.rbegin(), r.rend()); }},
                    ForgedId{"upper case",
                             [](const std::string& r) {
                                 std::string u = r;
                                 for (char& c : u)
                                     c = static_cast<char>(std::toupper(c));
                                 // An id of digits only has no letter to raise and would stay the
                                 // real id, so its first character becomes 'X', which is no hex
                                 // digit: "1234" would give "X234".
                                 return u == r ? std::string("X") + r.substr(1) : u;
                             }},
                    ForgedId{"one digit short", [](const std::string& r) { return r.substr(0, r.size() - 1); }},
                    ForgedId{"one digit more", [](const std::string& r) { return r + "0"; }},
                    ForgedId{"last digit changed",
                             [](const std::string& r) {
                                 // A last '0' becomes '1' and anything else becomes '0', so the
                                 // result differs from the real id whatever it ends in.
                                 return r.substr(0, r.size() - 1) + (r.back() == '0' ? "1" : "0");
                             }}),
    [](const testing::TestParamInfo<ForgedId>& info) { return CaseName(info.param.name); });

TEST_F(WebSessionTableTest, IdleSessionEndsAfterTwoHoursAndUseKeepsItAlive)
{
    SCA_WebSessionTable table(TestClock());
    std::string used = Login(table);
    std::string idle = Login(table);
    m_now += 119min;
    // This check renews the used session at 119 minutes. Two minutes later it has been idle for 2
    // minutes, while the other has been idle for 121 and is over the limit.
    EXPECT_EQ(table.Check(used.c_str()), 1);
    m_now += 2min;
    EXPECT_EQ(table.Check(idle.c_str()), 0);
    EXPECT_EQ(table.Check(used.c_str()), 1);
    // Gone for good: the clock going back does not revive it.
    m_now -= 10min;
    EXPECT_EQ(table.Check(idle.c_str()), 0);
}

TEST_F(WebSessionTableTest, SessionEndsTwelveHoursAfterLoginHoweverBusy)
{
    SCA_WebSessionTable table(TestClock());
    std::string id = Login(table);
    // Hourly use keeps the idle limit of two hours out of play, so only the whole-life limit can
    // end the session.
    for (int i = 0; i < 11; ++i) {
        m_now += 1h;
        ASSERT_EQ(table.Check(id.c_str()), 1) << i;
    }
    m_now += 59min;
    EXPECT_EQ(table.Check(id.c_str()), 1);
    // Now exactly 12 hours after login (11 h + 59 min + 1 min): the limit itself already counts as
    // expired.
    m_now += 1min;
    EXPECT_EQ(table.Check(id.c_str()), 0);
}

TEST_F(WebSessionTableTest, LogoutEndsOnlyThatSession)
{
    SCA_WebSessionTable table(TestClock());
    std::string a = Login(table), b = Login(table);
    EXPECT_EQ(table.End(a.c_str()), 1);
    EXPECT_EQ(table.Check(a.c_str()), 0);
    // Ending a session that is already gone reports 0, not a second success.
    EXPECT_EQ(table.End(a.c_str()), 0);
    EXPECT_EQ(table.Check(b.c_str()), 1);
    table.EndAll();
    EXPECT_EQ(table.Check(b.c_str()), 0);
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST_F(WebSessionTableTest, FullTableDropsTheSessionUsedLongestAgo)
{
    SCA_WebSessionTable table(TestClock(), 3);
    std::string first = Login(table);
    m_now += 1s;
    std::string second = Login(table);
    m_now += 1s;
    std::string third = Login(table);
    m_now += 1s;
    // The last uses are now first at 3 s, second at 1 s and third at 2 s. Dropping by login time
    // instead would remove first, so this check tells the two rules apart.
    ASSERT_EQ(table.Check(first.c_str()), 1); // now second is the stalest
    m_now += 1s;
    std::string fourth = Login(table);
    EXPECT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(table.Check(second.c_str()), 0);
    for (const std::string& id : {first, third, fourth})
        EXPECT_EQ(table.Check(id.c_str()), 1);
}

TEST_F(WebSessionTableTest, TokenIsBoundToItsSessionAndScope)
{
    SCA_WebSessionTable table(TestClock());
    std::string a = Login(table), b = Login(table);
    std::string plain = Token(table, a, nullptr);
    EXPECT_EQ(plain.size(), SCA_WEB_TOKEN_LENGTH);
    // Building again for the same session and scope must give the same token, so a page shown
    // twice carries one that still matches.
    EXPECT_EQ(Token(table, a, nullptr), plain);
    EXPECT_EQ(table.CheckToken(a.c_str(), nullptr, plain.c_str()), 1);

    std::string reports = Token(table, a, "reports");
    EXPECT_NE(reports, plain);
    EXPECT_EQ(table.CheckToken(a.c_str(), "reports", reports.c_str()), 1);
    // A token fails under the other scope in both directions: the scoped one without a scope, and
    // the plain one with it.
    EXPECT_EQ(table.CheckToken(a.c_str(), nullptr, reports.c_str()), 0);
    EXPECT_EQ(table.CheckToken(a.c_str(), "reports", plain.c_str()), 0);

    // Another session's token, and near misses of the right one.
    EXPECT_EQ(table.CheckToken(b.c_str(), nullptr, plain.c_str()), 0);
    std::string upper = plain;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(c));
    // Covers an empty token, one character missing or added, changed letter case, and a wrong
    // token of the right length.
    for (const std::string& wrong :
         {std::string(), plain.substr(1), plain + "0", upper, std::string(SCA_WEB_TOKEN_LENGTH, '0')})
        EXPECT_EQ(table.CheckToken(a.c_str(), nullptr, wrong.c_str()), 0) << wrong;
    EXPECT_EQ(table.CheckToken(a.c_str(), nullptr, nullptr), 0);
}

TEST_F(WebSessionTableTest, TokensOfTwoTablesDiffer)
{
    // The key is random per table: a token cannot be computed from the id.
    SCA_WebSessionTable one(TestClock()), two(TestClock());
    // The id and its token both come from the first table; the second must refuse the pair.
    std::string id = Login(one);
    EXPECT_EQ(two.CheckToken(id.c_str(), nullptr, Token(one, id, nullptr).c_str()), 0);
}

} // namespace
} // namespace pelmr_test
