// The agent behind the real control server, reached with the real client
// over TLS on 127.0.0.1: the login gate and rights of every operation, the
// logins, the secrets, the status objects and commands run on a real tree.
#include "AgentFixture.h"
#include "HostileTrees.h"
#include "LoopbackPort.h"
#include "SCA_DebugLog.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTask.h"
#include "SCA_Escape.h"
#include "SCA_Owner.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SPP_Config.h"
#include "SPP_UserPermission.h"
#include "TestCaseName.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace pelmr_test {
namespace {

// The two lines a request sent before any login must draw. The tests look for their text, so
// rewording either message on the server means changing it here too.
const char kGate1[] = "Pelimor Server authentication failed.";
const char kGate2[] = "Please, login with a valid user name and password.";
const char kDenied[] = "The client user has not enough permissions to perform the requested operation.";

// Tells whether a refusal by login or by right was caught. An operation let through the gate may
// still fail for reasons of its own, so the tests of passing look at the messages and leave the
// result alone. kGate2 and kDenied are not looked for here; the tests of refusal check them beside
// the lines they come with.
bool MentionsGateOrRight(const ReportCatcher& c)
{
    return c.HasText(kGate1) || c.HasText("Permission to '") || c.HasText("The client user ID is invalid");
}

// --- The operations table, walked three times: every row through the real
// server's gate, refused without its right with today's answer (reply "ERR",
// the right's name and the reason at error level), let through with it.

class AgentGateTest : public AgentFixture, public testing::WithParamInterface<SCA_ULONG> {
protected:
    // The test parameter is an index into the operations table, so one test body serves whichever
    // row it is given.
    const SCA_PelimorOperation& Op() { return SCA_PelimorOperation::GetTable()[GetParam()]; }

    // Runs the row's operation through the client with argument values made for that row. A
    // refused call returns 0, but 0 alone does not prove a refusal by the gate, which is why the
    // callers also read the caught messages.
    int Call(SCA_PelimorInterface* client)
    {
        // A named local, so that the values outlive the call that uses them.
        ProxyValues values(Op());
        return CallOperation(*client, Op().name, values);
    }
};

// Connects without logging in and makes the call. For a row marked openBeforeLogin no refusal may
// be reported; for the others the call returns 0 and both gate lines appear at error level.
TEST_P(AgentGateTest, BeforeLoginOnlyTheOpenOperationsAnswer)
{
    auto client = Connect();
    ReportCatcher catcher;
    int result = Call(client.get());
    // The result of an open operation is not checked: it may fail on the made-up values, and that
    // says nothing about the gate.
    if (Op().openBeforeLogin) {
        EXPECT_FALSE(MentionsGateOrRight(catcher));
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, kGate1));
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, kGate2));
    }
}

TEST_P(AgentGateTest, WithoutTheRightTheOperationIsRefused)
{
    // A user with no bit at all, and one with every bit but the row's: the
    // gate asks for the row's own right, not just for some right.
    const SCA_ULONG rights = Op().Rights();
    // For a row that names several rights the second mask lacks all of them at once. For a row
    // that needs no right, rights is 0 and the second mask is simply SCA_PERM_ALL_BITS, so such a
    // row is tried with no right and with every one.
    const SCA_ULONG held[] = {0, SCA_PERM_ALL_BITS & ~rights};
    for (SCA_ULONG mask : held) {
        SCOPED_TRACE("user's rights " + std::to_string(mask));
        // The mask is part of the user name, so the two rounds add two different users to the one
        // server of this test.
        auto client = LoggedIn(("user" + std::to_string(mask)).c_str(), mask);
        // Created after the login, so that what is caught belongs to the operation and not to
        // logging in.
        ReportCatcher catcher;
        int result = Call(client.get());
        // Shows that the login held: a refusal below is then about the right and not about a
        // missing login.
        EXPECT_FALSE(catcher.HasText(kGate1));
        if (rights) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, std::string("Permission to '") +
                                                         SPP_GetUserPermissionName(rights) + "' has been denied."));
            EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, kDenied));
            // Refused before the operation ran: nothing of its own is said.
            EXPECT_FALSE(catcher.HasText(std::string("SCA_PelimorAgent::") + Op().name));
        } else {
            // A row without a right of its own must let through even the user whose mask is 0.
            EXPECT_FALSE(MentionsGateOrRight(catcher));
        }
    }
}

TEST_P(AgentGateTest, WithTheRightTheOperationPassesTheGate)
{
    // Each bit of the row alone is enough (the browsing row names four).
    const SCA_ULONG rights = Op().Rights();
    // Walks the single bits 1, 2, 4 and so on up to SCA_PERM_ALL_BITS and skips those the row does
    // not name. The loop ends by bit growing past that mask, so the mask must leave the highest
    // bit of SCA_ULONG free; otherwise the shift would bring bit to 0 and the walk would start
    // over.
    for (SCA_ULONG bit = 1; bit <= SCA_PERM_ALL_BITS; bit <<= 1) {
        if (rights && !(rights & bit))
            continue;
        SCOPED_TRACE("user's rights " + std::to_string(bit));
        // A row that names no right is tried once, with a user who holds none, and the break below
        // then ends the loop.
        auto client = LoggedIn(("user" + std::to_string(bit)).c_str(), rights ? bit : 0);
        ReportCatcher catcher;
        Call(client.get());
        EXPECT_FALSE(MentionsGateOrRight(catcher));
        if (!rights)
            break;
    }
}

// One test for each index from 0 to SCA_PELIMOR_OP_COUNT - 1, as the upper end of Range is left
// out. A row added to the table is covered without a change here.
INSTANTIATE_TEST_SUITE_P(Operations, AgentGateTest, testing::Range<SCA_ULONG>(0, SCA_PELIMOR_OP_COUNT),
                         [](const testing::TestParamInfo<SCA_ULONG>& info) {
                             // The row's name becomes part of the test name, so it must be unique
                             // in the table and made of characters googletest accepts there.
                             return std::string(SCA_PelimorOperation::GetTable()[info.param].name);
                         });

// A right is looked up with each request: taken away, or its user deleted,
// it is gone from the next request of a connection that logged in with it.
class AgentRightsTest : public AgentFixture {};

// Clearing the log clears its counters too: what a client reads back counts
// only what came after.
TEST_F(AgentRightsTest, ClearedDebugLogCountsNothingOfWhatWasCleared)
{
    // Messages are put straight into the server's log, so that the test knows what the counters
    // held before the clear: one information and two errors.
    SCA_DebugLog* serverLog = m_ctrl->GetDebugLog();
    ASSERT_NE(serverLog, nullptr);
    for (SCA_ULONG level : {SCA_LEVEL_INFO, SCA_LEVEL_ERROR, SCA_LEVEL_ERROR}) {
        // The braces zero the fields that are not set below.
        tagSCA_ERROR_DESCR d{};
        d.level = level;
        d.source = "test";
        d.text = "before the clear";
        ASSERT_EQ(serverLog->AddMessage(&d), 1);
    }
    auto client = LoggedIn("carol", SCA_PERM_SERVER);
    ASSERT_EQ(client->ClearDebugLog(), 1);
    // An empty log of the test's own. The client fills it from the server's answer, so its
    // counters show what a client would see and not what the server keeps.
    SCA_DebugLog read(nullptr, 1000);
    SCA_ULONG session = 0;
    ASSERT_EQ(client->GetDebugLog(SCA_NONE, SCA_NONE, &session, &read), 1);
    EXPECT_EQ(read.GetErrorCount(), 0u);
    // Up to two messages are allowed, because the server may write lines of its own once the log
    // is cleared. Errors are held to exactly 0, so the two planted ones would show.
    EXPECT_LE(read.GetMessageCount(), 2u);
    // The server's own log is checked as well, so that a right answer to the client cannot hide a
    // counter left standing there.
    EXPECT_EQ(serverLog->GetErrorCount(), 0u);
}

