// What a logged-in or not yet logged-in client may not do, through the real
// server on 127.0.0.1: a field sent twice refuses the whole request, a
// command's text past the bytes the server keeps of it is refused, the user
// configuration changes only what the caller's rights cover, a failed login
// makes the next try wait, names from outside are reported escaped, and
// uploads are bounded and free their name when they are no report.
#include "AgentFixture.h"
#include "SCA_Escape.h"
#include "SCA_LogonUser.h"
#include "SCA_NetErrors.h"
#include "SCA_NetMessage.h"
#include "SCA_Owner.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_UserConfigFile.h"
#include "SPP_UserPermission.h"
#include "TestCaseName.h"

#include <chrono>
#include <fstream>
#include <functional>

#include <unistd.h>

using namespace pelmr_test;

namespace {

const char kAccount[] = "pelmrs-account";
const char kAccountPassword[] = "AcctSecret-789";

class AgentGuards : public AgentFixture {
public:
    // The server's user configuration, for the cases of the tables.
    SCA_DupConfigUser* Stored() { return User(); }

    // A new directory of the sandbox.
    std::string Dir(const char* name)
    {
        fs::create_directories(Path(name));
        return Path(name).string();
    }

    std::unique_ptr<SCA_PelimorInterface> Account()
    {
        auto client = Connect();
        EXPECT_EQ(Login(client.get(), kAccount, kAccountPassword).status, 1u);
        return client;
    }

    // The user configuration as the server hands it out.
    static std::unique_ptr<SCA_ConfigObj> UserConfigOf(SCA_PelimorInterface* client)
    {
        SCA_ConfigObj* config = nullptr;
        EXPECT_EQ(client->SCA_PelimorClient::GetUserConfig(&config), 1);
        return std::unique_ptr<SCA_ConfigObj>(config);
    }

    // A user list holding one user with every right, as a child of config.
    static void AddUserListWithIntruder(SCA_ConfigObj* config)
    {
        SCA_SppUserList users;
        SCA_SppUser* user = nullptr;
        ASSERT_TRUE(users.AddUser("mallory", "Mallory-Pw-1", 0xFFFFFFFF, &user));
        SCA_ConfigObj* list = config->AddConfigObj("UserList");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(users.Serialize(list, SPP_SECRET_CLEAR));
    }

    // A listed user named after this process's own account, with the rights
    // to change the login mode back: the system logon leaves a way in.
    // The account this process runs as, listed with both rights: the way in
    // the lockout rule counts while a password may log it on. The test is
    // skipped where none may (ctest runs it again under nss_wrapper, with
    // accounts of its own); the caller returns when IsSkipped().
    void AddSystemAdmin()
    {
        if (!SystemAdminCanLogOn())
            GTEST_SKIP() << kNeedsAccountWithPassword;
        AddUser(SCA_GetUserName(geteuid()).c_str(), "pw-of-admin", SCA_PERM_CONFIG | SCA_PERM_USERS);
    }
    static bool SystemAdminCanLogOn() { return SCA_CanLogOnByPassword(SCA_GetUserName(geteuid()).c_str()) != 0; }
    static constexpr const char kNeedsAccountWithPassword[] =
        "the account this test runs as has no password that may log it on: runs under nss_wrapper only";

    bool UserExists(const char* name)
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        return User()->GetUserList()->IsUserExists(name) != 0;
    }
};

// Every report caught, one per line, for a failure's message.
std::string Caught(const ReportCatcher& catcher)
{
    std::string text;
    for (const auto& e : catcher.Entries())
        text += e.text + "\n";
    return text;
}

// --- A field sent twice.

