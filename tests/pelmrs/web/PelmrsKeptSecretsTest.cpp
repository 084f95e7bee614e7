// Stored passwords of a real "pelmrs -console" stay with the server they were
// given for, on both doors: the control port (SetupSmtpServer, the user
// configuration, the share list) and the web's mail and database pages. The
// tester's own servers note every password they are offered: an SMTP sink,
// and a listener that speaks PostgreSQL's start-up as far as the password.
#include "LoadedConfig.h"
#include "PgPasswordTrap.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_NetDiskList.h"
#include "SCA_NetShareList.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SCA_SppUserList.h"
#include "SPP_Config.h"
#include "ServerProcess.h"
#include "SmtpSink.h"
#include "TestCaseName.h"
#include "TestRegex.h"
#include "WebServerFixture.h"

#include <cstring>
#include <tuple>

namespace pelmr_test {
namespace {

constexpr char kMailSecret[] = "Stored-Mail-Secret-5";
constexpr char kOdbcSecret[] = "Stored-Odbc-Secret-8";
constexpr char kShareSecret[] = "Stored-Share-Secret-3";
constexpr char kPlaceholder[] = "********";
// A listed user who may change the settings (the mail server among them)
// and nothing else.
constexpr char kSettingsUser[] = "settings-admin";
constexpr char kSettingsPassword[] = "Settings-Login-1";
// The parts the desktop client's options dialog saves.
constexpr SCA_ULONG kOptionsParts = 0x8421;

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The mail settings that say where the password goes, and the password.
using MailPlace = std::tuple<std::string, unsigned, std::string, SCA_ULONG, int, std::string>;

class KeptSecretsTest : public WebServerTest {
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_logins = Path("logins.txt");
        fs::create_directories(Path("mail"));
        m_sink = std::make_unique<SmtpSink>(std::vector<std::string>{"--out", Path("mail").string(), "--auth",
                                                                     std::string("mailer:") + kMailSecret, "--auth-log",
                                                                     m_logins.string()});
        ASSERT_NE(m_sink->Port(), 0u);
        EditUser([](SCA_DupConfigUser& u) {
            SCA_SppUser* user = nullptr;
            ASSERT_TRUE(
                u.GetUserList()->AddUser(kSettingsUser, kSettingsPassword, SCA_PERM_CONFIG | SCA_PERM_SERVER, &user));
        });
    }

    void TearDown() override
    {
        m_control.reset();
        if (m_server) {
            kill(m_server->Pid(), SIGTERM);
            m_server->WaitExit();
        }
        Sandbox::TearDown();
    }

    unsigned SinkPort() const { return m_sink->Port(); }
    // Every login the sink was offered: "tls 0|1 <account> <password>" lines.
    std::string Logins() const { return ReadAll(m_logins); }

    // The mail settings stored before the start: the sink, logging in as
    // "mailer" with the stored password, plain SMTP; then changed by differ.
    void StoreMail(const std::function<void(SCA_DupConfigUser&)>& differ = {})
    {
        EditUser([&](SCA_DupConfigUser& u) {
            u.SetEnableEmail(1);
            u.SetEmailServer("127.0.0.1");
            u.SetEmailServerPort(static_cast<SCA_USHORT>(SinkPort()));
            u.SetEmailAccount("mailer");
            u.SetEmailPassword(kMailSecret);
            u.SetEmailAddress("pelmr@example.org");
            u.SetEmailConnectMode(0);
            u.SetEmailSecureConnect(0);
            u.SetEmailLogin(1);
            if (differ)
                differ(u);
        });
    }

    void StartServer() { ASSERT_NO_FATAL_FAILURE(StartConsole()); }

    void ReadUser(const std::function<void(SCA_DupConfigUser&)>& read)
    {
        UseLoadedConfig([&](SPP_Config&, SCA_DupConfigUser& user) { read(user); });
    }

    MailPlace SavedMail()
    {
        MailPlace place;
        ReadUser([&](SCA_DupConfigUser& u) {
            place = {u.GetEmailServer(),      u.GetEmailServerPort(),    u.GetEmailAccount(),
                     u.GetEmailConnectMode(), u.GetEmailSecureConnect(), u.GetEmailPassword()};
        });
        return place;
    }

    // The control port as the settings user.
    SCA_PelimorInterface* Control()
    {
        if (!m_control) {
            fs::path home = Path("client");
            fs::create_directories(home);
            setenv("PELMR_HOME", home.c_str(), 1);
            m_control = std::make_unique<SCA_PelimorInterface>();
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            bool ok =
                m_control->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->StartedPort()), 30000, &error) &&
                m_control->Login(kSettingsUser, kSettingsPassword, &status, &userId, &permissions) && status == 1;
            setenv("PELMR_HOME", Home().c_str(), 1);
            EXPECT_TRUE(ok) << error;
        }
        return m_control.get();
    }

    // The user configuration as a client reads it (secrets as the
    // placeholder), changed by edit and sent back with the parts given.
    int SendUserConfig(SCA_ULONG parts, const std::function<void(SCA_ConfigObj*)>& edit)
    {
        SCA_ConfigObj* got = nullptr;
        EXPECT_EQ(Control()->GetUserConfig(&got), 1);
        std::unique_ptr<SCA_ConfigObj> config(got);
        if (!config)
            return -1;
        edit(config.get());
        return Control()->SetUserConfig(config.get(), parts);
    }

    // --- The web, as the server's account (listed users log in to the web
    // through the system logon only).

    std::string WebLogin()
    {
        HttpAnswer a = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
        std::smatch m;
        std::string cookie = a.Header("Set-Cookie");
        return std::regex_search(cookie, m, std::regex("^sid=([0-9a-f]{32});")) ? std::string(m[1]) : "";
    }

    HttpAnswer Get(const std::string& sid, const std::string& page) { return Http(page, {"-H", "Cookie: sid=" + sid}); }

    std::string Token(const std::string& sid, const std::string& page, const char* pattern)
    {
        std::smatch m;
        std::string body = Get(sid, page).body;
        return std::regex_search(body, m, std::regex(pattern)) ? std::string(m[1]) : "";
    }

    HttpAnswer Post(const std::string& sid, const std::string& page,
                    const std::vector<std::pair<std::string, std::string>>& fields)
    {
        std::vector<std::string> args{"-H", "Cookie: sid=" + sid, "--data-urlencode",
                                      "token=" + Token(sid, page, "name='token' value='([0-9a-f]+)'")};
        for (const auto& f : fields)
            args.insert(args.end(), {"--data-urlencode", f.first + "=" + f.second});
        return Http(page, args);
    }

    // One of the settings page's acting links (the connection tests).
    HttpAnswer Act(const std::string& sid, const std::string& page)
    {
        return Get(sid, page + "?token=" + Token(sid, "settings", "\\?token=([0-9a-f]+)'"));
    }

    // The mail form as a browser sends it: the sink, account "mailer",
    // plain SMTP (no secure-connect box), the login on.
    std::vector<std::pair<std::string, std::string>> MailForm(const std::string& password)
    {
        return {{"smtp_enable", "on"},
                {"smtp_server", "127.0.0.1"},
                {"smtp_port", std::to_string(SinkPort())},
                {"smtp_login", "on"},
                {"smtp_user", "mailer"},
                {"smtp_password", password},
                {"smtp_connect_mode", "0"},
                {"smtp_email_address", "pelmr@example.org"}};
    }

    fs::path m_logins;
    std::unique_ptr<SmtpSink> m_sink;
    std::unique_ptr<SCA_PelimorInterface> m_control;
};