// One connection makes the same request three times: with the right, after its user lost it, and
// after the user was deleted. It never logs in again, so a server that remembered the rights from
// the login would go on answering 1.
TEST_F(AgentRightsTest, ARightTakenAwayOrAUserDeletedIsGoneAtTheNextRequest)
{
    auto client = LoggedIn("carol", SCA_PERM_SERVER);
    // The request must work first; without this a refusal below could have another cause.
    ASSERT_EQ(client->ClearDebugLog(), 1);
    {
        // The server reads the users on its own threads, so the change is made under the
        // configuration lock. The block ends before the next request, which could otherwise wait
        // for a lock the test itself holds.
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_SppUser* user = nullptr;
        ASSERT_TRUE(User()->GetUserList()->GetUser("carol", &user) && user);
        user->SetPermissions(SCA_PERM_VIEW_REPORTS);
    }
    ReportCatcher catcher;
    EXPECT_EQ(client->ClearDebugLog(), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Permission to 'Server Settings' has been denied."));
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, kDenied));

    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        ASSERT_TRUE(User()->GetUserList()->DeleteUser("carol"));
    }
    // The permission line is the same in both refusals. Without clearing, the one caught earlier
    // would satisfy the check below.
    catcher.Clear();
    EXPECT_EQ(client->ClearDebugLog(), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Permission to 'Server Settings' has been denied."));
    // The reason differs from the one before: the user is no longer found, so the user ID is
    // called invalid and kDenied is not what is expected.
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "The client user ID is invalid"));
}

// --- Logins.

class AgentLoginTest : public AgentFixture {};

// Logs in with the right password and then with one that differs only in the case of its first
// letter. Each connection then asks for the command count, to show that the status told the client
// is also what the server acts on.
TEST_F(AgentLoginTest, ModeTwoChecksTheSignature)
{
    SCA_ULONG id = AddUser("alice", "Alice-pw", SCA_PERM_VIEW_REPORTS | SCA_PERM_RUN);
    auto good = Connect();
    LoginResult r = Login(good.get(), "alice", "Alice-pw");
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.userId, id);
    EXPECT_EQ(r.permissions, SCA_PERM_VIEW_REPORTS | SCA_PERM_RUN);
    SCA_ULONG count = 99;
    EXPECT_EQ(good->GetCommandCount(&count), 1);

    auto bad = Connect();
    r = Login(bad.get(), "alice", "alice-pw");
    EXPECT_EQ(r.exchanged, 1); // "OK" with the refusal inside
    EXPECT_EQ(r.status, 0u);
    // SCA_NONE alone does not mean a refusal: the server's own account gets the same ID with
    // status 1. Status is the field that tells the two apart.
    EXPECT_EQ(r.userId, SCA_NONE);
    EXPECT_EQ(r.permissions, 0u);
    EXPECT_EQ(bad->GetCommandCount(&count), 0);
}

TEST_F(AgentLoginTest, TheServerAccountHoldsEveryRight)
{
    AddUser("alice", "Alice-pw", 0);
    auto client = Connect();
    LoginResult r = Login(client.get(), "pelmrs-account", "AcctSecret-789");
    EXPECT_EQ(r.status, 1u);
    // The account is not an entry of the user list, so it has no user ID to report. Its rights
    // come back with all 32 bits set, more than any user added in these tests is given.
    EXPECT_EQ(r.userId, SCA_NONE);
    EXPECT_EQ(r.permissions, 0xFFFFFFFFu);
    EXPECT_EQ(client->ClearDebugLog(), 1);
    SCA_ULONG newId = 0;
    EXPECT_EQ(client->AddCommand("by-account", &newId), 1);

    // A name the list does not hold, signed with the account's password,
    // is not the account.
    auto other = Connect();
    r = Login(other.get(), "somebody", "AcctSecret-789");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(other->ClearDebugLog(), 0);
}

// A login on a connection already logged in replaces what it had, even when it fails. Tried twice:
// with a wrong password for the account, and with login data that carries no signature.
TEST_F(AgentLoginTest, AFailedSecondLoginLeavesNoRights)
{
    AddUser("alice", "Alice-pw", 0xFFFF);
    auto client = Connect();
    ASSERT_EQ(Login(client.get(), "pelmrs-account", "AcctSecret-789").status, 1u);
    EXPECT_EQ(Login(client.get(), "pelmrs-account", "wrong").status, 0u);
    SCA_ULONG count = 0;
    EXPECT_EQ(client->GetCommandCount(&count), 0);
    EXPECT_EQ(client->ClearDebugLog(), 0);
    // Comes after a refused login and before one that must succeed, so that the wait a failed
    // login brings does not get in the way.
    PassLoginWaits();
    // Nor does login data the server cannot use.
    ASSERT_EQ(Login(client.get(), "alice", "Alice-pw").status, 1u);
    // RawLogin tells two failures apart: -1 when the server answers "ERR", and 0 when the exchange
    // worked but the login was refused.
    EXPECT_EQ(RawLogin(client.get(), "alice"), -1); // no signature: "ERR"
    EXPECT_EQ(client->GetCommandCount(&count), 0);
}

// Login data that opens to a tree deeper than a frame may be: a user without
// any right sends it after logging in. The server refuses it, logs the
// connection out, and serves the next login.
TEST_F(AgentLoginTest, SecondLoginOpeningToADeepChainIsRefusedAndTheServerLivesOn)
{
    AddUser("nobody", "Nobody-pw", 0);
    auto client = Connect();
    ASSERT_EQ(Login(client.get(), "nobody", "Nobody-pw").status, 1u);
    // A million levels of 16 bytes each: within the entries its bytes allow,
    // so only the depth bound stands between it and the stack.
    SCA_ConfigObj data("LoginData");
    // The key is built from this client's own connection. Data sealed with it opens on the server,
    // and so the server gets as far as reading the deep tree instead of stopping at a seal that
    // does not open.
    char key[96];
    ASSERT_TRUE(SCA_PelimorLogin::BuildKeyText(client->GetNetTransport(), SCA_LOGIN_KEY_DATA, key, sizeof(key)));
    // A million levels of 16 bytes make about 16 MB. Reading them with one nested call for each
    // level would exhaust a thread's stack and take the server down.
    ASSERT_TRUE(SealTreeBytes(NestedTreeBytes(1000000, 7), key, &data));
    SCA_ConfigObj* results = nullptr;
    EXPECT_FALSE(client->LoginEx2(&data, &results));
    // Deleting a null pointer does nothing, so this holds whether or not the failed call gave back
    // an object.
    delete results;
    SCA_ULONG count = 0;
    EXPECT_EQ(client->GetCommandCount(&count), 0) << "the connection stays logged in";

    // A new connection with a normal login proves that the server process is still running and
    // still takes logins.
    auto next = Connect();
    EXPECT_EQ(Login(next.get(), "nobody", "Nobody-pw").status, 1u);
}

// No password is checked in this mode: the server compares the claimed name with the account
// behind the local connection. The name must also be in the user list, so both conditions are
// tried one by one.
TEST_F(AgentLoginTest, ModeZeroBelievesOnlyTheLocalPeersOwnAccount)
{
    SetLoginMode(0);
    // Client and server run in this one process, so its effective user is the account the server
    // sees at the other end.
    std::string me = SCA_GetUserName(static_cast<SCA_ULONG>(geteuid()));
    ASSERT_FALSE(me.empty());
    auto unlisted = Connect();
    EXPECT_EQ(RawLogin(unlisted.get(), me), 0); // not a server user
    PassLoginWaits();

    AddUser(me.c_str(), "unused", SCA_PERM_RUN);
    // A listed user with many rights, so the refusal below cannot come from a missing entry. What
    // is wrong is that the name is not the account this process runs under.
    AddUser("someone-else", "unused", 0xFFFF);
    auto own = Connect();
    EXPECT_EQ(RawLogin(own.get(), me), 1);
    SCA_ULONG count = 0;
    EXPECT_EQ(own->GetCommandCount(&count), 1);

    ReportCatcher catcher;
    auto claim = Connect();
    // The connection comes from the test's own account, so claiming another listed name must fail,
    // and the connection must stay without a login.
    EXPECT_EQ(RawLogin(claim.get(), "someone-else"), 0);
    EXPECT_EQ(claim->GetCommandCount(&count), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "User authentication failed"));
}