struct RepeatCase {
    const char* name;
    std::function<void(SCA_ConfigObj*)> repeat;
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentRepeatedField : public AgentGuards, public ::testing::WithParamInterface<RepeatCase> {};

// Sent once, each of these is refused to a user with only the configuration
// right; sent twice, the second copy must not slip past that check.
TEST_P(AgentRepeatedField, RefusesTheWholeRequestAndChangesNothing)
{
    auto client = LoggedIn("config-only", SCA_PERM_CONFIG);
    auto config = UserConfigOf(client.get());
    ASSERT_TRUE(config);
    GetParam().repeat(config.get());
    if (HasFatalFailure())
        return;

    ReportCatcher catcher;
    EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), SCA_DUP_CFG_ALL), 0);
    EXPECT_TRUE(catcher.HasText("SCA_PelimorServer::SetUserConfig: the request is refused: ")) << GetParam().name;
    EXPECT_FALSE(UserExists("mallory"));
    EXPECT_STREQ(User()->GetServerUserName(), kAccount);
    EXPECT_STREQ(User()->GetServerPassword(), kAccountPassword);
    EXPECT_EQ(User()->GetServerLogonMode(), 0u);
    auto mallory = Connect();
    EXPECT_NE(Login(mallory.get(), "mallory", "Mallory-Pw-1").status, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentRepeatedField,
    ::testing::Values(RepeatCase{"UserListTwice", [](SCA_ConfigObj* c) { AgentGuards::AddUserListWithIntruder(c); }},
                      RepeatCase{"ServerPasswordTwice",
                                 [](SCA_ConfigObj* c) {
                                     c->SetField("ServerPassword", SPP_SECRET_PLACEHOLDER_TEXT);
                                     c->AddField("ServerPassword", "Taken-Over-1", 0);
                                 }},
                      RepeatCase{"ServerUserNameTwice",
                                 [](SCA_ConfigObj* c) { c->AddField("ServerUserName", "mallory", 0); }},
                      RepeatCase{"LoginModeTwice",
                                 [](SCA_ConfigObj* c) {
                                     c->AddField("EnableOsLogon", SCA_ULONG(1), 0);
                                     c->AddField("ServerLogonMode", SCA_ULONG(0), 0);
                                     c->AddField("ServerLogonMode", SCA_ULONG(0), 0);
                                 }},
                      RepeatCase{"CommandListTwice",
                                 [](SCA_ConfigObj* c) {
                                     SCA_ConfigObj* list = c->AddConfigObj("CommandList");
                                     ASSERT_NE(list, nullptr);
                                     ASSERT_NE(list->AddConfigObj("Sneaky"), nullptr);
                                 }},
                      RepeatCase{"FieldTwiceDeepInAChild",
                                 [](SCA_ConfigObj* c) {
                                     SCA_ConfigObj* users = nullptr;
                                     ASSERT_TRUE(c->GetField("UserList", &users));
                                     users->AddField("ReportId", SCA_ULONG(1), 0);
                                     users->AddField("ReportId", SCA_ULONG(2), 0);
                                 }}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// A signed login of carol, with a second "UserName" when one is given and a
// field of `filler` bytes no reader asks for: the deciphered "LoginStatus",
// or -1 for "ERR".
long SignedLogin(SCA_PelimorInterface* client, const char* secondName, std::size_t filler = 0)
{
    SCA_NetTransport* t = client->GetNetTransport();
    char sig[SCA_NAME_SIZE] = {};
    if (!SCA_PelimorLogin::BuildSignature("carol", "Carol-Pw-1", t->GetServerStartTime(), t->GetServerConnectTime(),
                                          sig, sizeof(sig)))
        return -2;
    SCA_ConfigObj data("LoginData");
    data.AddField("HostName", "testhost", 0);
    data.AddField("UserName", "carol", 0);
    if (secondName)
        data.AddField("UserName", secondName, 0);
    data.AddField("AuthSig", sig, 0);
    if (filler)
        data.AddField("Filler", std::string(filler, 'f').c_str(), 0);
    char key[96];
    if (!SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_DATA, key, sizeof(key)) || !data.Encrypt(key, 0, 0))
        return -2;
    SCA_ConfigObj* results = nullptr;
    if (!client->LoginEx2(&data, &results))
        return -1;
    std::unique_ptr<SCA_ConfigObj> owned(results);
    SCA_ULONG status = 0;
    if (!SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_RESULTS, key, sizeof(key)) || !results->Decrypt(key, 0, 0) ||
        !results->GetField("LoginStatus", &status))
        return -3;
    return static_cast<long>(status);
}

TEST_F(AgentGuards, RepeatedLoginFieldIsRefused)
{
    AddUser("carol", "Carol-Pw-1", SCA_PERM_VIEW_REPORTS);
    auto client = Connect();
    EXPECT_EQ(SignedLogin(client.get(), nullptr), 1);
    ReportCatcher catcher;
    // The login data is sealed: its repeats are found once it is opened.
    EXPECT_EQ(SignedLogin(client.get(), kAccount), -1);
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::LoginEx2: the login data is invalid (incorrect format)"));
}

// Login data is opened only at the size a client sends: a field no reader
// asks for is ignored, but sealed login data past 4 KiB is refused unopened,
// so that whatever it holds costs nothing before login.
TEST_F(AgentGuards, LoginDataLargerThanAClientSendsIsRefusedUnopened)
{
    AddUser("carol", "Carol-Pw-1", SCA_PERM_VIEW_REPORTS);
    auto client = Connect();
    EXPECT_EQ(SignedLogin(client.get(), nullptr, 1000), 1);
    ReportCatcher catcher;
    EXPECT_EQ(SignedLogin(client.get(), nullptr, SCA_LOGIN_SEALED_MAX), -1);
    EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::LoginEx2: the login data is invalid (incorrect format)"));
}