// --- Mail: each door asks for the sink with the placeholder, while the
// stored settings differ from that in one field.

struct MailCase {
    const char* name;
    std::function<void(SCA_DupConfigUser&, unsigned sinkPort)> differ;
    friend void PrintTo(const MailCase& c, std::ostream* os) { *os << c.name; }
};

class MailPlaceTest : public KeptSecretsTest, public testing::WithParamInterface<MailCase> {};

TEST_P(MailPlaceTest, ChangedPlaceIsNeverSentTheStoredPassword)
{
    StoreMail([&](SCA_DupConfigUser& u) { GetParam().differ(u, SinkPort()); });
    StartServer();
    const MailPlace stored = SavedMail();

    SCA_ULONG status = 9;
    ASSERT_EQ(Control()->SetupSmtpServer("127.0.0.1", "mailer", kPlaceholder, "pelmr@example.org", SinkPort(), 0, 0, 1,
                                         1, &status),
              1);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(SendUserConfig(kOptionsParts,
                             [&](SCA_ConfigObj* c) {
                                 c->SetField("EmailServer", "127.0.0.1");
                                 c->SetField("EmailServerPort", static_cast<SCA_ULONG>(SinkPort()));
                                 c->SetField("EmailAccount", "mailer");
                                 c->SetField("EmailConnectMode", static_cast<SCA_ULONG>(0));
                                 c->SetField("EmailSecureConnect", static_cast<SCA_LONG>(0));
                             }),
              0);
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    HttpAnswer web = Post(sid, "setup_smtp", MailForm(kPlaceholder));
    EXPECT_TRUE(web.Has("The stored SMTP user password is kept only for the same server")) << web.body;

    EXPECT_EQ(SavedMail(), stored);
    EXPECT_EQ(Logins(), "");

    // Given again, the password goes where the caller says (and the sink
    // notes what it is sent).
    ASSERT_EQ(Control()->SetupSmtpServer("127.0.0.1", "mailer", kMailSecret, "pelmr@example.org", SinkPort(), 0, 0, 1,
                                         1, &status),
              1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(Logins(), std::string("tls 0 mailer ") + kMailSecret + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    StoredFor, MailPlaceTest,
    testing::Values(MailCase{"AnotherServer",
                             [](SCA_DupConfigUser& u, unsigned) { u.SetEmailServer("mail.example.org"); }},
                    MailCase{"AnotherPort", [](SCA_DupConfigUser& u,
                                               unsigned port) { u.SetEmailServerPort(port == 587 ? 465 : 587); }},
                    MailCase{"AnotherAccount", [](SCA_DupConfigUser& u, unsigned) { u.SetEmailAccount("owner"); }},
                    MailCase{"StartTlsRequired", [](SCA_DupConfigUser& u, unsigned) { u.SetEmailConnectMode(1); }},
                    MailCase{"SecureConnectOn", [](SCA_DupConfigUser& u, unsigned) { u.SetEmailSecureConnect(1); }}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST_F(KeptSecretsTest, UnchangedMailPlaceKeepsThePasswordOnEveryDoor)
{
    StoreMail();
    StartServer();
    SCA_ULONG status = 9;
    ASSERT_EQ(Control()->SetupSmtpServer("127.0.0.1", "mailer", kPlaceholder, "pelmr@example.org", SinkPort(), 0, 0, 1,
                                         1, &status),
              1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(SendUserConfig(kOptionsParts, [](SCA_ConfigObj*) {}), 1);
    ASSERT_EQ(Control()->TestSmtpServer(&status), 1);
    EXPECT_EQ(status, 1u);
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    HttpAnswer web = Post(sid, "setup_smtp", MailForm(kPlaceholder));
    EXPECT_TRUE(web.Has("Would you like to test the SMTP server now?")) << web.body;
    EXPECT_TRUE(Act(sid, "test_smtp").Has("Successfully connected to the specified SMTP server."))
        << m_server->Output();

    EXPECT_EQ(std::get<5>(SavedMail()), kMailSecret);
    const std::string login = std::string("tls 0 mailer ") + kMailSecret + "\n";
    EXPECT_EQ(Logins(), login + login + login);
}

// With the login off the new server is sent no password: the stored one is
// dropped rather than refused, and nothing is sent.
TEST_F(KeptSecretsTest, MailServerChangedWithTheLoginOffDropsTheStoredPassword)
{
    StoreMail([](SCA_DupConfigUser& u) { u.SetEmailServer("mail.example.org"); });
    StartServer();
    SCA_ULONG status = 9;
    ASSERT_EQ(Control()->SetupSmtpServer("127.0.0.1", "mailer", kPlaceholder, "pelmr@example.org", SinkPort(), 0, 0, 0,
                                         0, &status),
              1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(SavedMail(), MailPlace("127.0.0.1", SinkPort(), "mailer", 0, 0, ""));
}

// A configuration put in place whole (a restore holds the placeholder) for
// another mail server is taken, without the stored password.
TEST_F(KeptSecretsTest, WholeConfigurationForAnotherMailServerComesWithoutThePassword)
{
    StoreMail([](SCA_DupConfigUser& u) { u.SetEmailServer("mail.example.org"); });
    StartServer();
    EXPECT_EQ(SendUserConfig(SCA_DUP_CFG_ALL,
                             [](SCA_ConfigObj* c) {
                                 EXPECT_STREQ(c->GetFieldText("EmailPassword"), kPlaceholder);
                                 c->SetField("EmailServer", "127.0.0.1");
                             }),
              1);
    EXPECT_EQ(SavedMail(), MailPlace("127.0.0.1", SinkPort(), "mailer", 0, 0, ""));
    EXPECT_NE(m_server->Output().find("the e-mail password is left empty"), std::string::npos) << m_server->Output();
}

// --- The database: the web's test connects to the stored data source.

TEST_F(KeptSecretsTest, DatabasePasswordStaysWithItsDataSource)
{
    PgPasswordTrap stored, other;
    ASSERT_NE(stored.Port(), 0);
    ASSERT_NE(other.Port(), 0);
    EditUser([&](SCA_DupConfigUser& u) {
        u.SetEnableOdbc(1);
        u.SetOdbcDataSource(stored.DataSource().c_str());
        u.SetOdbcUser("dbuser");
        u.SetOdbcPassword(kOdbcSecret);
    });
    StartServer();
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    auto form = [&](const std::string& source, const std::string& password) {
        return std::vector<std::pair<std::string, std::string>>{
            {"odbc_enable", "on"}, {"odbc_data_source", source}, {"odbc_user", "dbuser"}, {"odbc_password", password}};
    };

    HttpAnswer web = Post(sid, "setup_odbc", form(other.DataSource(), kPlaceholder));
    EXPECT_TRUE(web.Has("The stored ODBC password is kept only for the same data source")) << web.body;
    EXPECT_EQ(SendUserConfig(kOptionsParts,
                             [&](SCA_ConfigObj* c) { c->SetField("OdbcDataSource", other.DataSource().c_str()); }),
              0);
    // The test reaches the stored data source, with its password.
    EXPECT_TRUE(Act(sid, "test_odbc").Has("Unable to connect to the specified ODBC data source."));
    EXPECT_EQ(stored.Passwords(), std::string(kOdbcSecret) + "\n");
    EXPECT_EQ(other.Passwords(), "");

    // The same source keeps it; another one takes the password given.
    web = Post(sid, "setup_odbc", form(stored.DataSource(), kPlaceholder));
    EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
    web = Post(sid, "setup_odbc", form(other.DataSource(), "Given-Odbc-Secret"));
    EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
    Act(sid, "test_odbc");
    EXPECT_EQ(other.Passwords(), "Given-Odbc-Secret\n");
    EXPECT_EQ(stored.Passwords(), std::string(kOdbcSecret) + "\n");
}

// --- A password inside the data source, a connection string as the README
// offers it: a secret like the password field. The web's test connects to
// the stored data source with what it holds.

constexpr char kSourceSecret[] = "Source-Odbc-Secret-6";

std::string WithPassword(const std::string& source, const std::string& key, const std::string& value)
{
    return source + ";" + key + "=" + value;
}

// Every name and value of a tree, children inside.
std::string AnswerText(SCA_ConfigObj* obj)
{
    std::string text;
    for (SCA_Field* f = obj ? obj->GetHead() : nullptr; f; f = f->GetNext()) {
        text.append(f->GetName()).append("=");
        if (f->IsConfigObj())
            text.append("{").append(AnswerText(static_cast<SCA_ConfigObj*>(f))).append("}");
        else if (f->GetValue())
            text.append(f->GetValue(), f->GetValueLength());
        text.append("\n");
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> OdbcForm(const std::string& source)
{
    return {{"odbc_enable", "on"}, {"odbc_data_source", source}, {"odbc_user", "dbuser"}, {"odbc_password", ""}};
}

// The web's mail and database forms saved while the key file is gone,
// another data root's or damaged: each save puts the key back, and after a
// stop and a start the mail password still logs in to the sink and the
// database passwords (the field's and the one inside the data source) still
// reach their listener, one key sealing the whole data root.
TEST_F(KeptSecretsTest, WebSavesUnderAChangedKeyFileKeepEveryPasswordWorking)
{
    PgPasswordTrap trap;
    ASSERT_NE(trap.Port(), 0);
    StoreMail();
    StartServer();
    const fs::path keyPath = Home() / "secret.key";
    const std::string key = ReadAll(keyPath);
    ASSERT_EQ(key.size(), static_cast<std::size_t>(SCA_SECRET_KEY_SIZE));
    const std::string stranger(SCA_SECRET_KEY_SIZE, '\x2a');
    const std::vector<std::pair<const char*, std::function<void()>>> events{
        {"taken away", [&] { fs::remove(keyPath); }},
        {"another data root's",
         [&] {
             fs::remove(keyPath);
             std::ofstream(keyPath, std::ios::binary) << stranger;
         }},
        {"damaged", [&] { std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << "damaged"; }}};
    // Passwords that look like the system's own markers.
    const std::string odbcPassword = "PMS1:Odbc-Secret";
    const std::string sourcePassword = "PMSC:Source-Secret";
    const std::string source = WithPassword(trap.DataSource(), "password", sourcePassword);
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    // The same mail settings saved again leave the file as it was, its
    // sealed password byte for byte.
    const std::string stored = ReadAll(Home() / "user.conf");
    HttpAnswer same = Post(sid, "setup_smtp", MailForm(kMailSecret));
    EXPECT_TRUE(same.Has("Would you like to test the SMTP server now?")) << same.body;
    EXPECT_EQ(ReadAll(Home() / "user.conf"), stored);
    for (const auto& [name, spoil] : events) {
        SCOPED_TRACE(name);
        spoil();
        // The same mail password again.
        HttpAnswer web = Post(sid, "setup_smtp", MailForm(kMailSecret));
        EXPECT_TRUE(web.Has("Would you like to test the SMTP server now?")) << web.body;
        EXPECT_EQ(ReadAll(keyPath), key);
        spoil();
        web = Post(sid, "setup_odbc",
                   {{"odbc_enable", "on"},
                    {"odbc_data_source", source},
                    {"odbc_user", "dbuser"},
                    {"odbc_password", odbcPassword}});
        EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
        EXPECT_EQ(ReadAll(keyPath), key);
    }
    m_control.reset();
    ASSERT_EQ(m_server->Stop(), 0) << m_server->Output();
    m_server.reset();
    EXPECT_EQ(ReadAll(keyPath), key);
    std::string problem;
    EXPECT_TRUE(SCA_DupSealedSecrets::CheckDataRoot(&problem)) << problem;

    StartServer();
    sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    EXPECT_TRUE(Act(sid, "test_smtp").Has("Successfully connected to the specified SMTP server."))
        << m_server->Output();
    Act(sid, "test_odbc");
    EXPECT_TRUE(trap.Passwords().find(odbcPassword) != std::string::npos ||
                trap.Passwords().find(sourcePassword) != std::string::npos)
        << trap.Passwords();
    ReadUser([&](SCA_DupConfigUser& u) {
        EXPECT_STREQ(u.GetEmailPassword(), kMailSecret);
        EXPECT_EQ(u.GetOdbcPassword(), odbcPassword);
        EXPECT_EQ(std::string(u.GetOdbcDataSource()), source);
    });
}

TEST_F(KeptSecretsTest, PasswordInTheDataSourceStaysWithItsDataSource)
{
    PgPasswordTrap stored, other;
    ASSERT_NE(stored.Port(), 0);
    ASSERT_NE(other.Port(), 0);
    const std::string storedSource = WithPassword(stored.DataSource(), "Pwd", kSourceSecret);
    EditUser([&](SCA_DupConfigUser& u) {
        u.SetEnableOdbc(1);
        u.SetOdbcDataSource(storedSource.c_str());
        u.SetOdbcUser("dbuser");
    });
    StartServer();
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    // Both doors show it as the placeholder in its place.
    const std::string shown = WithPassword(stored.DataSource(), "Pwd", kPlaceholder);
    EXPECT_TRUE(Get(sid, "setup_odbc").Has("value='" + shown + "'"));
    EXPECT_EQ(
        SendUserConfig(kOptionsParts,
                       [&](SCA_ConfigObj* c) { EXPECT_EQ(std::string(c->GetFieldText("OdbcDataSource")), shown); }),
        1);

    // Sent back for another data source: refused at both doors.
    HttpAnswer web = Post(sid, "setup_odbc", OdbcForm(WithPassword(other.DataSource(), "Pwd", kPlaceholder)));
    EXPECT_TRUE(web.Has("The password in the ODBC data source is kept only for the same data source")) << web.body;
    EXPECT_EQ(SendUserConfig(kOptionsParts,
                             [&](SCA_ConfigObj* c) {
                                 c->SetField("OdbcDataSource",
                                             WithPassword(other.DataSource(), "PWD", kPlaceholder).c_str());
                             }),
              0);
    // The test reaches the stored data source, with its password.
    EXPECT_TRUE(Act(sid, "test_odbc").Has("Unable to connect to the specified ODBC data source."));
    EXPECT_EQ(stored.Passwords(), std::string(kSourceSecret) + "\n");
    EXPECT_EQ(other.Passwords(), "");

    // The same data source keeps it; another one takes the password given,
    // under a key of any case and braced.
    web = Post(sid, "setup_odbc", OdbcForm(shown));
    EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
    Act(sid, "test_odbc");
    EXPECT_EQ(stored.Passwords(), std::string(kSourceSecret) + "\n" + kSourceSecret + "\n");
    web = Post(sid, "setup_odbc", OdbcForm(WithPassword(other.DataSource(), "password", "{Given;Secret}")));
    EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
    Act(sid, "test_odbc");
    EXPECT_EQ(other.Passwords(), "Given;Secret\n");
    EXPECT_TRUE(
        Get(sid, "setup_odbc").Has("value='" + WithPassword(other.DataSource(), "password", kPlaceholder) + "'"));
}

// A data source at the bound its field keeps (259 bytes) with a password
// shorter than the placeholder shows longer than the bound; saved as it
// shows, at either door, it keeps the data source and its password. Typed
// one byte past the bound, it is refused.
TEST_F(KeptSecretsTest, DataSourceAtItsBoundWithAShortPasswordSavesAsShown)
{
    PgPasswordTrap stored;
    ASSERT_NE(stored.Port(), 0);
    const std::string base = stored.DataSource() + ";ApplicationName=";
    const std::string tail = ";Pwd=ab";
    const std::string source = base + std::string(SCA_NAME_SIZE - 1 - base.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(source.size(), SCA_NAME_SIZE - 1);
    EditUser([&](SCA_DupConfigUser& u) {
        u.SetEnableOdbc(1);
        u.SetOdbcDataSource(source.c_str());
        u.SetOdbcUser("dbuser");
    });
    StartServer();
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    std::smatch m;
    const std::string form = Get(sid, "setup_odbc").body;
    ASSERT_TRUE(std::regex_search(form, m, std::regex("name='odbc_data_source' maxlength=[0-9]+ value='([^']*)'")));
    const std::string shown = m[1];
    ASSERT_GT(shown.size(), SCA_NAME_SIZE - 1);

    HttpAnswer web = Post(sid, "setup_odbc", OdbcForm(shown));
    EXPECT_TRUE(web.Has("Would you like to test the ODBC database interface now?")) << web.body;
    ReadUser([&](SCA_DupConfigUser& u) { EXPECT_EQ(std::string(u.GetOdbcDataSource()), source); });
    EXPECT_EQ(
        SendUserConfig(kOptionsParts,
                       [&](SCA_ConfigObj* c) { EXPECT_EQ(std::string(c->GetFieldText("OdbcDataSource")), shown); }),
        1);
    ReadUser([&](SCA_DupConfigUser& u) { EXPECT_EQ(std::string(u.GetOdbcDataSource()), source); });
    Act(sid, "test_odbc");
    EXPECT_EQ(stored.Passwords(), "ab\n");

    const std::string over = base + std::string(SCA_NAME_SIZE - base.size() - tail.size(), 'a') + ";Pwd=ac";
    ASSERT_EQ(over.size(), SCA_NAME_SIZE);
    web = Post(sid, "setup_odbc", OdbcForm(over));
    EXPECT_TRUE(web.Has("The ODBC data source name is too long.")) << web.body;
    ReadUser([&](SCA_DupConfigUser& u) { EXPECT_EQ(std::string(u.GetOdbcDataSource()), source); });
}

// Every answer a user who may only view reports gets, every page and file
// of the web, the server's log and its stored configuration: none holds the
// password of the data source.
TEST_F(KeptSecretsTest, PasswordInTheDataSourceReachesNoAnswerPageOrFile)
{
    const std::string source = "Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=";
    EditUser([&](SCA_DupConfigUser& u) {
        u.SetEnableOdbc(1);
        u.SetOdbcDataSource((source + kSourceSecret).c_str());
        SCA_SppUser* viewer = nullptr;
        ASSERT_TRUE(u.GetUserList()->AddUser("viewer", "Viewer-Login-2", SCA_PERM_VIEW_REPORTS, &viewer));
    });
    StartServer();
    fs::create_directories(Path("client"));
    setenv("PELMR_HOME", Path("client").c_str(), 1);
    SCA_PelimorInterface viewer;
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    ASSERT_TRUE(viewer.Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->StartedPort()), 30000, &error));
    ASSERT_TRUE(viewer.Login("viewer", "Viewer-Login-2", &status, &userId, &permissions));
    setenv("PELMR_HOME", Home().c_str(), 1);
    ASSERT_EQ(status, 1u);

    std::vector<std::string> seen;
    auto answer = [&](const char* what, const std::function<int(SCA_ConfigObj**)>& call) {
        SCA_ConfigObj* got = nullptr;
        EXPECT_EQ(call(&got), 1) << what;
        std::unique_ptr<SCA_ConfigObj> owned(got);
        seen.push_back(std::string(what) + ": " + AnswerText(owned.get()));
    };
    answer("GetUserConfig", [&](SCA_ConfigObj** o) { return viewer.SCA_PelimorClient::GetUserConfig(o); });
    answer("GetProductConfig", [&](SCA_ConfigObj** o) { return viewer.SCA_PelimorClient::GetProductConfig(o); });
    answer("GetSmtpServerSetup", [&](SCA_ConfigObj** o) { return viewer.GetSmtpServerSetup(o); });
    answer("GetStatusObj", [&](SCA_ConfigObj** o) { return viewer.GetStatusObj(o); });
    answer("GetDebugLog", [&](SCA_ConfigObj** o) {
        SCA_ULONG session = 0;
        return viewer.SCA_PelimorClient::GetDebugLog(SCA_NONE, 1000, &session, o);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front().find(source + kPlaceholder), std::string::npos) << seen.front().substr(0, 400);

    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    for (const char* page : {"setup_odbc", "settings", "message_console"})
        seen.push_back(Get(sid, page).body);
    std::smatch m;
    std::string backupPage = Act(sid, "backup_configuration").body;
    ASSERT_TRUE(std::regex_search(backupPage, m, std::regex("<a href='(resources/[^']+\\.bkx)'>"))) << backupPage;
    HttpAnswer backup = Get(sid, m[1]);
    EXPECT_NE(backup.body.find(source + kPlaceholder), std::string::npos) << backup.body.substr(0, 400);
    seen.push_back(backup.body);
    seen.push_back(ReadAll(Home() / "user.conf"));
    seen.push_back(m_server->Output());
    for (const std::string& text : seen)
        EXPECT_EQ(text.find(kSourceSecret), std::string::npos) << text.substr(0, 400);
}

// A configuration put in place whole (a restore holds the placeholder)
// naming another database server comes without the stored password, at
// both doors: it is left empty, and the server says to set it again.
TEST_F(KeptSecretsTest, WholeConfigurationForAnotherDataSourceComesWithoutItsPassword)
{
    const std::string first = "Driver=PostgreSQL Unicode;Server=db;Pwd=";
    EditUser([&](SCA_DupConfigUser& u) {
        u.SetEnableOdbc(1);
        u.SetOdbcDataSource((first + kSourceSecret).c_str());
    });
    StartServer();
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    std::smatch m;
    std::string backupPage = Act(sid, "backup_configuration").body;
    ASSERT_TRUE(std::regex_search(backupPage, m, std::regex("<a href='(resources/[^']+\\.bkx)'>"))) << backupPage;
    const fs::path backup = Path("backup.bkx");
    {
        std::ofstream out(backup, std::ios::binary);
        out << Get(sid, m[1]).body;
    }

    // Over the control port, for another server.
    EXPECT_EQ(SendUserConfig(SCA_DUP_CFG_ALL,
                             [](SCA_ConfigObj* c) {
                                 c->SetField("OdbcDataSource",
                                             "Driver=PostgreSQL Unicode;Server=elsewhere;Pwd=********");
                             }),
              1);
    ReadUser([](SCA_DupConfigUser& u) {
        EXPECT_STREQ(u.GetOdbcDataSource(), "Driver=PostgreSQL Unicode;Server=elsewhere;Pwd=");
    });
    EXPECT_NE(m_server->Output().find("the password in the data source is left empty: its data source changed"),
              std::string::npos)
        << m_server->Output();

    // The backup restored on the web, now that the server keeps none there.
    HttpAnswer restored = Http("restore_configuration",
                               {"-H", "Cookie: sid=" + sid, "-F",
                                "token=" + Token(sid, "restore_configuration", "name='token' value='([0-9a-f]+)'"),
                                "-F", "backup_file=@" + backup.string()});
    EXPECT_TRUE(restored.Has("Restored without their password (set it again): password in the data source"))
        << restored.body;
    ReadUser([&](SCA_DupConfigUser& u) { EXPECT_EQ(std::string(u.GetOdbcDataSource()), first); });
}

// --- Shares: the server mounts them with their own login.

TEST_F(KeptSecretsTest, SharePasswordStaysWithItsShareAndUser)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_NetShareInfo* share = nullptr;
        ASSERT_TRUE(u.GetNetShares()->AddShare("//nas/docs", &share));
        share->SetUseCustomLogin(1);
        share->SetUserName("bob");
        share->SetPassword(kShareSecret);
    });
    StartServer();
    struct Change {
        const char* name;
        std::vector<std::pair<const char*, const char*>> fields;
        int accepted;
        const char* savedShare;
        const char* savedPassword;
    };
    // In this order: the last one changes what is stored.
    const Change changes[] = {
        {"another share", {{"ShareName", "//thief/docs"}}, 0, "//nas/docs", kShareSecret},
        {"another user", {{"UserName", "mallory"}}, 0, "//nas/docs", kShareSecret},
        {"another mount point", {{"DriveLetter", "/mnt/docs"}}, 1, "//nas/docs", kShareSecret},
        // Without a login of its own the share is sent no password: the
        // stored one is dropped.
        {"another share without its login",
         {{"ShareName", "//other/docs"}, {"UseCustomLogin", "0"}},
         1,
         "//other/docs",
         ""},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        SCA_ConfigObj* got = nullptr;
        ASSERT_EQ(Control()->GetNetShareList(&got), 1);
        std::unique_ptr<SCA_ConfigObj> list(got);
        SCA_ConfigObj* share = nullptr;
        for (SCA_Field* f = list->GetHead(); f && !share; f = f->GetNext())
            if (f->IsConfigObj())
                share = static_cast<SCA_ConfigObj*>(f);
        ASSERT_NE(share, nullptr);
        EXPECT_STREQ(share->GetFieldText("Password"), kPlaceholder);
        for (const auto& field : c.fields)
            share->SetField(field.first, field.second);
        EXPECT_EQ(Control()->SetNetShareList(list.get()), c.accepted);
        ReadUser([&](SCA_DupConfigUser& u) {
            ASSERT_NE(u.GetNetShares()->GetHead(), nullptr);
            SCA_NetShareInfo* saved = u.GetNetShares()->GetHead()->element;
            EXPECT_STREQ(saved->GetShareName(), c.savedShare);
            EXPECT_STREQ(saved->GetPassword(), c.savedPassword);
        });
    }
}

// --- A configuration file that holds a password in clear (written before
// its field was sealed, or by hand) is saved sealed by the server's start.

// Puts text in place of the first value named field that holds a sealed
// secret, in the tree or its children, within an entry that holds owner in
// one of its fields when one is given; true when one was replaced.
bool PutInClear(SCA_ConfigObj* obj, const char* field, const std::string& text, const char* owner)
{
    bool ownerHere = !owner;
    for (SCA_Field* f = obj->GetHead(); f && !ownerHere; f = f->GetNext())
        ownerHere = !f->IsConfigObj() && f->GetValue() &&
                    std::string(f->GetValue(), f->GetValueLength()).c_str() == std::string(owner);
    const char* held = obj->GetFieldText(field);
    if (ownerHere && held && std::strstr(held, SCA_SECRET_PREFIX))
        return obj->SetField(field, text.c_str()) != 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj() && PutInClear(static_cast<SCA_ConfigObj*>(f), field, text, owner))
            return true;
    return false;
}

// Every file under dir that holds text, by name.
std::vector<std::string> FilesHolding(const fs::path& dir, const std::string& text)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && ReadAll(e.path()).find(text) != std::string::npos)
            found.push_back(e.path().lexically_relative(dir).string());
    return found;
}

// One secret as the library stores it, the same value in clear in the file
// the server starts on, and the value as the library reads the file back.
struct ClearCase {
    const char* name;
    bool product; // the product configuration (else the user configuration)
    const char* field;
    const char* owner; // an entry's name (nullptr: the first sealed value)
    const char* secret; // never in clear at rest
    std::string clear; // the field's text in clear
    std::function<void(SPP_Config&, SCA_DupConfigUser&, const std::string&)> store;
    std::function<std::string(SPP_Config&, SCA_DupConfigUser&)> read;
    friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }
};

class ClearAtRestTest : public KeptSecretsTest, public testing::WithParamInterface<ClearCase> {
protected:
    // The stored form of one configuration file, changed by edit and written
    // back in the file's own type and version.
    void EditFile(bool product, const std::function<void(SCA_ConfigObj*)>& edit)
    {
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(user.Init(&config, nullptr));
        const std::string path = product ? config.GetConfigFileName() : user.GetConfigFileName();
        const SCA_ULONG type = product ? SPP_CONFIG_FILE_TYPE : SCA_DUP_CONFIG_FILE_TYPE;
        SCA_ConfigObj file(product ? "ProductConfig" : "DupConf");
        SCA_ULONG error = 0;
        ASSERT_TRUE(file.Load(path.c_str(), type, &error)) << path << " " << error;
        const SCA_ULONG version = file.GetFileVersion();
        edit(&file);
        ASSERT_TRUE(file.Save(path.c_str(), type, version, &error, 0600)) << path << " " << error;
    }

    void ReadBoth(const std::function<void(SPP_Config&, SCA_DupConfigUser&)>& read) { UseLoadedConfig(read); }

    // The settings user's login through the control port.
    void LogsIn()
    {
        SCA_ConfigObj* got = nullptr;
        EXPECT_EQ(Control()->GetUserConfig(&got), 1) << m_server->Output();
        delete got;
    }
};

TEST_P(ClearAtRestTest, ServerSealsAPasswordItFindsInClearAtOnce)
{
    const ClearCase& c = GetParam();
    {
        UseLoadedConfig([&](SPP_Config& config, SCA_DupConfigUser& user) {
            c.store(config, user, c.clear);
            ASSERT_TRUE(c.product ? config.SaveConfig(nullptr) : user.SaveConfig(nullptr));
        });
    }
    EditFile(c.product, [&](SCA_ConfigObj* file) { ASSERT_TRUE(PutInClear(file, c.field, c.clear, c.owner)); });
    ASSERT_FALSE(FilesHolding(Root(), c.secret).empty());

    StartServer();
    LogsIn();
    EXPECT_EQ(FilesHolding(Root(), c.secret), std::vector<std::string>{}) << m_server->Output();
    ReadBoth([&](SPP_Config& config, SCA_DupConfigUser& user) { EXPECT_EQ(c.read(config, user), c.clear); });

    // Started again on the sealed file, the server takes the same secret.
    m_control.reset();
    kill(m_server->Pid(), SIGTERM);
    m_server->WaitExit();
    StartServer();
    LogsIn();
    ReadBoth([&](SPP_Config& config, SCA_DupConfigUser& user) { EXPECT_EQ(c.read(config, user), c.clear); });
}

constexpr char kClearSourceSecret[] = "S3cret-At-Rest-27";
constexpr char kClearMailSecret[] = "Mail-At-Rest-31";
constexpr char kClearDiskSecret[] = "Disk-At-Rest-45";
constexpr char kClearDefaultSecret[] = "Default-At-Rest-52";

INSTANTIATE_TEST_SUITE_P(
    OldFile, ClearAtRestTest,
    testing::Values(
        ClearCase{"PasswordInTheDataSource", false, "OdbcDataSource", nullptr, kClearSourceSecret,
                  std::string("Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=") + kClearSourceSecret,
                  [](SPP_Config&, SCA_DupConfigUser& u, const std::string& v) { u.SetOdbcDataSource(v.c_str()); },
                  [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetOdbcDataSource()); }},
        ClearCase{"BracedPasswordFirstInTheDataSource", false, "OdbcDataSource", nullptr, kClearSourceSecret,
                  std::string("PASSWORD={") + kClearSourceSecret + ";x};Driver={PostgreSQL Unicode};Server=db",
                  [](SPP_Config&, SCA_DupConfigUser& u, const std::string& v) { u.SetOdbcDataSource(v.c_str()); },
                  [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetOdbcDataSource()); }},
        ClearCase{"MailPassword", false, "EmailPassword", nullptr, kClearMailSecret, kClearMailSecret,
                  [](SPP_Config&, SCA_DupConfigUser& u, const std::string& v) { u.SetEmailPassword(v.c_str()); },
                  [](SPP_Config&, SCA_DupConfigUser& u) { return std::string(u.GetEmailPassword()); }},
        // The server logs its user in with the password it read in clear.
        ClearCase{"ListedUsersPassword", false, "Password", kSettingsUser, kSettingsPassword, kSettingsPassword,
                  [](SPP_Config&, SCA_DupConfigUser&, const std::string&) {},
                  [](SPP_Config&, SCA_DupConfigUser& u) {
                      SCA_SppUser* user = nullptr;
                      return u.GetUserList()->GetUser(kSettingsUser, &user) ? std::string(user->GetPassword())
                                                                            : std::string("(no user)");
                  }},
        ClearCase{"NetworkDiskPassword", false, "Password", "//nas/disk", kClearDiskSecret, kClearDiskSecret,
                  [](SPP_Config&, SCA_DupConfigUser& u, const std::string& v) {
                      SCA_NetDisk* disk = nullptr;
                      ASSERT_TRUE(u.GetNetDisks()->AddDisk("//nas/disk", &disk));
                      disk->SetPassword(v.c_str());
                  },
                  [](SPP_Config&, SCA_DupConfigUser& u) {
                      auto* head = u.GetNetDisks()->GetHead();
                      return head ? std::string(head->element->GetPassword()) : std::string("(no disk)");
                  }},
        ClearCase{
            "DefaultAccountPassword", true, "DefaultPassword", nullptr, kClearDefaultSecret, kClearDefaultSecret,
            [](SPP_Config& config, SCA_DupConfigUser&, const std::string& v) { config.SetDefaultPassword(v.c_str()); },
            [](SPP_Config& config, SCA_DupConfigUser&) { return std::string(config.GetDefaultPassword()); }}),
    [](const auto& info) { return CaseName(info.param.name); });