// Mode 1 goes through PAM; ctest runs this suite under pam_wrapper with
// pam_matrix, whose password file the test writes.
TEST_F(AgentLoginTest, ModeOneAsksTheSystemLogon)
{
    // Both variables must be set. Without the wrapper the login would reach the real PAM setup of
    // the machine, whose accounts the test does not know.
    const char* passdb = std::getenv("PELMR_PAM_PASSDB");
    if (!std::getenv("PAM_WRAPPER") || !passdb)
        GTEST_SKIP() << "runs under pam_wrapper only";
    {
        // The block closes the stream, so the whole file is written out before the first login
        // reads it. Each line holds user, password and the PAM service name.
        std::ofstream out(passdb, std::ios::trunc);
        out << "alice:wonderland:pelmrs\n"
            << "bob:builder:pelmrs\n";
    }
    SetLoginMode(1);
    // The password in the user list differs from the system one on purpose. The login with
    // "wonderland" can then pass only through PAM, and the one with the listed password must fail.
    AddUser("alice", "not-the-system-password", SCA_PERM_RUN);

    auto good = Connect();
    LoginResult r = Login(good.get(), "alice", "wonderland");
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.permissions, SCA_PERM_RUN);

    auto wrong = Connect();
    EXPECT_EQ(Login(wrong.get(), "alice", "not-the-system-password").status, 0u);
    // This user has a valid system password but no entry in the server's list. PAM answers who
    // someone is; without the entry there are no rights to give, so the login is refused.
    auto unlisted = Connect();
    EXPECT_EQ(Login(unlisted.get(), "bob", "builder").status, 0u);
    SCA_ULONG count = 0;
    EXPECT_EQ(unlisted->GetCommandCount(&count), 0);
}

// --- Secrets.

class AgentSecretTest : public AgentFixture {
protected:
    // Plants four secrets in four kinds of places: a user's password, the mail password, the
    // server account's (already set by the base fixture) and the default password of the product
    // configuration. A secret added here also belongs in ExpectSecretsKept and HoldsSecret, or the
    // tests will not watch it.
    void SetUp() override
    {
        AgentFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the lines below would work on a server that may not exist.
        if (HasFatalFailure())
            return;
        AddUser("carol", "CarolSecret-456", 0xFFFF);
        // Names under .invalid never resolve, so no test can reach a real mail server by mistake.
        User()->SetEmailServer("smtp.invalid");
        User()->SetEmailServerPort(25);
        User()->SetEmailAccount("mailer");
        User()->SetEmailPassword("SmtpSecret-123");
        m_ctrl->GetConfig()->SetDefaultPassword("DefaultSecret-321");
    }

    // Reads the secrets directly from the server's objects in this process. What a client gets
    // back could not show them, since there they are replaced by a placeholder.
    void ExpectSecretsKept()
    {
        SCA_SppUser* carol = nullptr;
        ASSERT_TRUE(User()->GetUserList()->GetUser("carol", &carol));
        EXPECT_STREQ(carol->GetPassword(), "CarolSecret-456");
        EXPECT_STREQ(User()->GetEmailPassword(), "SmtpSecret-123");
        EXPECT_STREQ(User()->GetServerPassword(), "AcctSecret-789");
        EXPECT_STREQ(m_ctrl->GetConfig()->GetDefaultPassword(), "DefaultSecret-321");
    }

    // Looks for the plain secrets anywhere in a text, so it works alike on a dumped configuration,
    // a log and a single message.
    static bool HoldsSecret(const std::string& text)
    {
        for (const char* s : {"CarolSecret-456", "SmtpSecret-123", "AcctSecret-789", "DefaultSecret-321"})
            if (text.find(s) != std::string::npos)
                return true;
        return false;
    }
};

// Fetches each configuration, checks that no secret is in it, sends it back as it came and checks
// that the server still holds the real values. This is what a client does when it saves without
// touching a password, and a placeholder stored as the password would lock everyone out.
TEST_F(AgentSecretTest, PlaceholderRoundTripKeepsEverySecret)
{
    ReportCatcher catcher;
    auto client = Connect();
    ASSERT_EQ(Login(client.get(), "carol", "CarolSecret-456").status, 1u);

    SCA_ConfigObj* user = nullptr;
    // The call through SCA_PelimorClient hands over the configuration as a tree, so the test sees
    // each field as it arrived. The caller owns the tree, hence the unique_ptr that follows.
    ASSERT_EQ(client->SCA_PelimorClient::GetUserConfig(&user), 1);
    std::unique_ptr<SCA_ConfigObj> userOwned(user);
    std::string text = ObjText(user);
    // Proves that the text really holds the user list; an empty or cut answer would pass the
    // search for secrets without showing anything.
    ASSERT_NE(text.find("carol"), std::string::npos);
    EXPECT_FALSE(HoldsSecret(text));
    EXPECT_NE(text.find(SPP_SECRET_PLACEHOLDER_TEXT), std::string::npos);
    ASSERT_EQ(client->SCA_PelimorClient::SetUserConfig(user, SCA_DUP_CFG_ALL), 1);
    ExpectSecretsKept();

    SCA_ConfigObj* product = nullptr;
    ASSERT_EQ(client->SCA_PelimorClient::GetProductConfig(&product), 1);
    std::unique_ptr<SCA_ConfigObj> productOwned(product);
    EXPECT_FALSE(HoldsSecret(ObjText(product)));
    ASSERT_EQ(client->SCA_PelimorClient::SetProductConfig(product), 1);

    SCA_ConfigObj* smtp = nullptr;
    ASSERT_EQ(client->GetSmtpServerSetup(&smtp), 1);
    std::unique_ptr<SCA_ConfigObj> smtpOwned(smtp);
    EXPECT_STREQ(smtp->GetFieldText("SMTP Password"), SPP_SECRET_PLACEHOLDER_TEXT);
    SCA_ULONG status = 0;
    // Both the placeholder and an empty password mean that the stored one stays. An empty one must
    // not be taken as a wish to delete it.
    for (const char* kept : {SPP_SECRET_PLACEHOLDER_TEXT, ""}) {
        // The last flag is 0, so no connection is tried, and status is 1 although the host name
        // cannot resolve. The closed port test below passes 1 there and gets status 0.
        ASSERT_EQ(client->SetupSmtpServer("smtp.invalid", "mailer", kept, "a@b.invalid", 25, 0, 0, 1, 0, &status), 1);
        EXPECT_EQ(status, 1u);
    }
    ExpectSecretsKept();

    SCA_ULONG session = 0;
    SCA_ConfigObj* log = nullptr;
    // The log is handed to clients as well, so it is searched for what the steps above may have
    // written. The messages caught on the side are searched next.
    ASSERT_EQ(client->SCA_PelimorClient::GetDebugLog(SCA_NONE, 1000, &session, &log), 1);
    std::unique_ptr<SCA_ConfigObj> logOwned(log);
    EXPECT_FALSE(HoldsSecret(ObjText(log)));
    for (const auto& e : catcher.Entries())
        EXPECT_FALSE(HoldsSecret(e.text)) << e.text;
}

// Sends back a configuration with the account renamed and the user list emptied. The call still
// answers 1, but the parts that belong to the users stay as they were, the caller's own entry
// included.
TEST_F(AgentSecretTest, ConfigurationRightAloneCannotChangeUsers)
{
    auto client = LoggedIn("config-only", SCA_PERM_CONFIG);
    SCA_ConfigObj* user = nullptr;
    ASSERT_EQ(client->SCA_PelimorClient::GetUserConfig(&user), 1);
    std::unique_ptr<SCA_ConfigObj> owned(user);
    user->SetField("ServerUserName", "taken-over");
    SCA_ConfigObj* users = nullptr;
    ASSERT_TRUE(user->GetField("UserList", &users));
    // The strongest form of the change: were the list taken over, every user would be gone, and
    // this one caller could lock out the rest.
    users->Clear();
    ASSERT_EQ(client->SCA_PelimorClient::SetUserConfig(user, SCA_DUP_CFG_ALL), 1);
    EXPECT_STREQ(User()->GetServerUserName(), "pelmrs-account");
    EXPECT_TRUE(User()->GetUserList()->IsUserExists("carol"));
    EXPECT_TRUE(User()->GetUserList()->IsUserExists("config-only"));
    ExpectSecretsKept();
}

// --- Whole replacements.

// An import takes the place of the whole configuration and keeps the file it
// replaces beside it, as "user.conf.bad" and then "user.conf.bad.N" numbered
// after the highest there; only the newest ten copies stay, so repeated
// imports do not fill the data root.
class AgentWholeReplaceTest : public AgentFixture {};