// --- Each right through the user configuration.

struct RightCase {
    const char* name;
    SCA_ULONG right;
    // Runs as the server's own account before the change.
    std::function<void(AgentGuards*, SCA_PelimorInterface*)> prepare;
    std::function<void(SCA_ConfigObj*)> change;
    // True once the change is in the server's configuration.
    std::function<bool(AgentGuards*, SCA_PelimorInterface*)> changed;
};

void PrintTo(const RightCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentRightThroughConfig : public AgentGuards, public ::testing::WithParamInterface<RightCase> {
protected:
    SCA_DupConfigUser* Config() { return User(); }
};

TEST_P(AgentRightThroughConfig, IsNeededAsTheSingleOperationNeedsIt)
{
    const RightCase& c = GetParam();
    auto account = Account();
    if (c.prepare)
        c.prepare(this, account.get());
    if (HasFatalFailure() || IsSkipped())
        return;

    // Without the right: the call answers, the part stays, the refusal is said.
    {
        auto client = LoggedIn("without", SCA_PERM_CONFIG | (~c.right & 0x3FFF));
        auto config = UserConfigOf(client.get());
        ASSERT_TRUE(config);
        c.change(config.get());
        if (HasFatalFailure())
            return;
        ReportCatcher catcher;
        EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), SCA_DUP_CFG_ALL), 1) << Caught(catcher);
        EXPECT_FALSE(c.changed(this, account.get()));
        EXPECT_TRUE(catcher.HasText(std::string("Permission to '") + SPP_GetUserPermissionName(c.right) +
                                    "' has been denied."));
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetUserConfig: ")) << "the part left unchanged is named";
    }
    // With it: taken.
    {
        auto client = LoggedIn("with", SCA_PERM_CONFIG | c.right);
        auto config = UserConfigOf(client.get());
        ASSERT_TRUE(config);
        c.change(config.get());
        ReportCatcher catcher;
        EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), SCA_DUP_CFG_ALL), 1) << Caught(catcher);
        EXPECT_TRUE(c.changed(this, account.get()));
        EXPECT_FALSE(catcher.HasText("has been denied"));
    }
}

bool HasCommand(SCA_PelimorInterface* client, const char* name)
{
    SCA_ULONG status = 0, id = 0;
    return client->IsCommandExists(name, &status, &id) && status == 1;
}

bool HasJob(SCA_PelimorInterface* client, const char* name)
{
    SCA_ULONG status = 0;
    return client->IsPeriodicJobExists(name, &status) && status == 1;
}

void AddJob(SCA_PelimorInterface* client, const char* name)
{
    SCA_PeriodicJob job;
    job.SetEnabled(1);
    job.SetTimeValue(3);
    ASSERT_TRUE(client->AddPeriodicJob(name, &job));
}

// Takes every item (child object) out of the list child of config.
void EmptyList(SCA_ConfigObj* config, const char* list)
{
    SCA_ConfigObj* items = nullptr;
    ASSERT_TRUE(config->GetField(list, &items));
    for (SCA_ULONG i = items->GetFieldCount(); i-- > 0;) {
        SCA_Field* f = nullptr;
        if (items->GetFieldByIndex(i, &f) && f->IsConfigObj())
            items->DeleteFieldByIndex(i);
    }
}