// Nothing in clear: the file is left as it is (a start does not save it).
TEST_F(ClearAtRestTest, SealedFilesAreNotWrittenAgain)
{
    SPP_Config config;
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(user.Init(&config, nullptr));
    const std::string userBefore = ReadAll(user.GetConfigFileName());
    const std::string productBefore = ReadAll(config.GetConfigFileName());
    ASSERT_NE(userBefore.find(SCA_SECRET_PREFIX), std::string::npos);
    StartServer();
    LogsIn();
    EXPECT_EQ(ReadAll(user.GetConfigFileName()), userBefore);
    EXPECT_EQ(ReadAll(config.GetConfigFileName()), productBefore);
}

// Files in which every secret is in clear, with a key file that cannot seal
// (damaged): each failed save is logged, the files stay as they were and the
// server runs with the secrets it read.
TEST_F(ClearAtRestTest, PasswordsThatCannotBeSealedLeaveTheFilesAndTheServerRunning)
{
    SPP_Config config;
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    ASSERT_TRUE(config.LoadConfig(nullptr));
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(user.Init(&config, nullptr));
    ASSERT_TRUE(user.LoadConfig(&config));
    EditFile(true, [&](SCA_ConfigObj* file) {
        file->Clear();
        ASSERT_TRUE(config.Serialize(file, SPP_SECRET_CLEAR));
    });
    EditFile(false, [&](SCA_ConfigObj* file) {
        file->Clear();
        ASSERT_TRUE(user.Serialize(file, SPP_SECRET_CLEAR));
    });
    std::ofstream(SCA_GetSecretKeyPath(), std::ios::binary | std::ios::trunc) << "damaged";
    const std::string userBefore = ReadAll(user.GetConfigFileName());
    const std::string productBefore = ReadAll(config.GetConfigFileName());
    ASSERT_EQ(userBefore.find(SCA_SECRET_PREFIX), std::string::npos);
    ASSERT_NE(userBefore.find(kSettingsPassword), std::string::npos);

    StartServer();
    LogsIn();
    const std::string log = m_server->Output();
    EXPECT_NE(log.find("holds passwords in clear and cannot be saved with them sealed"), std::string::npos) << log;
    EXPECT_NE(log.find("holds a password in clear and cannot be saved with it sealed"), std::string::npos) << log;
    EXPECT_EQ(ReadAll(user.GetConfigFileName()), userBefore);
    EXPECT_EQ(ReadAll(config.GetConfigFileName()), productBefore);
}