TEST_F(AgentWholeReplaceTest, RepeatedImportsKeepOnlyTheNewestTenReplacedFiles)
{
    const fs::path live = Home() / "user.conf";
    // The test reads and counts files under this path, so it first makes sure that the server
    // really writes there.
    ASSERT_EQ(fs::path(User()->GetConfigFileName()), live);
    auto client = LoggedIn("configurer", SCA_PERM_CONFIG);
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        // The first import needs a file to replace; without one, import 0 would leave no copy and
        // the numbering below would be off by one.
        ASSERT_TRUE(User()->SaveConfig(nullptr));
    }
    // replaced[n]: the file that import n replaced, kept as copy n.
    constexpr int kImports = 13;
    std::vector<std::string> replaced;
    for (int n = 0; n < kImports; ++n) {
        SPP_Config config;
        SCA_DupConfigUser sent(&config, nullptr);
        ASSERT_TRUE(client->GetUserConfig(&config, &sent)) << n;
        // A different value for each import makes each file different from the others, so a copy
        // stored under the wrong number shows up in the comparison of contents.
        sent.SetMaxReportFiles(200 + n);
        // Must be read before the import: afterwards this path holds the new configuration.
        replaced.push_back(ReadFile(live));
        ASSERT_TRUE(client->SetWholeUserConfig(&sent)) << n;
    }

    std::set<std::string> copies;
    // The prefix also matches the copy without a number, so a leftover "user.conf.bad" would be
    // found too.
    for (const auto& e : fs::directory_iterator(Home()))
        if (e.path().filename().string().rfind("user.conf.bad", 0) == 0)
            copies.insert(e.path().filename().string());
    std::set<std::string> newest;
    // Imports 0 to 12 leave the copies "user.conf.bad", then .1 up to .12. Ten of the thirteen may
    // stay, so the first three are gone and the numbers 3 to 12 remain. The sets are compared
    // whole, which catches both a copy too many and one missing.
    for (int n = kImports - 10; n < kImports; ++n)
        newest.insert("user.conf.bad." + std::to_string(n));
    ASSERT_EQ(copies, newest);
    for (int n = kImports - 10; n < kImports; ++n)
        EXPECT_EQ(ReadFile(Home() / ("user.conf.bad." + std::to_string(n))), replaced[n]) << n;

    // The last import is the configuration in use and on disk.
    EXPECT_EQ(User()->GetMaxReportFiles(), 200u + kImports - 1);
    // A second configuration object loaded from the file shows what a restart would read. Both
    // must hold 200 + 13 - 1 = 212.
    SCA_DupConfigUser saved(m_ctrl->GetConfig(), m_ctrl->GetParams());
    ASSERT_TRUE(saved.Init(m_ctrl->GetConfig(), nullptr));
    ASSERT_TRUE(saved.LoadConfig(m_ctrl->GetConfig()));
    EXPECT_EQ(saved.GetMaxReportFiles(), 200u + kImports - 1);
}

// --- Status objects.

class AgentStatusTest : public AgentFixture {
protected:
    // A client logged in as the server's own account, for tests in which rights play no part.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value; a failed
    // login shows up here and again in the caller's first request.
    std::unique_ptr<SCA_PelimorInterface> Admin()
    {
        auto client = Connect();
        EXPECT_EQ(Login(client.get(), "pelmrs-account", "AcctSecret-789").status, 1u);
        return client;
    }

    // Owns the three trees of one status poll, so that a test that polls hundreds of times frees
    // them.
    struct StatusEx {
        std::unique_ptr<SCA_ConfigObj> server, commands, monitors;
    };
    // If the call fails, the trees stay null and the failure is recorded. Callers therefore assert
    // that the tree they need is there before they read from it.
    StatusEx Poll(SCA_PelimorInterface* client)
    {
        SCA_ConfigObj *s = nullptr, *c = nullptr, *m = nullptr;
        EXPECT_EQ(client->GetStatusEx(&s, &c, &m), 1);
        StatusEx r;
        r.server.reset(s);
        r.commands.reset(c);
        r.monitors.reset(m);
        return r;
    }
};

TEST_F(AgentStatusTest, ServerStatusHasFifteenFieldsOrTwentyEightWithTheSystemMonitor)
{
    auto client = Admin();
    StatusEx idle = Poll(client.get());
    ASSERT_TRUE(idle.server);
    EXPECT_EQ(idle.server->GetFieldCount(), 15u);
    SCA_Field* last = nullptr;
    ASSERT_TRUE(idle.server->GetFieldByIndex(14, &last));
    EXPECT_STREQ(last->GetName(), "Jobs");

    // Puts a made-up source in place of the real system figures: one status and twelve values,
    // 0.5, 1.5 and so on up to 11.5. These 13 fields follow the 15 of the idle answer and give 28.
    m_ctrl->SetSystemFiguresSource([](SCA_SystemFigures* f) {
        f->status = 11;
        for (int i = 0; i < 12; ++i)
            f->values[i] = i + 0.5;
        return 1;
    });
    StatusEx running = Poll(client.get());
    // Taken off before the first assertion that could leave the test, so the source does not stay
    // behind with the server.
    m_ctrl->SetSystemFiguresSource(nullptr);
    ASSERT_TRUE(running.server);
    EXPECT_EQ(running.server->GetFieldCount(), 28u);
    SCA_Field* f = nullptr;
    ASSERT_TRUE(running.server->GetFieldByIndex(15, &f));
    EXPECT_STREQ(f->GetName(), "SysStatus");
    // The last of the 28 fields, index 27, is the twelfth value, values[11] = 11.5. Checking name
    // and number together catches a shift in the order.
    ASSERT_TRUE(running.server->GetFieldByIndex(27, &f));
    EXPECT_STREQ(f->GetName(), "WriteIops");
    double iops = 0;
    EXPECT_TRUE(running.server->GetField("WriteIops", &iops));
    EXPECT_DOUBLE_EQ(iops, 11.5);
}

TEST_F(AgentStatusTest, CommandChildrenByIdWithStoredFiguresAndScheduledCode)
{
    SCA_ULONG idle = AddCommand("never-ran", {DupTree("t1", 1)});
    SCA_ULONG scheduled = AddCommand("scheduled", {DupTree("t2", 1)});
    // A figure stored with the command, not measured by a task. The status line of a command that
    // never ran must show it all the same.
    Command(idle)->SetTotalFiles(42);
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_PeriodicJob* job = nullptr;
        ASSERT_TRUE(User()->GetPeriodicJobs()->AddJobA("nightly", &job));
        job->SetEnabled(1);
        // Being named by an enabled job is what sets this command apart from the first; neither
        // was ever started.
        job->AddCommand(scheduled);
    }
    auto client = Admin();
    StatusEx s = Poll(client.get());
    ASSERT_TRUE(s.commands);
    EXPECT_EQ(s.commands->GetFieldCount(), 2u);
    SCA_ConfigObj* child = nullptr;
    // The child is found by the command's ID written as text, not by its name or position.
    ASSERT_TRUE(s.commands->GetField(std::to_string(idle).c_str(), &child));
    SCA_ULONG v = 0;
    EXPECT_TRUE(child->GetField("Status", &v));
    EXPECT_EQ(v, 10u);
    EXPECT_TRUE(child->GetField("TotalFiles", &v));
    EXPECT_EQ(v, 42u);
    EXPECT_STREQ(child->GetFieldText("Performance"), "NA");
    EXPECT_STREQ(child->GetFieldText("StatusString"), "Idle");
    EXPECT_EQ(child->GetFieldCount(), 12u);

    ASSERT_TRUE(s.commands->GetField(std::to_string(scheduled).c_str(), &child));
    EXPECT_TRUE(child->GetField("StatusCode", &v));
    // 50 marks a command that waits for a job, and the status text names that job. The command
    // without a job reports 10 in Status and "Idle" instead.
    EXPECT_EQ(v, 50u);
    EXPECT_NE(std::string(child->GetFieldText("StatusString")).find("nightly"), std::string::npos);
}