// The child of the command list named after the command, copied under a new name.
void CopyCommandChild(SCA_ConfigObj* config, const char* from, const char* to)
{
    SCA_ConfigObj* list = nullptr;
    ASSERT_TRUE(config->GetField("CommandList", &list));
    SCA_ConfigObj* command = nullptr;
    ASSERT_TRUE(list->GetField(from, &command));
    SCA_ConfigObj* copy = command->CloneObj();
    ASSERT_NE(copy, nullptr);
    copy->SetField("Name", to);
    ASSERT_TRUE(list->AddField(to, copy, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentRightThroughConfig,
    ::testing::Values(
        RightCase{"AddCommand", SCA_PERM_ADD_COMMAND,
                  [](AgentGuards*, SCA_PelimorInterface* a) {
                      SCA_ULONG id = 0;
                      ASSERT_TRUE(a->AddCommand("Base", &id));
                  },
                  [](SCA_ConfigObj* c) { CopyCommandChild(c, "Base", "Sneaky"); },
                  [](AgentGuards*, SCA_PelimorInterface* a) { return HasCommand(a, "Sneaky"); }},
        RightCase{"DeleteCommand", SCA_PERM_DELETE_COMMAND,
                  [](AgentGuards*, SCA_PelimorInterface* a) {
                      SCA_ULONG id = 0;
                      ASSERT_TRUE(a->AddCommand("Base", &id));
                  },
                  [](SCA_ConfigObj* c) {
                      SCA_ConfigObj* list = nullptr;
                      ASSERT_TRUE(c->GetField("CommandList", &list));
                      ASSERT_TRUE(list->DeleteField("Base"));
                  },
                  [](AgentGuards*, SCA_PelimorInterface* a) { return !HasCommand(a, "Base"); }},
        RightCase{"DeletePeriodicJobs", SCA_PERM_DELETE_JOBS,
                  [](AgentGuards*, SCA_PelimorInterface* a) { AddJob(a, "nightly"); },
                  [](SCA_ConfigObj* c) { EmptyList(c, "PeriodicJobs"); },
                  [](AgentGuards*, SCA_PelimorInterface* a) { return !HasJob(a, "nightly"); }},
        RightCase{"DeleteSpaceMonitors", SCA_PERM_SERVER,
                  [](AgentGuards* t, SCA_PelimorInterface* a) {
                      SCA_SpaceMon mon;
                      mon.SetPath(t->Dir("watched").c_str());
                      ASSERT_TRUE(a->AddSpaceMonitor(&mon));
                  },
                  [](SCA_ConfigObj* c) { EmptyList(c, "SpaceMonitors"); },
                  [](AgentGuards* t, SCA_PelimorInterface*) { return t->Stored()->GetSpaceMonitors()->Count() == 0; }},
        RightCase{"ServerAccount", SCA_PERM_USERS, nullptr,
                  [](SCA_ConfigObj* c) { c->SetField("ServerUserName", "taken-over"); },
                  [](AgentGuards* t, SCA_PelimorInterface*) {
                      return std::string(t->Stored()->GetServerUserName()) == "taken-over";
                  }},
        RightCase{"LoginMode", SCA_PERM_USERS, [](AgentGuards* t, SCA_PelimorInterface*) { t->AddSystemAdmin(); },
                  [](SCA_ConfigObj* c) {
                      c->SetField("EnableOsLogon", SCA_ULONG(1));
                      c->SetField("ServerLogonMode", SCA_ULONG(0));
                  },
                  [](AgentGuards* t, SCA_PelimorInterface*) { return t->Stored()->GetEnableOsLogon() != 0; }},
        RightCase{"EmailServer", SCA_PERM_SERVER, nullptr,
                  [](SCA_ConfigObj* c) { c->SetField("EmailServer", "relay.invalid"); },
                  [](AgentGuards* t, SCA_PelimorInterface*) {
                      return std::string(t->Stored()->GetEmailServer()) == "relay.invalid";
                  }}),
    [](const ::testing::TestParamInfo<RightCase>& info) { return std::string(info.param.name); });

// Turning the system logon on through the user configuration, sent as the
// options dialog sends its parts and as a restore or import sends the whole:
// a change that leaves no login able to change it back is refused, whoever
// sends it (the server's own account here), and nothing changes.
struct LockoutCase {
    const char* name;
    SCA_ULONG flags;
    SCA_ULONG mode;
    // The listed user named after this process's account, and its rights
    // (none listed when 0).
    SCA_ULONG adminRights;
    bool taken;
};

void PrintTo(const LockoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentLoginLockout : public AgentGuards, public ::testing::WithParamInterface<LockoutCase> {};

TEST_P(AgentLoginLockout, IsRefusedUnlessALoginCanChangeItBack)
{
    const LockoutCase& c = GetParam();
    if (c.taken && c.adminRights && !SystemAdminCanLogOn())
        GTEST_SKIP() << kNeedsAccountWithPassword;
    // A user who may do it all but is no account of this system.
    AddUser("not-a-system-account", "pw-of-user", 0xFFFFFFFF);
    if (c.adminRights)
        AddUser(SCA_GetUserName(geteuid()).c_str(), "pw-of-admin", c.adminRights);
    auto client = Account();
    auto config = UserConfigOf(client.get());
    ASSERT_TRUE(config);
    config->SetField("EnableOsLogon", SCA_ULONG(1));
    config->SetField("ServerLogonMode", c.mode);
    config->SetField("MaxLogMessage", SCA_ULONG(4321));
    // On disk as it is now: a refusal must leave the file so.
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_ULONG error = 0;
        ASSERT_TRUE(Stored()->SaveConfig(&error)) << error;
    }
    ReportCatcher catcher;
    EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), c.flags), c.taken ? 1 : 0) << Caught(catcher);
    EXPECT_EQ(Stored()->GetEnableOsLogon() != 0, c.taken);
    EXPECT_EQ(Stored()->GetMaxLogMessage() == 4321, c.taken) << "the whole change goes or stays";
    EXPECT_EQ(catcher.HasText("with the system logon on, no login could change it back"), !c.taken) << Caught(catcher);
    // What is refused is not on disk either.
    SCA_ConfigObj saved("UserConfig");
    SCA_ULONG fileType = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(Stored()->GetConfigFileName(), &saved, &fileType));
    SCA_ULONG on = 0;
    saved.GetField("EnableOsLogon", &on);
    EXPECT_EQ(on != 0, c.taken);
}

