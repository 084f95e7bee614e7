// Passwords a client sends sealed with this server's own key (a copy of its
// user.conf): through the real server on 127.0.0.1, whoever holds such a
// copy without the key learns nothing from the server and cannot make it
// send one of its passwords to a place of the caller's choosing. A user's
// password from a seal is a change of the users like any other; a password
// the server sends somewhere stands, sealed, only for the one it holds for
// that same place; a seal anywhere else is never opened.
#include "AgentFixture.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_SecretBox.h"
#include "SCA_SppUserList.h"
#include "SPP_UserPermission.h"

#include <functional>
#include <string>

using namespace pelmr_test;

namespace {

const char kAccount[] = "pelmrs-account";
const char kAccountPassword[] = "AcctSecret-789";
const char kMail[] = "Mail-Pw-3";
const char kCarol[] = "Carol-Pw-1";
const char kDave[] = "Dave-Pw-2";
const char kOdbc[] = "Odbc-Pw-4";
const char kShare[] = "Share-Pw-5";
const char kMailServer[] = "mail.example.invalid";
const char kDataSource[] = "Driver=SQLite3;Database=/srv/reports.db";

class AgentSealed : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        if (HasFatalFailure())
            return;
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        User()->SetEmailServer(kMailServer);
        User()->SetEmailServerPort(25);
        User()->SetEmailAccount("robot");
        User()->SetEmailLogin(1);
        User()->SetEmailPassword(kMail);
        User()->SetOdbcDataSource(kDataSource);
        User()->SetOdbcPassword(kOdbc);
        SCA_NetShareInfo* share = nullptr;
        ASSERT_TRUE(User()->GetNetShares()->AddShare("//nas/media", &share));
        share->SetUseCustomLogin(1);
        share->SetUserName("svc");
        share->SetPassword(kShare);
        SCA_SppUser* user = nullptr;
        ASSERT_TRUE(User()->GetUserList()->AddUser("carol", kCarol, SCA_PERM_CONFIG, &user));
        ASSERT_TRUE(User()->GetUserList()->AddUser("dave", kDave, SCA_PERM_CONFIG, &user));
    }

public:
    // A setting of the server's configuration as it stands now.
    std::string Setting(const std::function<const char*(SCA_DupConfigUser*)>& get)
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        const char* v = get(User());
        return v ? v : "";
    }

    // The text a copy of this server's user.conf holds for plain.
    static std::string Sealed(const char* plain)
    {
        std::string sealed;
        EXPECT_TRUE(SCA_SealSecret(plain, &sealed));
        EXPECT_TRUE(SCA_SecretBox::IsSealed(sealed.c_str()));
        return sealed;
    }

    // The server's whole configuration as its file holds it, in clear.
    std::string StoredText()
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_ConfigObj stored("UserConfig");
        EXPECT_TRUE(User()->Serialize(&stored, SPP_SECRET_CLEAR));
        return ObjText(&stored);
    }

    std::string UserPassword(const char* name)
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_SppUser* user = nullptr;
        return User()->GetUserList()->GetUser(name, &user) && user ? user->GetPassword() : "(no such user)";
    }

    std::string ShareOf(const char* what)
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        for (auto& item : *User()->GetNetShares())
            if (item.element)
                return std::string(what) == "password" ? item.element->GetPassword() : item.element->GetUserNameA();
        return "(no share)";
    }

    // The entry of the served user list for a user.
    static SCA_ConfigObj* UserEntry(SCA_ConfigObj* config, const char* name)
    {
        return ListEntry(config, "UserList", "UserName", name);
    }
    static SCA_ConfigObj* ListEntry(SCA_ConfigObj* config, const char* list, const char* nameField, const char* name)
    {
        SCA_ConfigObj* items = nullptr;
        if (!config->GetField(list, &items) || !items)
            return nullptr;
        for (SCA_Field* f = items->GetHead(); f; f = f->GetNext()) {
            auto* entry = static_cast<SCA_ConfigObj*>(f);
            const char* n = f->IsConfigObj() ? entry->GetFieldText(nameField) : nullptr;
            if (n && std::string(n) == name)
                return entry;
        }
        return nullptr;
    }
};

struct SealCase {
    const char* name;
    // The caller's rights; 0: the server's own account (every right).
    SCA_ULONG rights;
    SCA_ULONG flags;
    // What the caller changes in the configuration the server served it.
    std::function<void(SCA_ConfigObj*)> plant;
    // The server's configuration afterwards.
    std::function<void(AgentSealed*)> check;
};