// The status lines are copied from the command list in a second look after
// their room was made: commands added or deleted in between must neither be
// lost nor leave empty lines behind.
TEST_F(AgentStatusTest, CommandLinesFollowCommandsAddedAndDeletedWhilePolling)
{
    // Twenty commands that stay for the whole test. Each poll must show exactly these, however
    // many of the passing ones it also catches.
    for (int i = 0; i < 20; ++i)
        AddCommand("base-" + std::to_string(i), {});
    auto client = Admin();
    std::atomic<bool> stop{false};
    // Batches of commands come and go, so that the list often grows or
    // shrinks between the two looks of one poll.
    std::thread churn([&] {
        // Ends by itself after 2000 rounds even when nobody asks it to stop.
        for (int round = 0; round < 2000 && !stop.load(); ++round) {
            std::vector<SCA_ULONG> ids;
            for (int i = 0; i < 30; ++i)
                ids.push_back(AddCommand("churn-" + std::to_string(round) + "-" + std::to_string(i), {}));
            for (SCA_ULONG id : ids) {
                // The lock is taken for each deletion and not for the batch, so a poll can fall
                // between two of them and meet a half-deleted batch.
                SCA_MutexLock lock(m_ctrl->GetConfigLock());
                User()->GetCommandList()->DeleteCommand(id);
            }
        }
    });
    // A failed assertion leaves the lambda only, so that the churn ends.
    auto poll = [&] {
        // HasFailure ends the polling at the first fault, so that one bad line is not reported
        // hundreds of times.
        for (int round = 0; round < 300 && !HasFailure(); ++round) {
            StatusEx s = Poll(client.get());
            ASSERT_TRUE(s.commands);
            int base = 0;
            for (SCA_Field* f = s.commands->GetHead(); f; f = f->GetNext()) {
                // An empty line left in the answer would be a field without a tree under it or
                // with fewer than 12 fields. Both are checked, and the Id inside must match the
                // name the line is filed under.
                ASSERT_TRUE(f->IsConfigObj()) << f->GetName();
                auto* line = static_cast<SCA_ConfigObj*>(f);
                EXPECT_EQ(line->GetFieldCount(), 12u) << f->GetName();
                EXPECT_STREQ(line->GetFieldText("Id"), f->GetName());
                const char* name = line->GetFieldText("Name");
                ASSERT_NE(name, nullptr);
                // The comparison gives true or false, which adds 1 or 0.
                base += std::strncmp(name, "base-", 5) == 0;
                EXPECT_TRUE(std::strncmp(name, "base-", 5) == 0 || std::strncmp(name, "churn-", 6) == 0) << name;
            }
            EXPECT_EQ(base, 20);
        }
    };
    poll();
    // The flag is set before the join, or the join would wait for all 2000 rounds. The join itself
    // cannot be left out: destroying a std::thread that is still joinable ends the program.
    stop = true;
    churn.join();
}

// --- Server operations and their edges.