constexpr SCA_ULONG kOptionsParts = 0x8421;
constexpr SCA_ULONG kBothRights = SCA_PERM_CONFIG | SCA_PERM_USERS;

INSTANTIATE_TEST_SUITE_P(
    Doors, AgentLoginLockout,
    ::testing::Values(LockoutCase{"OptionsWithNoListedSystemAccount", kOptionsParts, 1, 0, false},
                      LockoutCase{"WholeWithNoListedSystemAccount", SCA_DUP_CFG_ALL, 1, 0, false},
                      LockoutCase{"OptionsPeerModeWithNoListedSystemAccount", kOptionsParts, 0, 0, false},
                      LockoutCase{"OptionsSystemAccountWithoutTheUsersRight", kOptionsParts, 1, SCA_PERM_CONFIG, false},
                      LockoutCase{"WholeSystemAccountWithoutTheConfigurationRight", SCA_DUP_CFG_ALL, 1, SCA_PERM_USERS,
                                  false},
                      LockoutCase{"OptionsWithASystemAccountAdministrator", kOptionsParts, 1, kBothRights, true},
                      LockoutCase{"WholeWithASystemAccountAdministrator", SCA_DUP_CFG_ALL, 1, kBothRights, true},
                      LockoutCase{"OptionsModeTwoKeepsTheServersAccount", kOptionsParts, 2, 0, true}),
    [](const ::testing::TestParamInfo<LockoutCase>& info) { return std::string(info.param.name); });

// With the system logon on and one listed system account able to turn it
// back off, the user operations that would take that away (deleting the
// user or every user, or setting its rights short) are refused with the
// reason and change nothing; one that leaves it is taken.
struct UserListLockoutCase {
    const char* name;
    std::function<int(SCA_PelimorInterface*, const std::string& admin)> act;
    bool taken;
};

void PrintTo(const UserListLockoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentUserListLockout : public AgentGuards, public ::testing::WithParamInterface<UserListLockoutCase> {};

TEST_P(AgentUserListLockout, KeepsALoginThatCanTurnTheSystemLogonOff)
{
    const UserListLockoutCase& c = GetParam();
    const std::string admin = SCA_GetUserName(geteuid());
    AddUser("not-a-system-account", "pw-of-user", 0xFFFFFFFF);
    AddSystemAdmin();
    if (IsSkipped())
        return;
    auto client = Account();
    auto config = UserConfigOf(client.get());
    ASSERT_TRUE(config);
    config->SetField("EnableOsLogon", SCA_ULONG(1));
    config->SetField("ServerLogonMode", SCA_ULONG(1));
    ASSERT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), kOptionsParts), 1);
    ReportCatcher catcher;
    EXPECT_EQ(c.act(client.get(), admin), c.taken ? 1 : 0) << Caught(catcher);
    EXPECT_EQ(catcher.HasText("with the system logon on, no login could change it back"), !c.taken) << Caught(catcher);
    EXPECT_EQ(SCA_PelimorService::HasAWayIn(Stored()), 1);
    if (c.taken)
        return;
    EXPECT_TRUE(UserExists(admin.c_str()));
    EXPECT_TRUE(UserExists("not-a-system-account"));
    SCA_ConfigObj saved("UserConfig");
    SCA_ULONG fileType = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(Stored()->GetConfigFileName(), &saved, &fileType));
    SCA_ConfigObj* users = nullptr;
    ASSERT_TRUE(saved.GetField("UserList", &users));
    SCA_SppUserList onDisk;
    ASSERT_TRUE(onDisk.Deserialize(users));
    EXPECT_TRUE(onDisk.IsUserExists(admin.c_str())) << "still listed on disk";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AgentUserListLockout,
    ::testing::Values(
        UserListLockoutCase{
            "DeleteTheSystemAccountAdministrator",
            [](SCA_PelimorInterface* c, const std::string& admin) { return c->DeleteUser(admin.c_str()); }, false},
        UserListLockoutCase{"DeleteAllUsers",
                            [](SCA_PelimorInterface* c, const std::string&) { return c->DeleteAllUsers(); }, false},
        UserListLockoutCase{"TakeTheUsersRightFromTheSystemAccount",
                            [](SCA_PelimorInterface* c, const std::string& admin) {
                                SCA_ConfigObj* obj = nullptr;
                                if (!c->GetUserObj(admin.c_str(), &obj) || !obj)
                                    return -1;
                                std::unique_ptr<SCA_ConfigObj> held(obj);
                                held->SetField("Permissions", SCA_ULONG(SCA_PERM_CONFIG));
                                return c->SetUserObj(admin.c_str(), held.get());
                            },
                            false},
        UserListLockoutCase{
            "DeleteAnotherUser",
            [](SCA_PelimorInterface* c, const std::string&) { return c->DeleteUser("not-a-system-account"); }, true}),
    [](const ::testing::TestParamInfo<UserListLockoutCase>& info) { return std::string(info.param.name); });