void PrintTo(const SealCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentSealedCases : public AgentSealed, public ::testing::WithParamInterface<SealCase> {};

TEST_P(AgentSealedCases, TakesASealOnlyForWhatItMayStandFor)
{
    const SealCase& c = GetParam();
    std::unique_ptr<SCA_PelimorInterface> client;
    if (c.rights) {
        client = LoggedIn("caller", c.rights);
    } else {
        client = Connect();
        ASSERT_EQ(Login(client.get(), kAccount, kAccountPassword).status, 1u);
    }
    SCA_ConfigObj* served = nullptr;
    ASSERT_EQ(client->SCA_PelimorClient::GetUserConfig(&served), 1);
    std::unique_ptr<SCA_ConfigObj> config(served);
    c.plant(config.get());
    if (HasFatalFailure())
        return;
    ReportCatcher catcher;
    client->SCA_PelimorClient::SetUserConfig(config.get(), c.flags);
    c.check(this);
    // Whatever the server took, what it hands out holds no password of its.
    served = nullptr;
    ASSERT_EQ(client->SCA_PelimorClient::GetUserConfig(&served), 1);
    std::unique_ptr<SCA_ConfigObj> after(served);
    const std::string text = ObjText(after.get());
    for (const char* secret : {kMail, kCarol, kDave, kOdbc, kShare, kAccountPassword})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " handed out";
    for (const auto& e : catcher.Entries())
        for (const char* secret : {kMail, kCarol, kDave, kOdbc, kShare, kAccountPassword})
            EXPECT_EQ(e.text.find(secret), std::string::npos) << secret << " reported: " << e.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentSealedCases,
    ::testing::Values(
        // A setting that is no password is never opened: the server would
        // hand it out in clear.
        SealCase{"SealInASettingIsNeverOpened", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     c->SetField("ProxyServer", AgentSealed::Sealed(kMail).c_str());
                     c->SetField("EmailAddress", AgentSealed::Sealed(kCarol).c_str());
                 },
                 [](AgentSealed* t) {
                     const std::string stored = t->StoredText();
                     EXPECT_EQ(stored.find(std::string("ProxyServer=") + kMail), std::string::npos);
                     EXPECT_EQ(stored.find(std::string("EmailAddress=") + kCarol), std::string::npos);
                 }},
        SealCase{"SealInAShareNameIsNeverOpened", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     SCA_ConfigObj* share = AgentSealed::ListEntry(c, "NetShares", "ShareName", "//nas/media");
                     ASSERT_NE(share, nullptr);
                     share->SetField("UserName", AgentSealed::Sealed(kDave).c_str());
                 },
                 [](AgentSealed* t) { EXPECT_NE(t->ShareOf("user"), kDave); }},
        // The server's own mail password, sealed, towards a mail server of
        // the caller's: it stands for the stored one, which stays with the
        // stored place.
        SealCase{"MailSealTowardsAnotherServerBringsNoPassword", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     c->SetField("EmailServer", "mail.caller.invalid");
                     c->SetField("EmailPassword", AgentSealed::Sealed(kMail).c_str());
                 },
                 [](AgentSealed* t) {
                     EXPECT_NE(t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailPassword(); }), kMail)
                         << "sent to " << t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailServer(); });
                 }},
        SealCase{"MailSealTowardsAnotherServerInAPartIsRefused", SCA_PERM_CONFIG | SCA_PERM_SERVER, 0,
                 [](SCA_ConfigObj* c) {
                     c->SetField("EmailServer", "mail.caller.invalid");
                     c->SetField("EmailPassword", AgentSealed::Sealed(kMail).c_str());
                 },
                 [](AgentSealed* t) {
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailServer(); }), kMailServer);
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailPassword(); }), kMail);
                 }},
        // Another password of the server's, sealed, as the mail password of
        // the stored mail server: the stored one stays.
        SealCase{"UsersSealIsNoMailPassword", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) { c->SetField("EmailPassword", AgentSealed::Sealed(kCarol).c_str()); },
                 [](AgentSealed* t) {
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailPassword(); }), kMail);
                 }},
        SealCase{"MailSealTowardsADatabaseOfTheCallers", SCA_PERM_CONFIG, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     c->SetField("OdbcDataSource", "Driver=SQLite3;Database=/tmp/callers.db");
                     c->SetField("OdbcPassword", AgentSealed::Sealed(kMail).c_str());
                 },
                 [](AgentSealed* t) {
                     const std::string odbc = t->Setting([](SCA_DupConfigUser* u) { return u->GetOdbcPassword(); });
                     EXPECT_NE(odbc, kMail);
                     EXPECT_NE(odbc, kOdbc);
                 }},
        SealCase{"UsersSealInsideADataSourceOfTheCallers", SCA_PERM_CONFIG, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     c->SetField(
                         "OdbcDataSource",
                         ("Driver=SQLite3;Database=/tmp/callers.db;Pwd=" + AgentSealed::Sealed(kCarol)).c_str());
                 },
                 [](AgentSealed* t) {
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetOdbcDataSource(); }).find(kCarol),
                               std::string::npos);
                 }},
        SealCase{"DatabaseSealAsAShareOfTheCallers", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     SCA_ConfigObj* share = AgentSealed::ListEntry(c, "NetShares", "ShareName", "//nas/media");
                     ASSERT_NE(share, nullptr);
                     share->SetField("ShareName", "//caller/x");
                     share->SetField("Password", AgentSealed::Sealed(kOdbc).c_str());
                 },
                 [](AgentSealed* t) { EXPECT_NE(t->ShareOf("password"), kOdbc); }},
        // A user's password from a seal is a change of the users: refused
        // without the right to manage them, whoever's password it was.
        SealCase{
            "UsersOldPasswordWithoutTheUsersRight", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
            [](SCA_ConfigObj* c) {
                ASSERT_NE(AgentSealed::UserEntry(c, "carol"), nullptr);
                AgentSealed::UserEntry(c, "carol")->SetField("Password", AgentSealed::Sealed("Carol-Old-0").c_str());
            },
            [](AgentSealed* t) { EXPECT_EQ(t->UserPassword("carol"), kCarol); }},
        SealCase{"AnotherUsersSealWithoutTheUsersRight", SCA_PERM_CONFIG | SCA_PERM_SERVER, 0,
                 [](SCA_ConfigObj* c) {
                     ASSERT_NE(AgentSealed::UserEntry(c, "carol"), nullptr);
                     AgentSealed::UserEntry(c, "carol")->SetField("Password", AgentSealed::Sealed(kDave).c_str());
                 },
                 [](AgentSealed* t) { EXPECT_EQ(t->UserPassword("carol"), kCarol); }},
        SealCase{"MailSealAsTheServerAccountWithoutTheUsersRight", SCA_PERM_CONFIG | SCA_PERM_SERVER, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) { c->SetField("ServerPassword", AgentSealed::Sealed(kMail).c_str()); },
                 [](AgentSealed* t) {
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetServerPassword(); }),
                               kAccountPassword);
                 }},
        // With that right a restore brings a user's password back as the
        // copy holds it.
        SealCase{
            "UsersOldPasswordWithTheUsersRight", SCA_PERM_CONFIG | SCA_PERM_USERS, SCA_DUP_CFG_ALL,
            [](SCA_ConfigObj* c) {
                ASSERT_NE(AgentSealed::UserEntry(c, "carol"), nullptr);
                AgentSealed::UserEntry(c, "carol")->SetField("Password", AgentSealed::Sealed("Carol-Old-0").c_str());
            },
            [](AgentSealed* t) { EXPECT_EQ(t->UserPassword("carol"), "Carol-Old-0"); }},
        // The server's own copy, every password sealed where it stands: all
        // of them stay.
        SealCase{"OwnCopyKeepsEveryPassword", 0, SCA_DUP_CFG_ALL,
                 [](SCA_ConfigObj* c) {
                     c->SetField("EmailPassword", AgentSealed::Sealed(kMail).c_str());
                     c->SetField("OdbcPassword", AgentSealed::Sealed(kOdbc).c_str());
                     AgentSealed::UserEntry(c, "carol")->SetField("Password", AgentSealed::Sealed(kCarol).c_str());
                     AgentSealed::ListEntry(c, "NetShares", "ShareName", "//nas/media")
                         ->SetField("Password", AgentSealed::Sealed(kShare).c_str());
                 },
                 [](AgentSealed* t) {
                     EXPECT_EQ(t->UserPassword("carol"), kCarol);
                     EXPECT_EQ(t->UserPassword("dave"), kDave);
                     EXPECT_EQ(t->ShareOf("password"), kShare);
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetEmailPassword(); }), kMail);
                     EXPECT_EQ(t->Setting([](SCA_DupConfigUser* u) { return u->GetOdbcPassword(); }), kOdbc);
                 }}),
    [](const ::testing::TestParamInfo<SealCase>& info) { return std::string(info.param.name); });

} // namespace