TEST_F(AgentStatusTest, DirectoriesSmtpAndStopRequest)
{
    auto client = Admin();
    fs::path dir = DupTree("listed", 1);
    SCA_ULONG code = 0;
    SCA_ConfigObj* listing = nullptr;
    ASSERT_EQ(client->SCA_PelimorClient::GetDirectory(dir.c_str(), "*", 0, 0, 0, &code, &listing), 1);
    delete listing;
    EXPECT_EQ(code, 1u);
    // A path over 4095 bytes is refused whole, never cut.
    std::string longPath = "/" + std::string(5000, 'p');
    listing = nullptr;
    EXPECT_EQ(client->SCA_PelimorClient::GetDirectory(longPath.c_str(), "*", 0, 0, 0, &code, &listing), 0);
    delete listing;

    SCA_ULONG count = 0, cmdId = 0, status = 0;
    char name[SCA_NAME_SIZE];
    ASSERT_EQ(client->GetCommandCount(&count), 1);
    ReportCatcher catcher;
    // Indexes start at 0, so the count itself is the first one past the end; with no commands here
    // that is index 0.
    EXPECT_EQ(client->GetCommandInfo(count, &cmdId, name, &status), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid command index"));

    // Switched off first, so that the setup below has to be what switches it on.
    User()->SetEnableEmail(0);
    // The 5 after the port is a connect mode the server does not know. The setup is accepted all
    // the same, and the mode is shown as "INV" when it is read back.
    ASSERT_EQ(client->SetupSmtpServer("smtp.invalid", "mailer", "pw", "a@b.invalid", 25, 5, 0, 1, 0, &status), 1);
    EXPECT_EQ(status, 1u);
    EXPECT_TRUE(User()->GetEnableEmail());
    SCA_ConfigObj* smtp = nullptr;
    ASSERT_EQ(client->GetSmtpServerSetup(&smtp), 1);
    std::unique_ptr<SCA_ConfigObj> owned(smtp);
    EXPECT_STREQ(smtp->GetFieldText("SMTP Connect Mode"), "INV");
    EXPECT_STREQ(smtp->GetFieldText("E-Mail Notifications"), "Enabled");

    // The stop request only sets an event that the server's owner waits for. The event is checked
    // before and after, so one set earlier cannot pass for the effect of this call.
    EXPECT_FALSE(m_factory->GetStopEvent()->IsSet());
    EXPECT_EQ(client->StopServer(), 1);
    EXPECT_TRUE(m_factory->GetStopEvent()->IsSet());
}

// Asks for new mail settings to be tried before they are stored. The connection is refused, so
// server, port and password must all stay: a mix of old and new would send the stored password to
// another host.
TEST_F(AgentStatusTest, SmtpCheckAgainstAClosedPortChangesNothing)
{
    // Holds a local port that refuses connections, so the try fails at once and without the
    // network.
    pelmr_test::RefusingLoopbackPort refusing;
    ASSERT_NE(refusing.Port(), 0);

    User()->SetEmailServer("mail.example.org");
    User()->SetEmailServerPort(587);
    User()->SetEmailPassword("Stored-Smtp-1");
    auto client = Admin();
    // Starts at 9, so that a 0 afterwards must have come from the server.
    SCA_ULONG status = 9;
    // Two answers are kept apart: the call returns 1 because the server did its work, and status
    // is 0 because the mail server could not be reached.
    ASSERT_EQ(client->SetupSmtpServer("127.0.0.1", "mailer", "New-Smtp-2", "a@b.invalid", refusing.Port(), 0, 0, 1, 1,
                                      &status),
              1);
    EXPECT_EQ(status, 0u);
    EXPECT_STREQ(User()->GetEmailServer(), "mail.example.org");
    EXPECT_EQ(User()->GetEmailServerPort(), 587);
    EXPECT_STREQ(User()->GetEmailPassword(), "Stored-Smtp-1");
}

// --- Commands and tasks on a real tree.

class AgentCommandTest : public AgentStatusTest {
protected:
    SCA_ULONG StatusOf(SCA_PelimorInterface* client, SCA_ULONG commandId)
    {
        SCA_ULONG status = 0, taskId = 0;
        EXPECT_EQ(client->GetCommandStatus(commandId, &status, &taskId), 1);
        return status;
    }

    // A figure of the command's debug status; 0 when it has none.
    SCA_ULONG DebugFigure(SCA_PelimorInterface* client, SCA_ULONG commandId, const char* name)
    {
        SCA_ConfigObj* debug = nullptr;
        if (client->GetCommandDebugStatus(commandId, &debug) != 1)
            return 0;
        std::unique_ptr<SCA_ConfigObj> owned(debug);
        SCA_ULONG value = 0;
        debug->GetField(name, &value);
        return value;
    }
};

// Takes one command through its whole life over the control port: add, give it a directory, start,
// pause, resume, stop, delete, and delete again.
TEST_F(AgentCommandTest, AddStartPauseResumeStopAndDelete)
{
    // Large enough that the search is likely still running when the pause arrives.
    fs::path tree = BusyTree("busy", 6000);
    auto client = Admin();
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(client->AddCommand("busy search", &id), 1);
    // The same id variable is passed again, and the steps below need it to name the first command
    // still.
    ASSERT_EQ(client->AddCommand("busy search", &id), 0); // duplicate name

    SCA_DupCommand command(User());
    // A command is changed by fetching it, altering the copy and sending the whole copy back, so
    // that the settings not touched here keep their values.
    ASSERT_EQ(client->GetCommand(id, &command), 1);
    command.AddInputDir(tree.c_str());
    ASSERT_EQ(client->SetCommand(id, &command), 1);

    SCA_ULONG taskId = SCA_NONE;
    User()->SetMaxActiveTasks(2);
    ASSERT_EQ(client->StartCommand(id, 1, 0, &taskId), 1);
    ASSERT_NE(taskId, SCA_NONE);
    ASSERT_EQ(client->PauseCommand(id), 1);
    SCA_ULONG state = StatusOf(client.get(), id);
    // On a fast machine the search may be over before the pause reaches it. The steps that need a
    // paused task are then left out, while the rest of the test runs either way.
    if (state == SCA_STATUS_PAUSED) {
        ReportCatcher catcher;
        EXPECT_EQ(client->DeleteCommand(id), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Cannot delete active command - busy search"));
        // Pausing again sends nothing and succeeds.
        EXPECT_EQ(client->PauseCommand(id), 1);
        ASSERT_EQ(client->ResumeCommand(id), 1);
        EXPECT_NE(StatusOf(client.get(), id), SCA_STATUS_PAUSED);
    }
    ASSERT_EQ(client->StopCommand(id), 1);
    EXPECT_NE(WaitDone(taskId), SCA_STATUS_RUNNING);

    SCA_ULONG status = 0, lastTask = 0, lastReport = 0, dup = 0, errors = 0;
    ASSERT_EQ(client->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dup, &errors), 1);
    // The finished task stays known to the command as its last one, under the ID that the start
    // gave back.
    EXPECT_EQ(lastTask, taskId);
    EXPECT_EQ(client->DeleteCommand(id), 1);
    SCA_ULONG count = 99;
    ASSERT_EQ(client->GetCommandCount(&count), 1);
    EXPECT_EQ(count, 0u);
    ReportCatcher catcher;
    EXPECT_EQ(client->DeleteCommand(id), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid command ID"));
}

// Slow searches given full speed: at the slow pace (50 ms after each file)
// each tree below, one directory that one scan thread reads, takes over three
// minutes, at full speed seconds. The first is switched while it scans, the
// second while it waits in the queue; both finish with every set, and their
// status shows the new mode.
TEST_F(AgentCommandTest, SlowSearchesSwitchedToFullSpeedFinishWithTheirWholeReport)
{
    // Each tree holds 2 * 2000 = 4000 files. At 50 ms a file that is 200 seconds, more than the
    // limit of 120 seconds, so a search that stayed slow after the switch fails the test.
    constexpr SCA_ULONG kPairs = 2000;
    constexpr int kFinishLimitMs = 120000;
    auto client = Admin();
    SCA_ULONG ids[2] = {SCA_NONE, SCA_NONE};
    for (int i = 0; i < 2; ++i) {
        const std::string name = "slow " + std::to_string(i);
        const std::string dir = "slow" + std::to_string(i);
        for (SCA_ULONG p = 0; p < kPairs; ++p) {
            // Both files of a pair share a content that no other pair has, in either tree. The
            // report must therefore count 2000 duplicates, one for each pair.
            const std::string content = name + " pair " + std::to_string(p);
            WriteFile(dir + "/a" + std::to_string(p), content);
            WriteFile(dir + "/b" + std::to_string(p), content);
        }
        ASSERT_EQ(client->AddCommand(name.c_str(), &ids[i]), 1);
        SCA_DupCommand command(User());
        ASSERT_EQ(client->GetCommand(ids[i], &command), 1);
        command.AddInputDir(Path(dir).c_str());
        command.SetPerfMode(2);
        ASSERT_EQ(client->SetCommand(ids[i], &command), 1);
    }
    // With one place for active tasks the second command has to wait in the queue, which is the
    // state this test needs it in.
    User()->SetMaxActiveTasks(1);
    SCA_ULONG tasks[2] = {SCA_NONE, SCA_NONE};
    ASSERT_EQ(client->StartCommand(ids[0], 1, 0, &tasks[0]), 1);
    ASSERT_EQ(client->StartCommand(ids[1], 0, 0, &tasks[1]), 1);
    EXPECT_EQ(StatusOf(client.get(), ids[1]), SCA_STATUS_PENDING);
    // Files have been counted, so the first search is really scanning when its mode is changed.
    ASSERT_TRUE(WaitFor([&] { return DebugFigure(client.get(), ids[0], "TotalFiles") > 0; }));
    EXPECT_EQ(DebugFigure(client.get(), ids[0], "PerfMode"), 2u);

    // The waiting command is switched first, while the slow one still holds the only place. In the
    // other order the first could finish early and let the second start before its own switch.
    ASSERT_EQ(client->SetCommandPerfMode(ids[1], 0), 1);
    ASSERT_EQ(client->SetCommandPerfMode(ids[0], 0), 1);
    for (int i = 0; i < 2; ++i) {
        // The mode starts at 9, so that the 0 checked below must have come from the server.
        SCA_ULONG status = 0, lastTask = 0, lastReport = 0, dupFiles = 0, errors = 0, mode = 9;
        SCA_ConfigObj* list = nullptr;
        ASSERT_EQ(
            client->GetCommandStatusFull(ids[i], &status, &lastTask, &lastReport, &dupFiles, &errors, &mode, &list), 1);
        std::unique_ptr<SCA_ConfigObj> owned(list);
        EXPECT_EQ(mode, 0u) << i;
    }

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(WaitDone(tasks[i], kFinishLimitMs), SCA_STATUS_COMPLETED) << i;
        // 4000 files, 2000 duplicates and no errors: the switch may not make the scan skip or
        // repeat a file.
        EXPECT_EQ(DebugFigure(client.get(), ids[i], "TotalFiles"), 2 * kPairs) << i;
        EXPECT_EQ(DebugFigure(client.get(), ids[i], "DupFiles"), kPairs) << i;
        EXPECT_EQ(DebugFigure(client.get(), ids[i], "ErrorCount"), 0u) << i;
    }
}

// Checks that a saved command reaches the file before anything is started, then that the figures
// of the finished search agree in the debug status and in the status poll.
TEST_F(AgentCommandTest, CompletedSearchShowsItsFiguresAndIsSavedAtOnce)
{
    fs::path tree = DupTree("small", 3);
    auto client = Admin();
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(client->AddCommand("small search", &id), 1);
    SCA_DupCommand command(User());
    ASSERT_EQ(client->GetCommand(id, &command), 1);
    command.AddInputDir(tree.c_str());
    ASSERT_EQ(client->SetCommand(id, &command), 1);

    // Saved at once: a fresh configuration read from the file has it.
    SCA_DupConfigUser reread(m_ctrl->GetConfig(), m_ctrl->GetParams());
    ASSERT_TRUE(reread.Init(m_ctrl->GetConfig(), nullptr));
    ASSERT_TRUE(reread.LoadConfig(m_ctrl->GetConfig()));
    EXPECT_TRUE(reread.IsCommandExists("small search"));

    SCA_ULONG taskId = SCA_NONE;
    ASSERT_EQ(client->StartCommand(id, 1, 0, &taskId), 1);
    SCA_ULONG final = WaitDone(taskId);
    EXPECT_TRUE(final == SCA_STATUS_COMPLETED || final == SCA_STATUS_COMPLETED_ERRORS) << final;

    SCA_ConfigObj* debug = nullptr;
    ASSERT_EQ(client->GetCommandDebugStatus(id, &debug), 1);
    std::unique_ptr<SCA_ConfigObj> owned(debug);
    EXPECT_EQ(debug->GetFieldCount(), 20u);
    SCA_ULONG dupFiles = 0;
    EXPECT_TRUE(debug->GetField("DupFiles", &dupFiles));
    EXPECT_EQ(dupFiles, 3u); // one duplicate of each pair

    StatusEx s = Poll(client.get());
    SCA_ConfigObj* child = nullptr;
    ASSERT_TRUE(s.commands->GetField(std::to_string(id).c_str(), &child));
    EXPECT_STREQ(child->GetFieldText("StatusString"), "Completed");
    EXPECT_NE(std::string(child->GetFieldText("Performance")).find("Files/Sec"), std::string::npos);

    // Stopping a finished task sends nothing and succeeds.
    EXPECT_EQ(client->StopCommand(id), 1);
    EXPECT_EQ(client->StopTask(taskId), 1);
}

// Waits (at most 30 s) until the command is no longer active.
void WaitEnded(SCA_PelimorInterface* client, SCA_ULONG id)
{
    for (int i = 0; i < 300; ++i) {
        SCA_ULONG status = 0, task = 0;
        ASSERT_EQ(client->GetCommandStatus(id, &status, &task), 1);
        if (!SCA_DupTask::IsActiveState(status))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the search did not end";
}

// Starts the command and waits until its task has ended.
void StartAndWait(SCA_PelimorInterface* client, SCA_ULONG id)
{
    SCA_ULONG taskId = SCA_NONE;
    ASSERT_EQ(client->StartCommand(id, 1, 0, &taskId), 1);
    WaitEnded(client, id);
}

// --- Names in the log.

// A name a client gives reaches the log escaped as shown text: a direction
// mark there would show the line reordered ("evil<U+202E>txt-exe - add
// command" reads "evildnammoc dda - exe-txt" in the client's lower pane).
// Each case does what logs a name and names the line it wrote.
struct LoggedNameCase {
    std::string name;
    // Does the operation with the hostile name; plainId is a command named
    // "plain", hostileId one named with the hostile name (SCA_NONE for none).
    std::function<void(SCA_PelimorInterface*, SCA_ULONG plainId, SCA_ULONG hostileId, const char* hostile)> run;
    bool hostileCommand; // whether the case needs the command of that name first
    // Must contain "%s" once: the test puts the escaped name there and looks for the result among
    // the caught messages.
    std::string line; // the line, "%s" for the name
    friend void PrintTo(const LoggedNameCase& c, std::ostream* os) { *os << c.name; }
};

// The three bytes e2 80 ae are U+202E in UTF-8, the mark that turns the following text right to
// left. The second constant is how the log must show it: a backslash, u202e, and the rest of the
// name unchanged.
constexpr char kMarkedName[] = "evil\xe2\x80\xaetxt-exe";
constexpr char kMarkedShown[] = "evil\\u202etxt-exe";

class AgentLoggedNameTest : public AgentCommandTest, public testing::WithParamInterface<LoggedNameCase> {};

// Prepares the commands, runs the operation of the case and looks for its line with the escaped
// name. Then no caught message at all may hold the raw mark, so another line written by the same
// operation is covered too.
TEST_P(AgentLoggedNameTest, NameIsEscapedInTheLogLine)
{
    const LoggedNameCase& c = GetParam();
    auto client = Admin();
    SCA_ULONG plainId = SCA_NONE, hostileId = SCA_NONE;
    ASSERT_EQ(client->AddCommand("plain", &plainId), 1);
    if (c.hostileCommand) {
        ASSERT_EQ(client->AddCommand(kMarkedName, &hostileId), 1);
        // Two equal files give the started cases an input directory with something to find.
        WriteFile("small/a.txt", "same\n");
        WriteFile("small/b.txt", "same\n");
        SCA_DupCommand command(User());
        ASSERT_EQ(client->GetCommand(hostileId, &command), 1);
        command.AddInputDir(Path("small").c_str());
        ASSERT_EQ(client->SetCommand(hostileId, &command), 1);
    }
    // Created after the preparation, because adding and saving the hostile command writes lines
    // with its name too, and those must not be taken for the line of the case.
    ReportCatcher catcher;
    c.run(client.get(), plainId, hostileId, kMarkedName);
    std::string expected = c.line;
    // The replacement covers the two characters of "%s".
    expected.replace(expected.find("%s"), 2, kMarkedShown);
    EXPECT_TRUE(catcher.HasText(expected)) << expected;
    for (const ReportCatcher::Entry& e : catcher.Entries())
        EXPECT_EQ(e.text.find("\xe2\x80\xae"), std::string::npos) << e.text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AgentLoggedNameTest,
    testing::Values(
        LoggedNameCase{"add command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG, const char* name) {
                           SCA_ULONG id = SCA_NONE;
                           EXPECT_EQ(cl->AddCommand(name, &id), 1);
                       },
                       false, "%s - add command"},
        LoggedNameCase{"add command of a name taken",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG, const char* name) {
                           SCA_ULONG id = SCA_NONE;
                           EXPECT_EQ(cl->AddCommand(name, &id), 0);
                       },
                       true, "Duplicate command name - %s"},
        LoggedNameCase{"save command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) {
                           // A configuration made here, apart from the server's. The command is
                           // then filled from the server's answer alone, as in a client on another
                           // machine.
                           SPP_Config config;
                           SCA_DupConfigUser user(&config, nullptr);
                           SCA_DupCommand command(&user);
                           ASSERT_EQ(cl->GetCommand(id, &command), 1);
                           EXPECT_EQ(cl->SetCommand(id, &command), 1);
                       },
                       true, "%s - save command"},
        LoggedNameCase{"save command under a name taken",
                       [](SCA_PelimorInterface* cl, SCA_ULONG plain, SCA_ULONG, const char* name) {
                           SPP_Config config;
                           SCA_DupConfigUser user(&config, nullptr);
                           SCA_DupCommand command(&user);
                           ASSERT_EQ(cl->GetCommand(plain, &command), 1);
                           command.SetName(name);
                           EXPECT_EQ(cl->SetCommand(plain, &command), 0);
                       },
                       true, "Duplicate command name - %s"},
        LoggedNameCase{"copy command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG plain, SCA_ULONG, const char* name) {
                           SCA_ULONG id = SCA_NONE;
                           EXPECT_EQ(cl->CopyCommand(plain, name, &id), 1);
                       },
                       false, " to - %s"},
        LoggedNameCase{"copy command to a name taken",
                       [](SCA_PelimorInterface* cl, SCA_ULONG plain, SCA_ULONG, const char* name) {
                           SCA_ULONG id = SCA_NONE;
                           EXPECT_EQ(cl->CopyCommand(plain, name, &id), 0);
                       },
                       true, "Duplicate command name - %s"},
        LoggedNameCase{"rename command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG plain, SCA_ULONG, const char* name) {
                           EXPECT_EQ(cl->RenameCommand(plain, name), 1);
                       },
                       false, " to - %s"},
        LoggedNameCase{
            "delete command",
            [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) { EXPECT_EQ(cl->DeleteCommand(id), 1); },
            true, "%s - delete command"},
        LoggedNameCase{
            "stop of a command never started",
            [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) { EXPECT_EQ(cl->StopCommand(id), 0); },
            true, "Command is not active - %s"},
        LoggedNameCase{"results of a command never started",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) {
                           // The call fails, so the pointer normally stays null, and deleting null
                           // does nothing.
                           SCA_ConfigObj* results = nullptr;
                           EXPECT_EQ(cl->GetCommandResultsObj(id, &results), 0);
                           delete results;
                       },
                       true, "%s - command is not active"},
        LoggedNameCase{"report of a command never started",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) {
                           SCA_ConfigObj* report = nullptr;
                           EXPECT_EQ(cl->GetCommandReportObj(id, &report), 0);
                           delete report;
                       },
                       true, "No reports for command - %s"},
        LoggedNameCase{"stop of a batch command not listed",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG, const char* name) {
                           EXPECT_EQ(cl->StopBatchCommand(name), 0);
                       },
                       false, "Invalid batch command name - %s"},
        LoggedNameCase{"start command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) { StartAndWait(cl, id); },
                       true, "%s - Start Command (TaskId="},
        LoggedNameCase{"task of a started command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) { StartAndWait(cl, id); },
                       true, "%s - start command"},
        LoggedNameCase{"end of a started command",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG id, const char*) { StartAndWait(cl, id); },
                       true, "%s - stop command"},
        LoggedNameCase{"start of a command without inputs",
                       [](SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG, const char* name) {
                           SCA_ULONG id = SCA_NONE, taskId = SCA_NONE;
                           ASSERT_EQ(cl->AddCommand(name, &id), 1);
                           // The result is left unchecked on purpose: the case is about the line
                           // that gets written, and WaitEnded allows for a task that reports it
                           // after the call has returned.
                           cl->StartCommand(id, 1, 0, &taskId);
                           WaitEnded(cl, id);
                       },
                       false, "%s - cannot start command, no input directories specified."}),
    [](const testing::TestParamInfo<LoggedNameCase>& info) { return CaseName(info.param.name); });