TEST_F(AgentGuards, UserListThroughConfigNeedsTheUsersRight)
{
    auto client = LoggedIn("config-only", SCA_PERM_CONFIG);
    auto config = UserConfigOf(client.get());
    ASSERT_TRUE(config);
    ASSERT_TRUE(config->DeleteField("UserList"));
    AddUserListWithIntruder(config.get());
    ReportCatcher catcher;
    EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), SCA_DUP_CFG_ALL), 1);
    EXPECT_TRUE(catcher.HasText("Permission to 'Manage Users' has been denied."));
    EXPECT_FALSE(UserExists("mallory"));
    EXPECT_TRUE(UserExists("config-only"));
}

// A command list sent as one part of the configuration (not the whole)
// holding two search commands of one name under two entries is refused
// with the list and both entries named, as a whole one is: every operation
// finds a command by its name, so the second would be out of reach.
TEST_F(AgentGuards, CommandListOfTwoCommandsOfOneNameIsRefusedAsAPart)
{
    auto client = Account();
    SCA_ULONG id = 0;
    ASSERT_TRUE(client->AddCommand("Photos", &id));
    auto config = UserConfigOf(client.get());
    ASSERT_TRUE(config);
    SCA_ConfigObj* commands = nullptr;
    SCA_ConfigObj* photos = nullptr;
    ASSERT_TRUE(config->GetField("CommandList", &commands) && commands->GetField("Photos", &photos));
    SCA_ConfigObj* copy = commands->AddConfigObj("Pictures");
    ASSERT_TRUE(copy && copy->SetContent(photos));
    ReportCatcher catcher;
    EXPECT_EQ(client->SCA_PelimorClient::SetUserConfig(config.get(), SCA_DUP_CFG_COMMANDS), 0);
    EXPECT_TRUE(
        catcher.HasText("CommandList holds two search commands named \"Photos\" (entries \"Photos\" and \"Pictures\")"))
        << Caught(catcher);
    SCA_ULONG count = 0;
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        for (auto& item : *Stored()->GetCommandList())
            count += item.element && std::string(item.element->GetName()) == "Photos";
    }
    EXPECT_EQ(count, 1u);
}

// --- Failed logins.

TEST_F(AgentGuards, AFailedLoginMakesTheNextTryWaitOnEveryConnection)
{
    auto client = Connect();
    ReportCatcher catcher;
    EXPECT_EQ(Login(client.get(), kAccount, "wrong-Guess-1").status, 0u);
    EXPECT_EQ(client->GetLoginWait(), 0u) << "a password checked names no wait";
    EXPECT_TRUE(catcher.HasText("User authentication failed."));
    EXPECT_TRUE(catcher.HasText("login failed for pelmrs-account@"));

    // The right password, on a new connection from the same address, is
    // refused without being checked while the address waits.
    auto other = Connect();
    ReportCatcher refused;
    LoginResult r = Login(other.get(), kAccount, kAccountPassword);
    EXPECT_EQ(r.exchanged, 1);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.permissions, 0u);
    EXPECT_EQ(other->GetLoginWait(), 1u) << "the client is told the wait";
    EXPECT_FALSE(refused.HasText("User authentication failed"));
    SCA_ULONG count = 0;
    EXPECT_EQ(other->GetCommandCount(&count), 0);

    PassLoginWaits();
    EXPECT_EQ(Login(other.get(), kAccount, kAccountPassword).status, 1u);
    for (const auto& e : catcher.Entries())
        EXPECT_EQ(e.text.find("wrong-Guess"), std::string::npos) << e.text;
}