// A password in clear beside sealed ones that the key file does not open (a
// key from elsewhere): the server does not start on them, so nothing is
// saved and the file stays as it was; with its own key back it starts, and
// every secret reads again.
TEST_F(ClearAtRestTest, PasswordInClearBesideOnesThatDoNotOpenLeavesTheFileAsItWas)
{
    EditUser([](SCA_DupConfigUser& u) { u.SetEmailPassword(kClearMailSecret); });
    EditFile(false,
             [](SCA_ConfigObj* file) { ASSERT_TRUE(PutInClear(file, "Password", kSettingsPassword, kSettingsUser)); });
    const std::string ownKey = ReadAll(SCA_GetSecretKeyPath());
    ASSERT_EQ(ownKey.size(), SCA_SECRET_KEY_SIZE);
    std::ofstream(SCA_GetSecretKeyPath(), std::ios::binary | std::ios::trunc) << std::string(SCA_SECRET_KEY_SIZE, 'k');
    SPP_Config config;
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(user.Init(&config, nullptr));
    const std::string before = ReadAll(user.GetConfigFileName());

    {
        ServerProcess refused(Path("refused.out"), {"-console", "-control_port", "0", "-web_access_port", "0"});
        EXPECT_EQ(refused.WaitExit(kStartLimit), 1) << refused.Output();
        EXPECT_NE(refused.Output().find("cannot be opened with the key file " + SCA_GetSecretKeyPath()),
                  std::string::npos)
            << refused.Output();
    }
    EXPECT_EQ(ReadAll(user.GetConfigFileName()), before);

    std::ofstream(SCA_GetSecretKeyPath(), std::ios::binary | std::ios::trunc) << ownKey;
    StartServer();
    LogsIn();
    ReadBoth([](SPP_Config&, SCA_DupConfigUser& u) { EXPECT_STREQ(u.GetEmailPassword(), kClearMailSecret); });
}

