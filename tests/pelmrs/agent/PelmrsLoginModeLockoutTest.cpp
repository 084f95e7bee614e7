// Turning the system logon on through a real pelmrs's control port counts as
// the way back only a listed account (with the users and the configuration
// rights) that a password may log on: one whose password is locked, unset,
// to be changed first or whose account expired never logs in through the
// system logon, and listing it alone leaves the change refused and nothing
// changed. The accounts are the test's own: ctest runs this under
// nss_wrapper with a passwd and shadow file that hold them (see
// tests/CMakeLists.txt).
#include "SCA_LogonUser.h"
#include "SCA_PelimorOperation.h"
#include "SCA_SppUserList.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmr_test {
namespace {

struct LockoutAccountCase {
    const char* name;
    const char* account; // listed with both rights
    bool taken;
    friend void PrintTo(const LockoutAccountCase& c, std::ostream* os) { *os << c.name; }
};

class LoginModeLockoutTest : public WebServerTest, public testing::WithParamInterface<LockoutAccountCase> {};

TEST_P(LoginModeLockoutTest, CountsOnlyAnAccountAPasswordMayLogOn)
{
    const LockoutAccountCase& c = GetParam();
    // The accounts must be what the test says they are, never what this
    // machine happens to hold.
    if (!std::getenv("NSS_WRAPPER_SHADOW") || !SCA_CanLogOnByPassword("way-in") || SCA_CanLogOnByPassword("nobody"))
        GTEST_SKIP() << "runs under nss_wrapper only, with the test's own accounts";
    EditUser([&](SCA_DupConfigUser& u) {
        SCA_SppUser* admin = nullptr;
        ASSERT_TRUE(u.GetUserList()->AddUser(c.account, "pw-of-admin", SCA_PERM_CONFIG | SCA_PERM_USERS, &admin));
    });
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    SCA_ConfigObj* got = nullptr;
    ASSERT_EQ(Client()->SCA_PelimorClient::GetUserConfig(&got), 1);
    std::unique_ptr<SCA_ConfigObj> config(got);
    config->SetField("EnableOsLogon", SCA_ULONG(1));
    config->SetField("ServerLogonMode", SCA_ULONG(1));
    config->SetField("MaxLogMessage", SCA_ULONG(4321));
    EXPECT_EQ(Client()->SCA_PelimorClient::SetUserConfig(config.get(), 0x8421), c.taken ? 1 : 0) << m_server->Output();
    EXPECT_EQ(m_server->Output().find("with the system logon on, no login could change it back") == std::string::npos,
              c.taken)
        << m_server->Output();
    SPP_Config product;
    ASSERT_TRUE(product.Init("pelmr", nullptr));
    ASSERT_TRUE(product.LoadConfig(nullptr));
    SCA_DupConfigUser saved(&product, nullptr);
    ASSERT_TRUE(saved.Init(&product, nullptr));
    ASSERT_TRUE(saved.LoadConfig(&product));
    EXPECT_EQ(saved.GetEnableOsLogon() != 0, c.taken);
    EXPECT_EQ(saved.GetMaxLogMessage() == 4321, c.taken) << "the whole change goes or stays";
}

INSTANTIATE_TEST_SUITE_P(Accounts, LoginModeLockoutTest,
                         testing::Values(LockoutAccountCase{"PasswordLocked", "locked-admin", false},
                                         LockoutAccountCase{"NoPasswordNoShell", "nobody", false},
                                         LockoutAccountCase{"AccountExpired", "expired-admin", false},
                                         LockoutAccountCase{"PasswordToChangeFirst", "change-admin", false},
                                         LockoutAccountCase{"PasswordPastItsLife", "aged-admin", false},
                                         LockoutAccountCase{"NotAnAccount", "no-such-account", false},
                                         LockoutAccountCase{"UsablePassword", "way-in", true}),
                         [](const testing::TestParamInfo<LockoutAccountCase>& info) { return info.param.name; });

} // namespace
} // namespace pelmr_test