// --- Texts past the room the server keeps them in.

// The command as the server hands it out.
std::unique_ptr<SCA_ConfigObj> CommandObjOf(SCA_PelimorInterface* client, SCA_ULONG id)
{
    SCA_ConfigObj* command = nullptr;
    EXPECT_EQ(client->SCA_PelimorClient::GetCommandObj(id, &command), 1);
    return std::unique_ptr<SCA_ConfigObj>(command);
}

struct TooLongCase {
    const char* name;
    // Where the text goes: a field of the command, or of its child
    // ("SendReport" the e-mail options, "ActionList/7" an action).
    const char* child;
    const char* field;
    // The field's bound, as the refusal names it.
    std::size_t bound;
    // The longest text the field takes, where a rule of its own holds it
    // shorter than its bound (a command's name is a file name: 255 bytes).
    std::size_t longest = 0;
};

void PrintTo(const TooLongCase& c, std::ostream* os)
{
    *os << c.name;
}

class AgentCommandTextTooLong : public AgentGuards, public ::testing::WithParamInterface<TooLongCase> {
protected:
    // The field of obj the case names, its child made when it has none.
    static SCA_ConfigObj* Holder(SCA_ConfigObj* obj, const TooLongCase& c)
    {
        if (!c.child)
            return obj;
        std::string path = c.child;
        SCA_ConfigObj* at = obj;
        for (std::size_t from = 0; from <= path.size();) {
            std::size_t to = path.find('/', from);
            if (to == std::string::npos)
                to = path.size();
            const std::string part = path.substr(from, to - from);
            SCA_ConfigObj* next = nullptr;
            if (!at->GetField(part.c_str(), &next))
                next = at->AddConfigObj(part.c_str());
            at = next;
            from = to + 1;
        }
        return at;
    }
};

// A text one byte past its bound is refused whole, the refusal naming the
// field and its bound, and the command stays as it was; at its bound it is
// kept whole. Through the client's protocol, on the real server.
TEST_P(AgentCommandTextTooLong, IsRefusedNamingItsBoundAndAtTheBoundKeptWhole)
{
    const TooLongCase& c = GetParam();
    auto client = LoggedIn("editor", SCA_PERM_ADD_COMMAND | SCA_PERM_EDIT_COMMAND);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(client->AddCommand("Bounded", &id), 1);
    auto before = CommandObjOf(client.get(), id);
    ASSERT_TRUE(before);

    for (std::size_t over : {c.bound + 1, c.bound + 41}) {
        auto sent = CommandObjOf(client.get(), id);
        ASSERT_TRUE(sent);
        SCA_ConfigObj* holder = Holder(sent.get(), c);
        ASSERT_NE(holder, nullptr);
        ASSERT_TRUE(holder->SetField(c.field, std::string(over, 'x').c_str()));
        ReportCatcher catcher;
        EXPECT_EQ(client->SCA_PelimorClient::SetCommandObj(id, sent.get()), 0) << over;
        const std::string named = std::string(c.child ? c.child : "") + (c.child ? "/" : "") + c.field + " is " +
                                  std::to_string(over) + " bytes, over its bound of " + std::to_string(c.bound) +
                                  " bytes";
        EXPECT_TRUE(catcher.HasText("SCA_PelimorAgent::SetCommandObj: the command is refused: " + named))
            << Caught(catcher);
        auto after = CommandObjOf(client.get(), id);
        ASSERT_TRUE(after);
        EXPECT_EQ(ObjText(after.get()), ObjText(before.get())) << over;
    }

    // Actions are read as a whole list: one at its bound needs its other
    // fields, so only the command's own texts are kept here.
    if (c.child && std::string(c.child).rfind("ActionList", 0) == 0)
        return;
    auto sent = CommandObjOf(client.get(), id);
    ASSERT_TRUE(sent);
    // Its last character two bytes, which a cut would drop whole.
    const std::size_t longest = c.longest ? c.longest : c.bound;
    const std::string atBound = std::string(longest - 2, 'y') + "\xc3\xa9";
    ASSERT_EQ(atBound.size(), longest);
    ASSERT_TRUE(Holder(sent.get(), c)->SetField(c.field, atBound.c_str()));
    EXPECT_EQ(client->SCA_PelimorClient::SetCommandObj(id, sent.get()), 1);
    auto after = CommandObjOf(client.get(), id);
    ASSERT_TRUE(after);
    std::string kept;
    ASSERT_TRUE(Holder(after.get(), c)->GetField(c.field, &kept));
    EXPECT_EQ(kept, atBound);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AgentCommandTextTooLong,
    ::testing::Values(TooLongCase{"ReportTitle", nullptr, "ReportTitle", 259},
                      TooLongCase{"HostName", nullptr, "HostName", 259},
                      TooLongCase{"SaveReportFile", nullptr, "SaveReportFile", 4095},
                      TooLongCase{"SendReportAddress", nullptr, "SendReportAddress", 259},
                      TooLongCase{"Name", nullptr, "Name", 259, 255},
                      TooLongCase{"MailSubject", "SendReport", "Subject", 259},
                      TooLongCase{"ActionValue", "ActionList/7", "ActionValue", 4095},
                      TooLongCase{"ActionOriginalLocation", "ActionList/7", "OriginalLocation", 4095}),
    [](const ::testing::TestParamInfo<TooLongCase>& info) { return std::string(info.param.name); });

