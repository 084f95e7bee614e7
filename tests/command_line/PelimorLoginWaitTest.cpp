// The wait a server names when it turns a login away unchecked, as pelimor
// tells it: the seconds, up to the longest wait the server's throttle asks;
// beyond that the server is not believed and the user reads "try again
// later". The server is the protocol's real one with the recording agent
// behind it, answering the login as each case says.
#include "../libpelcore/PelimorTestAgent.h"
#include "PelimorFixture.h"
#include "SCA_NetLimits.h"
#include "SCA_PelimorLogin.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pelmr_test {
namespace {

struct LoginWaitCase {
    const char* name;
    SCA_ULONG sent; // "RetryAfter" of the refused login
    const char* told; // what follows "try again "
    friend void PrintTo(const LoginWaitCase& c, std::ostream* os) { *os << c.name; }
};

class PelimorLoginWaitTest : public PelimorFixture, public testing::WithParamInterface<LoginWaitCase> {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        SCA_ULONG error = 0;
        m_server = std::make_unique<SCA_PelimorServer>(&m_factory, 0, &error);
        ASSERT_EQ(m_server->GetStatus(), 1u) << error;
    }
    void TearDown() override
    {
        m_server.reset();
        SCA_ResetNetLimits();
        PelimorFixture::TearDown();
    }

    TestFactory m_factory;
    std::unique_ptr<SCA_PelimorServer> m_server;
};

TEST_P(PelimorLoginWaitTest, IsBelievedUpToTheLongestTheServerAsks)
{
    const LoginWaitCase& c = GetParam();
    m_factory.state.loginStatus = 0;
    m_factory.state.retryAfter = c.sent;
    RunResult r = Pelimor({"-server_status", "-host", "127.0.0.1", "-port", std::to_string(m_server->GetPort()),
                           "-user", "tester", "-password", "secret"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string("Too many failed logins from this address: try again ") + c.told + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "authentication failed")) << r.out;
    EXPECT_TRUE(m_factory.state.Reached("LoginEx2"));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, PelimorLoginWaitTest,
    testing::Values(LoginWaitCase{"AShortOne", 30, "in 30 s"},
                    LoginWaitCase{"TheLongestTheThrottleAsks", SCA_LOGIN_RETRY_AFTER_MAX, "in 64 s"},
                    LoginWaitCase{"OneSecondLonger", SCA_LOGIN_RETRY_AFTER_MAX + 1, "later"},
                    LoginWaitCase{"TheLargestNumber", 0xFFFFFFFF, "later"}),
    [](const testing::TestParamInfo<LoginWaitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelmr_test