// A start whose key file does not open the stored passwords (left out of a
// copy of the data root, another data root's, damaged) would read them
// empty and write them empty at its first save. The server refuses to
// start, in the console and as a service, names the key file and what to
// do, and changes no file: no configuration, and no key is made. With its
// own key back it starts and every password works again.
struct KeyCase {
    const char* name;
    // Spoils the key file at the path.
    std::function<void(const fs::path&)> spoil;
    // What the refusal says of the key file.
    const char* why;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class WrongKeyStartTest : public KeptSecretsTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(WrongKeyStartTest, ServerRefusesToStartAndKeepsEverySealedPassword)
{
    StoreMail([](SCA_DupConfigUser& u) { u.SetOdbcPassword(kOdbcSecret); });
    SPP_Config config;
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(user.Init(&config, nullptr));
    const fs::path key = SCA_GetSecretKeyPath();
    const std::string ownKey = ReadAll(key);
    ASSERT_EQ(ownKey.size(), SCA_SECRET_KEY_SIZE);
    const std::string userBefore = ReadAll(user.GetConfigFileName());
    const std::string productBefore = ReadAll(config.GetConfigFileName());
    ASSERT_NE(userBefore.find(SCA_SECRET_PREFIX), std::string::npos);

    GetParam().spoil(key);
    const bool keyThere = fs::exists(key);
    const std::string spoiled = keyThere ? ReadAll(key) : "";
    struct Mode {
        std::vector<std::string> args;
        int code;
    };
    for (const Mode& mode : {Mode{{"-console", "-control_port", "0", "-web_access_port", "0"}, 1},
                             Mode{{"-control_port", "0", "-web_access_port", "0"}, 109}}) {
        SCOPED_TRACE(mode.args[0]);
        ServerProcess refused(Path("refused.out"), mode.args);
        EXPECT_EQ(refused.WaitExit(kStartLimit), mode.code) << refused.Output();
        if (mode.code == 1) {
            const std::string said = refused.Output();
            EXPECT_NE(said.find("user.conf cannot be opened with the key file " + key.string() + ": " + GetParam().why +
                                ". Put back the secret.key of this data root, the one that was kept with its "
                                "user.conf; nothing was changed."),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("Put back the secret.key of this data root"), std::string::npos) << said;
            for (const char* secret : {kMailSecret, kOdbcSecret, kSettingsPassword})
                EXPECT_EQ(said.find(secret), std::string::npos) << said;
        }
        EXPECT_EQ(ReadAll(user.GetConfigFileName()), userBefore);
        EXPECT_EQ(ReadAll(config.GetConfigFileName()), productBefore);
        EXPECT_EQ(fs::exists(key), keyThere);
        if (keyThere) {
            EXPECT_EQ(ReadAll(key), spoiled);
        }
    }

    {
        std::ofstream(key, std::ios::binary | std::ios::trunc) << ownKey;
    }
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    StartServer();
    // The settings user logs in with its password, and the stored mail
    // password logs in to the mail server again.
    SCA_ConfigObj* got = nullptr;
    EXPECT_EQ(Control()->GetUserConfig(&got), 1) << m_server->Output();
    delete got;
    SCA_ULONG status = 9;
    ASSERT_EQ(Control()->TestSmtpServer(&status), 1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(Logins(), std::string("tls 0 mailer ") + kMailSecret + "\n");
    ReadUser([](SCA_DupConfigUser& u) {
        EXPECT_STREQ(u.GetEmailPassword(), kMailSecret);
        EXPECT_STREQ(u.GetOdbcPassword(), kOdbcSecret);
    });
}

INSTANTIATE_TEST_SUITE_P(Keys, WrongKeyStartTest,
                         testing::Values(KeyCase{"KeyFileAway",
                                                 [](const fs::path& key) { fs::rename(key, key.string() + ".away"); },
                                                 "the key file is missing"},
                                         KeyCase{"AnotherDataRootsKey",
                                                 [](const fs::path& key) {
                                                     std::ofstream(key, std::ios::binary | std::ios::trunc)
                                                         << std::string(SCA_SECRET_KEY_SIZE, 'k');
                                                 },
                                                 "it is not theirs (another data root's key)"},
                                         KeyCase{"LinkedFilesKeyAway",
                                                 [](const fs::path& key) {
                                                     // The configuration files linked in from a
                                                     // folder of their own, as an administrator
                                                     // may keep them.
                                                     const fs::path root = key.parent_path();
                                                     const fs::path kept = root.parent_path() / "kept-conf";
                                                     fs::create_directory(kept);
                                                     for (const char* name : {"pelmr.conf", "user.conf"}) {
                                                         ASSERT_TRUE(fs::exists(root / name));
                                                         fs::rename(root / name, kept / name);
                                                         fs::create_symlink(kept / name, root / name);
                                                     }
                                                     fs::rename(key, key.string() + ".away");
                                                 },
                                                 "the key file is missing"},
                                         KeyCase{"DamagedKey",
                                                 [](const fs::path& key) {
                                                     std::ofstream(key, std::ios::binary | std::ios::trunc)
                                                         << "damaged";
                                                 },
                                                 "the key file is damaged or cannot be read"}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// --- Connect modes that name TLS, with the secure-connect box off (its
// default): a server without TLS is never sent the login, by the check of
// new settings, the control port's test or the web's.

class TlsModeTest : public KeptSecretsTest, public testing::WithParamInterface<SCA_ULONG> {};

TEST_P(TlsModeTest, ModeNamingTlsNeverLogsInOverAPlainServer)
{
    StoreMail([](SCA_DupConfigUser& u) { u.SetEmailConnectMode(GetParam()); });
    StartServer();
    SCA_ULONG status = 9;
    ASSERT_EQ(Control()->SetupSmtpServer("127.0.0.1", "mailer", kMailSecret, "pelmr@example.org", SinkPort(),
                                         GetParam(), 0, 1, 1, &status),
              1);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(Control()->TestSmtpServer(&status), 1);
    EXPECT_EQ(status, 0u);
    std::string sid = WebLogin();
    ASSERT_FALSE(sid.empty());
    EXPECT_TRUE(Act(sid, "test_smtp").Has("Unable to connect to the specified SMTP server."));
    EXPECT_EQ(Logins(), "");
}

INSTANTIATE_TEST_SUITE_P(SecureConnectOff, TlsModeTest, testing::Values(1u, 2u),
                         [](const auto& info) { return info.param == 1 ? "StartTls" : "ImplicitTls"; });

} // namespace
} // namespace pelmr_test