// --- The names of new commands and jobs.

// Every control port operation that gives a command or a periodic job a new
// name holds it to the rule the web, the client and pelimor hold it to: a
// command's name is the name of its exported file (no \\ / . : * ? < > " nor
// a control character), a job's holds no control character. A refused name
// changes nothing; a name a command or job holds from before stays when it
// is saved unchanged.
struct NewNameCase {
    // Used as the test name directly, without CaseName, so it may hold letters and digits only.
    // The text tried as a name is in given.
    std::string name;
    std::string given;
    // Gives the name through one operation; 1 when the server took it.
    // held is a command named "held" (job "held" naming it).
    std::function<int(SCA_PelimorInterface*, SCA_ULONG held, SCA_ULONG heldJob, const char* name)> give;
    bool taken;
    friend void PrintTo(const NewNameCase& c, std::ostream* os) { *os << c.name; }
};

class AgentNewNameTest : public AgentCommandTest, public testing::WithParamInterface<NewNameCase> {
protected:
    // The names the server holds, commands then jobs.
    std::vector<std::string> Names()
    {
        // The word in front keeps a command and a job of the same name apart, as with "held",
        // which the test gives to both.
        std::vector<std::string> names;
        for (auto& item : *User()->GetCommandList())
            names.push_back(std::string("command ") + item.element->GetName());
        for (auto& item : *User()->GetPeriodicJobs())
            names.push_back(std::string("job ") + item.element->GetJobName());
        return names;
    }
};