// --- Names from outside.

TEST_F(AgentGuards, OperationNameBeforeLoginIsReportedEscaped)
{
    auto client = Connect();
    const std::string forged = "Nope\n2026-01-01 12:00:00 I admin@host - Connected\x1b[2J";
    SCA_NetMessage request;
    request.Init(forged.c_str());
    ReportCatcher catcher;
    SCA_ULONG error = 0;
    ASSERT_TRUE(client->GetNetTransport()->SendMessage(0, &request, &error)) << error;
    ASSERT_TRUE(client->GetNetTransport()->WaitForMessage(30000, &request, &error)) << error;
    EXPECT_STREQ(request.GetCommandName(), "ERR");
    EXPECT_TRUE(catcher.HasText("Invalid command - Nope\\n2026-01-01 12:00:00 I admin@host - Connected\\x1b[2J"));
    for (const auto& e : catcher.Entries()) {
        EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find('\x1b'), std::string::npos) << e.text;
    }
}

TEST_F(AgentGuards, UserNameOfALoginIsReportedEscaped)
{
    AddUser("eve", "Eve-Pw-1", SCA_PERM_VIEW_REPORTS);
    SetLoginMode(0);
    auto client = Connect();
    ReportCatcher catcher;
    EXPECT_EQ(RawLogin(client.get(), "eve\x1b]0;pwned\a"), 0);
    EXPECT_TRUE(catcher.HasText("eve\\x1b]0;pwned\\x07"));
    for (const auto& e : catcher.Entries())
        EXPECT_EQ(e.text.find('\x1b'), std::string::npos) << e.text;
}

// --- Uploads.

class AgentUploads : public AgentGuards {
protected:
    static constexpr SCA_UINT64 kFrameLimit = 256 * 1024;

    void SetUp() override
    {
        SCA_NetLimits limits = SCA_GetNetLimits();
        limits.frameBytes = kFrameLimit;
        SCA_SetNetLimits(limits);
        AgentGuards::SetUp();
    }

    std::string NextName(SCA_PelimorInterface* client)
    {
        char name[SCA_PATH_SIZE] = {};
        EXPECT_EQ(client->SCA_PelimorClient::GetNextReportFileName(name), 1);
        return name;
    }

    std::string LocalFile(const char* name, std::size_t bytes)
    {
        std::string path = Path(name).string();
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }

    int Upload(SCA_PelimorInterface* client, const std::string& local, const std::string& remote, SCA_ULONG* error)
    {
        return client->GetNetTransport()->UploadFile(local.c_str(), remote.c_str(), 1, error, nullptr);
    }
};

TEST_F(AgentUploads, OverTheFrameLimitIsRefusedBeforeAByteIsWritten)
{
    auto client = Account();
    std::string name = NextName(client.get());
    ReportCatcher catcher;
    SCA_ULONG error = 0;
    EXPECT_FALSE(Upload(client.get(), LocalFile("big.bkr", kFrameLimit + 1), name, &error));
    EXPECT_EQ(error, SCA_NET_ERR_TOO_LARGE);
    EXPECT_TRUE(catcher.HasText("over the limit of 262144"));
    EXPECT_FALSE(fs::exists(name));
    // The name is still free and the connection still serves.
    EXPECT_EQ(NextName(client.get()), name);
}

TEST_F(AgentUploads, AnUploadThatIsNoReportFreesItsName)
{
    auto client = Account();
    std::string name = NextName(client.get());
    SCA_ULONG error = 0;
    // Refused when it ends: a file that is no report never holds a name.
    EXPECT_FALSE(Upload(client.get(), LocalFile("junk.bkr", 100), name, &error));
    EXPECT_FALSE(fs::exists(name)) << "the refused upload is removed";
    // The same name is handed out again and the connection still serves.
    EXPECT_EQ(NextName(client.get()), name);
}

} // namespace