TEST_P(AgentNewNameTest, IsHeldToTheRuleOfEveryDoor)
{
    const NewNameCase& c = GetParam();
    auto client = Admin();
    SCA_ULONG held = SCA_NONE;
    ASSERT_EQ(client->AddCommand("held", &held), 1);
    SCA_PeriodicJob job("held");
    // Disabled, so that the job cannot start its command while the names are compared.
    job.SetEnabled(0);
    job.AddCommand(held);
    ASSERT_EQ(client->AddPeriodicJob("held", &job), 1);
    // The server holds one job at this point, so the loop ends with its ID.
    SCA_ULONG heldJob = SCA_NONE;
    for (auto& item : *User()->GetPeriodicJobs())
        heldJob = item.element->GetJobId();
    const std::vector<std::string> before = Names();
    ReportCatcher catcher;
    // The helpers give -1 when they could not even fetch what they should change. That equals
    // neither 0 nor 1, so a broken setup cannot pass for a refusal.
    EXPECT_EQ(c.give(client.get(), held, heldJob, c.given.c_str()), c.taken ? 1 : 0);
    if (!c.taken) {
        // Comparing the whole list also shows a refused copy or job that was added all the same,
        // not just a changed name.
        EXPECT_EQ(Names(), before);
        // The refusal quotes the name in its escaped form, so a tab or newline in it cannot break
        // the log line.
        EXPECT_TRUE(catcher.HasText("name - " + SCA_ShownText(c.given) + ": the name "));
    }
}

// Planted as a configuration may hold it from before: saved unchanged, the
// command and the job keep it.
TEST_F(AgentCommandTest, NamesHeldFromBeforeStayWhenSavedUnchanged)
{
    auto client = Admin();
    // Breaks both rules at once: the colon and the tab are refused in a command's name, and the
    // tab in a job's.
    const char kHeld[] = "old: tab\there";
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(client->AddCommand("plain", &id), 1);
    SCA_PeriodicJob job("plain");
    job.SetEnabled(0);
    ASSERT_EQ(client->AddPeriodicJob("plain", &job), 1);
    SCA_ULONG jobId = SCA_NONE;
    {
        SCA_DupCommand* c = nullptr;
        ASSERT_TRUE(User()->GetCommandList()->GetCommand(id, &c) && c);
        // Set on the server's own list and not through the client, since the control port would
        // refuse this name.
        ASSERT_TRUE(User()->GetCommandList()->RenameCommand(id, kHeld));
        for (auto& item : *User()->GetPeriodicJobs()) {
            jobId = item.element->GetJobId();
            // The list keeps a name for the job beside the one in the job itself, so both are set.
            // With just one of them changed, the save below could look like a renaming and be
            // refused.
            ASSERT_TRUE(User()->GetPeriodicJobs()->SetItemName(jobId, kHeld));
            item.element->SetJobName(kHeld);
        }
    }
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    ASSERT_EQ(client->GetCommand(id, &command), 1);
    EXPECT_EQ(client->SetCommand(id, &command), 1);
    SCA_PeriodicJob stored;
    ASSERT_EQ(client->GetPeriodicJob(jobId, &stored), 1);
    EXPECT_EQ(client->SetPeriodicJob(jobId, &stored), 1);
    // Looked up again after the save, so the check reads what the list holds now.
    SCA_DupCommand* c = nullptr;
    ASSERT_TRUE(User()->GetCommandList()->GetCommand(id, &c) && c);
    EXPECT_STREQ(c->GetName(), kHeld);
    EXPECT_STREQ(User()->GetPeriodicJobs()->GetHead()->element->GetJobName(), kHeld);
}

// This helper and the five after it share the signature of NewNameCase::give, so that one test
// body can drive each of them. Parameters a helper has no use for are left unnamed.
int AddCommandNamed(SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG, const char* name)
{
    SCA_ULONG id = SCA_NONE;
    return cl->AddCommand(name, &id);
}

int CopyCommandTo(SCA_PelimorInterface* cl, SCA_ULONG held, SCA_ULONG, const char* name)
{
    SCA_ULONG id = SCA_NONE;
    return cl->CopyCommand(held, name, &id);
}

int RenameCommandTo(SCA_PelimorInterface* cl, SCA_ULONG held, SCA_ULONG, const char* name)
{
    return cl->RenameCommand(held, name);
}

// Renames by saving: the command is fetched, given the new name and sent back under its old ID.
// This is a separate way in from RenameCommand and needs the same check.
int SaveCommandNamed(SCA_PelimorInterface* cl, SCA_ULONG held, SCA_ULONG, const char* name)
{
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user);
    if (cl->GetCommand(held, &command) != 1)
        return -1;
    command.SetName(name);
    return cl->SetCommand(held, &command);
}

int AddJobNamed(SCA_PelimorInterface* cl, SCA_ULONG held, SCA_ULONG, const char* name)
{
    // The name goes in twice, in the job and as the argument of the call, so the two agree and the
    // rule is the only reason for a refusal.
    SCA_PeriodicJob job(name);
    job.SetEnabled(0);
    job.AddCommand(held);
    return cl->AddPeriodicJob(name, &job);
}

int SaveJobNamed(SCA_PelimorInterface* cl, SCA_ULONG, SCA_ULONG heldJob, const char* name)
{
    SCA_PeriodicJob job;
    if (cl->GetPeriodicJob(heldJob, &job) != 1)
        return -1;
    job.SetJobName(name);
    return cl->SetPeriodicJob(heldJob, &job);
}

// A colon is refused for a command but taken for a job. The name of blanks holds U+200F, a mark
// that shows nothing, between two spaces, and "job\xc2\x85" ends in the control character U+0085.
// The accented letter in "Photos caf\xc3\xa9" must pass, so the rule cannot simply refuse bytes
// above 127.
INSTANTIATE_TEST_SUITE_P(Doors, AgentNewNameTest,
                         testing::Values(NewNameCase{"AddCommandWithBackslash", "back\\slash", AddCommandNamed, false},
                                         NewNameCase{"AddCommandWithColon", "a:b", AddCommandNamed, false},
                                         NewNameCase{"AddCommandWithTab", "a\tb", AddCommandNamed, false},
                                         NewNameCase{"AddCommandOfBlanks", " \xe2\x80\x8f ", AddCommandNamed, false},
                                         NewNameCase{"AddCommandPlain", "Photos caf\xc3\xa9", AddCommandNamed, true},
                                         NewNameCase{"CopyCommandToColon", "copy: x", CopyCommandTo, false},
                                         NewNameCase{"RenameCommandToSlash", "a/b", RenameCommandTo, false},
                                         NewNameCase{"RenameCommandPlain", "renamed", RenameCommandTo, true},
                                         NewNameCase{"SaveCommandUnderAQuestionMark", "what?", SaveCommandNamed, false},
                                         NewNameCase{"SaveCommandUnderAPlainName", "saved", SaveCommandNamed, true},
                                         NewNameCase{"AddJobWithNewline", "job\nline", AddJobNamed, false},
                                         NewNameCase{"AddJobWithC1Control", "job\xc2\x85", AddJobNamed, false},
                                         NewNameCase{"AddJobWithColon", "job: nightly", AddJobNamed, true},
                                         NewNameCase{"SaveJobWithTab", "job\tx", SaveJobNamed, false},
                                         NewNameCase{"SaveJobPlain", "weekly", SaveJobNamed, true}),
                         [](const testing::TestParamInfo<NewNameCase>& info) { return info.param.name; });

} // namespace
} // namespace pelmr_test
