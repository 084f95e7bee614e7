// The settings, maintenance and tool pages of a real "pelmrs -console" over
// HTTPS on 127.0.0.1, driven with curl: settings read back through the forms
// and the saved file, secrets kept out of every page, file and log, restores
// that must change nothing, the login change, the mail and database tests,
// a new web port across a restart, the message console and the about page.
#include "DamagedBackups.h"
#include "ImmutableDir.h"
#include "LoadedConfig.h"
#include "RunTool.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRule.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SecretBox.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_UserConfigFile.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "SmtpSink.h"
#include "TestRegex.h"
#include "WebServerFixture.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

// Drives the server's settings pages as a browser would and checks the answers against the user
// configuration read back from disk and, in some tests, against what the running server reports
// over its control connection. Configuration edits go in before the server starts, then a login
// yields a session id, and the posting helpers load a page for its token before they send.
// Downloaded backups are changed as bytes or as trees and uploaded again to test restores. Some
// tests hand the browser's part to node scripts and then check what was saved.
constexpr char kSmtpSecret[] = "Smtp-Secret-91";
constexpr char kOdbcSecret[] = "Odbc-Secret-37";
// Shown in forms and backups where a password is stored. Posted back, it means that the stored
// password stays; with none stored it counts as a missing password.
constexpr char kPlaceholder[] = "********";

using Answer = HttpAnswer;

// Returns the first capture group of the first match, or an empty string when nothing matches.
// Callers read the empty result as "not there", so a pattern needs a group that cannot itself
// match empty text.
std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

std::string ReadAll(const fs::path& p)
{
    // A file that cannot be opened reads as an empty string and raises nothing, so a missing file
    // shows up only in the comparison with the expected content.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of the files in a directory ("" entries for none).
std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> out;
    std::error_code ec;
    // With the error code passed, a directory that cannot be opened gives an iterator already at
    // its end, and so an empty set, where the other constructor would throw. Only direct entries
    // are listed, by bare name.
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.insert(e.path().filename().string());
    return out;
}

class WebToolsTest : public WebServerTest {
protected:
    void TearDown() override
    {
        // The control client is dropped while its server still runs. The server is then ended and
        // waited for, so that it no longer writes into the sandbox when Sandbox::TearDown runs.
        m_client.reset();
        if (m_server) {
            kill(m_server->Pid(), SIGTERM);
            m_server->WaitExit();
        }
        Sandbox::TearDown();
    }

    // The user configuration as saved on disk now.
    void ReadUser(const std::function<void(SCA_DupConfigUser&)>& read)
    {
        UseLoadedConfig([&](SPP_Config&, SCA_DupConfigUser& user) { read(user); });
    }

    // Lists the names in stored order. The tests compare whole vectors, so a restore that reorders
    // commands fails just as one that loses them does.
    std::vector<std::string> SavedCommands()
    {
        std::vector<std::string> names;
        ReadUser([&](SCA_DupConfigUser& u) {
            for (auto& item : *u.GetCommandList())
                names.push_back(item.element->GetName());
        });
        return names;
    }

    fs::path UserFile() const { return Home() / "user.conf"; }

    void StartServer() { StartConsole(); }

    // The server takes its web port from the user configuration, as a
    // service does: a drawn one, drawn again when another process took it
    // before the server bound it.
    void StartServerOnConfiguredPort()
    {
        // The callback runs for each port tried and returns true when the server's output says the
        // port was taken, which leads to another draw. The port has to be in the user
        // configuration before the process is created, because the command line here gives no web
        // port.
        m_webPort = StartOnDrawnPort([this](int port) {
            EditUser([&](SCA_DupConfigUser& u) { u.SetWebAccessPort(static_cast<SCA_USHORT>(port)); });
            m_server = std::make_unique<ServerProcess>(Path("server.out"),
                                                       std::vector<std::string>{"-console", "-control_port", "0"});
            m_server->WaitForText("Pelimor Server Initialization Completed");
            return SaysPortTaken(m_server->Output(), port);
        });
        // The wait inside the callback ignores its result, since a server that lost its port is an
        // expected outcome there. Only the process left from the last try has to pass these three
        // checks.
        ASSERT_TRUE(m_server->WaitForText("Pelimor Server Initialization Completed")) << m_server->Output();
        ASSERT_TRUE(m_server->WebStartedOn(m_webPort)) << m_server->Output();
        ASSERT_TRUE(WaitForPort(m_webPort, true)) << m_server->Output();
    }

    // Sends one request and returns curl's exit code with the head, body and status of the answer.
    // A port of 0 means the current web port. Without an empty line in the output the body is
    // empty, and without a status line the status is 0.
    Answer Http(const std::string& rest, std::vector<std::string> args = {}, int port = 0) const
    {
        // -i prints the headers before the body. As -L is absent, curl follows no redirect itself,
        // so tests can check a 303 and its Location.
        std::vector<std::string> cmd{"curl", "-sk", "-i", "--max-time", "60"};
        cmd.insert(cmd.end(), args.begin(), args.end());
        cmd.push_back("https://127.0.0.1:" + std::to_string(port ? port : m_webPort) + "/" + rest);
        std::string out;
        Answer a;
        a.code = RunTool(cmd, &out);
        std::size_t split = out.find("\r\n\r\n");
        a.head = out.substr(0, split);
        a.body = split == std::string::npos ? "" : out.substr(split + 4);
        std::string status = Match(a.head, "^HTTP/[0-9.]+ ([0-9]+)");
        a.status = status.empty() ? 0 : std::stoi(status);
        // A message that ends a post is read from the page the redirect
        // names, with the request's cookie, as a browser does.
        std::string location = a.Header("Location");
        // Only a redirect to a message page is followed; one to restart_server or settings goes
        // back to the caller as it came. rfind with position 0 tests for a prefix.
        if (a.status == 303 && location.rfind("message?id=", 0) == 0) {
            std::vector<std::string> headers;
            // Copies only the -H pairs, so form data and uploads are left behind and the second
            // request is a GET. The bound i + 1 keeps args[++i] inside the vector.
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "-H")
                    headers.insert(headers.end(), {"-H", args[++i]});
            // The caller gets the status and text of the message page in place of the 303, and the
            // address it came from in messageRedirect. A refusal can therefore be checked with Has
            // on the result of the post.
            Answer message = Http(location, headers, port);
            message.messageRedirect = location;
            return message;
        }
        return a;
    }

    // Returns the new session id, or an empty string when the answer sets no cookie of 32
    // hexadecimal digits, which is how the tests recognise a refused login. curl encodes both
    // values, so characters such as '&' arrive as part of them.
    std::string Login(const std::string& user = SPP_BUILTIN_USER_NAME,
                      const std::string& password = SPP_BUILTIN_PASSWORD)
    {
        Answer a = Http("login", {"--data-urlencode", "username=" + user, "--data-urlencode", "password=" + password});
        return Match(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    }

    // Builds the arguments that send the session cookie and appends the others. The cookie has to
    // go in through -H, because Http copies only the -H pairs when it follows a redirect to a
    // message page.
    static std::vector<std::string> Cookie(const std::string& sid, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"-H", "Cookie: sid=" + sid};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    Answer Get(const std::string& sid, const std::string& page) { return Http(page, Cookie(sid)); }

    // Loads the page and takes the token from its hidden form field. An empty result means that
    // the page holds no such field.
    std::string FormToken(const std::string& sid, const std::string& page)
    {
        return Match(Get(sid, page).body, "name='token' value='([0-9a-f]+)'");
    }

    // Acting links carry their token in the address and not in a form field. The first such link
    // on the page supplies it, and callers use it for other links too, as with test_odbc and a
    // token taken from settings.
    std::string LinkToken(const std::string& sid, const std::string& page)
    {
        return Match(Get(sid, page).body, "\\?token=([0-9a-f]+)'");
    }

    // Posts the fields (name, value) with the form's token.
    Answer Post(const std::string& sid, const std::string& page,
                const std::vector<std::pair<std::string, std::string>>& fields)
    {
        // The token is fetched by a GET of the same page right before the post, so callers need
        // not hold one. Fields go out in the order given and repeated names stay repeated, which
        // the repeated-field case relies on.
        std::vector<std::string> args = Cookie(sid, {"--data-urlencode", "token=" + FormToken(sid, page)});
        for (const auto& f : fields) {
            args.push_back("--data-urlencode");
            args.push_back(f.first + "=" + f.second);
        }
        return Http(page, args);
    }

    // Uploads a file to the restore form.
    Answer Restore(const std::string& sid, const fs::path& file)
    {
        // The restore form takes multipart data: -F with '@' uploads the file's bytes together
        // with its base name. That is the name the answer quotes, as in "Error loading
        // configuration file - upload.bkx".
        std::string token = FormToken(sid, "restore_configuration");
        return Http("restore_configuration",
                    Cookie(sid, {"-F", "token=" + token, "-F", "backup_file=@" + file.string()}));
    }

    // Makes a backup; its download link ("" when none).
    std::string Backup(const std::string& sid)
    {
        // The acting link needs a token from the settings page. Its answer is a page that links to
        // the new file and not the file itself, so callers fetch the returned path with the same
        // session.
        Answer a = Get(sid, "backup_configuration?token=" + LinkToken(sid, "settings"));
        return Match(a.body, "<a href='(resources/[^']+\\.bkx)'>");
    }
};

// --- Settings: each value read back through its form and the saved file.

constexpr char kReportsFolderFixed[] = "The report files directory cannot be changed: the server keeps its reports "
                                       "in the reports folder of its data directory.";

// One posted form and what must follow from it. check runs for accepted and refused forms alike,
// so a refusal case lists there the values that must have stayed.
struct SettingCase {
    std::string name;
    std::string page;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string refusal; // the answer's text; empty: accepted (a redirect)
    // Checks the saved configuration and the form shown afterwards.
    std::function<void(SCA_DupConfigUser&, const std::string& form)> check;
    friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }
};

class WebSettingsTest : public WebToolsTest, public testing::WithParamInterface<SettingCase> {};

// Saves known starting values, posts one form through a live session, then compares the answer,
// the saved file and the page shown next. The file is read with the server still running, so a
// change held only in memory would fail.
TEST_P(WebSettingsTest, StoresOrRefusesAndSavesAtOnce)
{
    const SettingCase& c = GetParam();
    // The refusal cases look for these values afterwards: control port 40001, mail.example and
    // connect mode 1. They differ from what those cases post, so a form that was stored after all
    // is noticed.
    EditUser([](SCA_DupConfigUser& u) {
        u.SetEmailServer("mail.example");
        u.SetEmailServerPort(587);
        u.SetEnableEmail(1);
        u.SetEmailConnectMode(1);
        u.SetServerControlPort(40001);
    });
    StartServer();
    std::string sid = Login();
    ASSERT_FALSE(sid.empty());
    // Taken after the login, so whatever the start or the login writes to the file is already in
    // it and only the post can make a difference.
    std::string before = ReadAll(UserFile());
    Answer a = Post(sid, c.page, c.fields);
    if (c.refusal.empty()) {
        // The mail page may answer an accepted form with the question whether to test the
        // connection instead of a redirect, so either reply counts as accepted.
        EXPECT_TRUE(a.status == 303 || a.Has("Would you like to test")) << a.head << a.body;
    } else {
        EXPECT_TRUE(a.Has(c.refusal)) << a.body;
        EXPECT_EQ(ReadAll(UserFile()), before) << "a refused form changed the saved file";
    }
    // Fetched by a new GET after the post, so the form shows what the server now holds and not an
    // echo of the posted fields.
    std::string form = Get(sid, c.page).body;
    ReadUser([&](SCA_DupConfigUser& u) { c.check(u, form); });
}

// Uses Init without LoadConfig, so the port is the one a fresh product configuration starts with.
// The test thus follows the product's default and holds no number of its own.
SCA_USHORT DefaultControlPort()
{
    SPP_Config config;
    config.Init("pelmr", nullptr);
    return config.GetControlPort();
}

// Refused forms with several fields also carry a value that would be accepted alone, to show that
// the form is refused whole. The repeated control port sends 40002 and 40003, both unlike the
// saved 40001, so taking either one would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSettingsTest,
    testing::Values(
        SettingCase{"KeepZeroReportsMeansTheDefault",
                    "server_options",
                    {{"max_report_files", "0"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string& form) {
                        // The posted 0 is stored as 100, and the form checked next must show that
                        // 100 and not the 0 that was typed.
                        EXPECT_EQ(u.GetMaxReportFiles(), 100u);
                        EXPECT_NE(form.find("name='max_report_files' maxlength=10 value='100'"), std::string::npos);
                    }},
        SettingCase{"ReportLimitAboveAMillionIsCut",
                    "server_options",
                    {{"max_report_files", "2000000"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_EQ(u.GetMaxReportFiles(), 1000000u); }},
        SettingCase{"ReportLimitNotANumber",
                    "server_options",
                    {{"max_report_files", "12abc"}},
                    "Invalid number of report files to keep.",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_EQ(u.GetMaxReportFiles(), 100u); }},
        SettingCase{"ControlPortZeroMeansTheProductDefault",
                    "setup_ports",
                    {{"control_port", "0"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string&) {
                        // The saved port was 40001, so a post that did nothing would leave that
                        // number and fail here.
                        EXPECT_EQ(u.GetServerControlPort(), DefaultControlPort());
                    }},
        SettingCase{"ControlPortAbove65535IsRefusedNotWrapped",
                    "setup_ports",
                    {{"control_port", "70000"}},
                    "The server control port must be a number from 0 to 65535.",
                    [](SCA_DupConfigUser& u, const std::string& form) {
                        // 70000 cut to 16 bits would be 4464. Both the file and the form must
                        // still have the earlier 40001.
                        EXPECT_EQ(u.GetServerControlPort(), 40001);
                        EXPECT_NE(form.find("name='control_port' maxlength=6 value='40001'"), std::string::npos);
                    }},
        SettingCase{"BothPortsOnOnePortAreRefused",
                    "setup_ports",
                    {{"control_port", "40005"}, {"web_access_port", "40005"}},
                    "The server control port and the web access port must be different ports.",
                    [](SCA_DupConfigUser& u, const std::string&) {
                        EXPECT_EQ(u.GetServerControlPort(), 40001);
                        // The starting values set no web port, so the case can only demand that
                        // the refused number was not stored.
                        EXPECT_NE(u.GetWebAccessPort(), 40005);
                    }},
        SettingCase{"WebPortOnTheStoredControlPortIsRefused",
                    "setup_ports",
                    {{"web_access_port", "40001"}},
                    "The server control port and the web access port must be different ports.",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_NE(u.GetWebAccessPort(), 40001); }},
        SettingCase{"TwoDifferentPortsAreStored",
                    "setup_ports",
                    {{"control_port", "40007"}, {"web_access_port", "40008"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string&) {
                        EXPECT_EQ(u.GetServerControlPort(), 40007);
                        EXPECT_EQ(u.GetWebAccessPort(), 40008);
                    }},
        SettingCase{"WebPort65536IsRefused",
                    "setup_ports",
                    {{"web_access_port", "65536"}},
                    "The web access port must be a number from 0 to 65535.",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_NE(u.GetWebAccessPort(), 0); }},
        SettingCase{"SmtpPort65536GivesTheMailPort",
                    "setup_smtp",
                    {{"smtp_enable", "on"}, {"smtp_port", "65536"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string& form) {
                        // Unlike the ports page, the mail page accepts an out-of-range port and
                        // replaces it: 65536 becomes 25. The 587 saved before the start does not
                        // come back either.
                        EXPECT_EQ(u.GetEmailServerPort(), 25);
                        EXPECT_NE(form.find("name='smtp_port' maxlength=5 value='25'"), std::string::npos);
                    }},
        SettingCase{"CheckBoxYesIsOff",
                    "setup_smtp",
                    {{"smtp_enable", "yes"}, {"smtp_login", "on"}},
                    "",
                    [](SCA_DupConfigUser& u, const std::string& form) {
                        // Only the value "on" switches a box on: "yes" turns the saved 1 into 0.
                        // The login box, posted as "on" in the same form, shows that the post
                        // itself was accepted.
                        EXPECT_EQ(u.GetEnableEmail(), 0);
                        EXPECT_EQ(u.GetEmailLogin(), 1);
                        // The bracket right after the name leaves no room for an attribute that
                        // would show the box as checked.
                        EXPECT_NE(form.find("name='smtp_enable'>"), std::string::npos);
                    }},
        SettingCase{"ConnectModeOutsideTheThreeIsRefused",
                    "setup_smtp",
                    {{"smtp_enable", "on"}, {"smtp_connect_mode", "3"}},
                    "The SMTP connect mode is invalid.",
                    [](SCA_DupConfigUser& u, const std::string&) {
                        EXPECT_EQ(u.GetEmailConnectMode(), 1u);
                        EXPECT_EQ(u.GetEnableEmail(), 1);
                    }},
        SettingCase{"OverLongDirectoryIsRefusedNotCut",
                    "server_options",
                    {{"reports_dir", "/tmp/" + std::string(5000, 'd')}, {"max_report_files", "7"}},
                    "The report files directory name is too long.",
                    [](SCA_DupConfigUser& u, const std::string&) {
                        // Looks for a short piece of the long name, so a copy that was cut instead
                        // of refused would be found too.
                        EXPECT_EQ(std::string(u.GetReportsDirectory()).find("ddd"), std::string::npos);
                        EXPECT_EQ(u.GetMaxReportFiles(), 100u);
                    }},
        // The reports folder is the data directory's own, set at every
        // start: another (existing or not) would be lost at the restart the
        // page leads to, so it is refused with the rest of the form, and the
        // page shows the folder without offering a change.
        SettingCase{"MissingDirectoryIsRefused",
                    "server_options",
                    {{"reports_dir", "/nonexistent/pelmr-reports"}, {"max_report_files", "7"}},
                    kReportsFolderFixed,
                    [](SCA_DupConfigUser& u, const std::string& form) {
                        EXPECT_STRNE(u.GetReportsDirectory(), "/nonexistent/pelmr-reports");
                        EXPECT_EQ(u.GetMaxReportFiles(), 100u);
                        EXPECT_NE(form.find("/reports' readonly"), std::string::npos) << form;
                    }},
        SettingCase{"AnotherExistingDirectoryIsRefused",
                    "server_options",
                    {{"reports_dir", "/tmp"}, {"max_report_files", "7"}},
                    kReportsFolderFixed,
                    [](SCA_DupConfigUser& u, const std::string&) {
                        // /tmp is a directory that exists, so this refusal, unlike the one before,
                        // cannot be put down to a missing directory.
                        EXPECT_STRNE(u.GetReportsDirectory(), "/tmp");
                        EXPECT_EQ(u.GetMaxReportFiles(), 100u);
                    }},
        SettingCase{"OverLongMailHostIsRefusedNotCut",
                    "setup_smtp",
                    {{"smtp_enable", "on"}, {"smtp_server", std::string(300, 'h')}},
                    "The SMTP server host name is too long.",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_STREQ(u.GetEmailServer(), "mail.example"); }},
        SettingCase{"RepeatedFieldIsRefused",
                    "setup_ports",
                    {{"control_port", "40002"}, {"control_port", "40003"}},
                    "The form holds a field more than once.",
                    [](SCA_DupConfigUser& u, const std::string&) { EXPECT_EQ(u.GetServerControlPort(), 40001); }}),
    [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// --- Secrets.

TEST_F(WebToolsTest, PasswordsReachNoPageFileOrLogAndThePlaceholderKeepsThem)
{
    StartServer();
    std::string sid = Login();
    ASSERT_FALSE(sid.empty());

    // None stored yet: the placeholder or an empty field is a missing one.
    EXPECT_TRUE(Post(sid, "setup_odbc",
                     {{"odbc_enable", "on"},
                      {"odbc_data_source", "NoSuchSource"},
                      {"odbc_user", "u"},
                      {"odbc_password", kPlaceholder}})
                    .Has("ODBC Password is missing."));
    // The mail form is tried with an empty field and the database form above with the asterisks,
    // so each way of sending no password is refused once.
    EXPECT_TRUE(Post(sid, "setup_smtp", {{"smtp_enable", "on"}, {"smtp_password", ""}})
                    .Has("The SMTP user password is missing."));

    // Nothing has to answer on port 1: storing the form and testing the connection are separate
    // steps, and the reply only offers the test.
    Answer smtp = Post(sid, "setup_smtp",
                       {{"smtp_enable", "on"},
                        {"smtp_server", "127.0.0.1"},
                        {"smtp_port", "1"},
                        {"smtp_login", "on"},
                        {"smtp_user", "mailer"},
                        {"smtp_password", kSmtpSecret},
                        {"smtp_email_address", "a@b.c"}});
    EXPECT_TRUE(smtp.Has("Would you like to test the SMTP server now?")) << smtp.body;
    Answer odbc = Post(sid, "setup_odbc",
                       {{"odbc_enable", "on"},
                        {"odbc_data_source", "NoSuchSource"},
                        {"odbc_user", "dbuser"},
                        {"odbc_password", kOdbcSecret}});
    EXPECT_TRUE(odbc.Has("Would you like to test the ODBC database interface now?")) << odbc.body;

    // Stored and saved at once.
    ReadUser([](SCA_DupConfigUser& u) {
        // The configuration read through the loading code gives the passwords in clear. The pages,
        // downloads and log lines collected below must not.
        EXPECT_STREQ(u.GetEmailPassword(), kSmtpSecret);
        EXPECT_STREQ(u.GetOdbcPassword(), kOdbcSecret);
    });

    // The forms show the placeholder; posting it back keeps the secret.
    Answer smtpForm = Get(sid, "setup_smtp");
    EXPECT_NE(smtpForm.body.find("name='smtp_password' maxlength=259 value='********'"), std::string::npos);
    Answer odbcForm = Get(sid, "setup_odbc");
    EXPECT_NE(odbcForm.body.find("name='odbc_password' maxlength=259 value='********'"), std::string::npos);
    // Mail posts the asterisks and the database form an empty password; both must leave the stored
    // secret as it is. The other fields are sent again because the boxes count as on only when
    // "on" is posted.
    Post(sid, "setup_smtp", {{"smtp_enable", "on"}, {"smtp_login", "on"}, {"smtp_password", kPlaceholder}});
    Post(sid, "setup_odbc",
         {{"odbc_enable", "on"}, {"odbc_data_source", "NoSuchSource"}, {"odbc_user", "dbuser"}, {"odbc_password", ""}});
    ReadUser([](SCA_DupConfigUser& u) {
        EXPECT_STREQ(u.GetEmailPassword(), kSmtpSecret);
        EXPECT_STREQ(u.GetOdbcPassword(), kOdbcSecret);
    });

    // Every page, download and log line the server gives.
    std::vector<std::string> seen;
    // The texts are only collected here and are searched together at the end, so each source goes
    // through the same two checks.
    for (const char* page : {"setup_smtp", "setup_odbc", "settings", "message_console", "about", "server_options"})
        seen.push_back(Get(sid, page).body);
    std::string token = LinkToken(sid, "settings");
    // The connection tests run with the stored passwords, so their answers are collected along
    // with the plain pages.
    seen.push_back(Get(sid, "test_odbc?token=" + token).body);
    seen.push_back(Get(sid, "test_smtp?token=" + token).body);
    std::string backup = Backup(sid);
    ASSERT_FALSE(backup.empty());
    Answer backupFile = Get(sid, backup);
    // The heading and the asterisks show that a real backup with a password field was downloaded.
    // Without these checks the search for the secrets would also pass on an error page.
    EXPECT_NE(backupFile.body.find("PELMR-CONFIG 1 1011 9"), std::string::npos);
    EXPECT_NE(backupFile.body.find(kPlaceholder), std::string::npos);
    seen.push_back(backupFile.body);
    std::string logLink = Match(Get(sid, "save_message_log?token=" + LinkToken(sid, "message_console")).body,
                                "<a href='(resources/[^']+)'>");
    ASSERT_FALSE(logLink.empty());
    seen.push_back(Get(sid, logLink).body);
    seen.push_back(m_server->Output());
    // Reads the download directory from disk as well, which covers files that no page has linked
    // to.
    for (const fs::path& f : {Home() / "webfiles"})
        for (const auto& e : fs::directory_iterator(f))
            seen.push_back(ReadAll(e.path()));
    for (const std::string& text : seen) {
        // Only the first 400 characters are printed on a failure, as one of the texts is the
        // server's whole output.
        EXPECT_EQ(text.find(kSmtpSecret), std::string::npos) << text.substr(0, 400);
        EXPECT_EQ(text.find(kOdbcSecret), std::string::npos) << text.substr(0, 400);
    }
}

// --- Backup and restore.

// Refused restore files, made from a real backup.
struct RefusedRestore {
    std::string name;
    // Writes the upload at path from the backup's bytes.
    std::function<void(const fs::path& path, const std::string& backup)> make;
    std::string text; // in the answer; empty: the core refuses it (413)
    friend void PrintTo(const RefusedRestore& c, std::ostream* os) { *os << c.name; }
};

class WebRestoreRefusedTest : public WebToolsTest, public testing::WithParamInterface<RefusedRestore> {};

// Records the command names, the raw file and the download directory, uploads the spoiled backup
// and demands all three unchanged. Comparing user.conf byte for byte also catches a rewrite that
// keeps the settings but changes the text.
TEST_P(WebRestoreRefusedTest, ChangesNothingAndLeavesNothingBehind)
{
    const RefusedRestore& c = GetParam();
    // The command gives the edits below an entry to break, and 33 differs from the default limit
    // of 100, so a fall back to defaults would be noticed.
    EditUser([](SCA_DupConfigUser& u) {
        SCA_ULONG id = 0;
        u.GetCommandList()->AddCommand("Kept Command", &id);
        u.SetMaxReportFiles(33);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    std::string backup = Get(sid, link).body;
    std::vector<std::string> commandsBefore = SavedCommands();
    std::string fileBefore = ReadAll(UserFile());
    // Taken after the backup was made, so the backup's own file is in the set and only something
    // left by the restore would make a difference.
    std::set<std::string> filesBefore = Names(Home() / "webfiles");

    fs::path upload = Path("upload.bkx");
    c.make(upload, backup);
    Answer a = Restore(sid, upload);
    // An empty text marks the upload of 33 MiB, one more than the 32 MiB its case name gives. It
    // is judged by the status alone.
    if (c.text.empty())
        EXPECT_EQ(a.status, 413) << a.head;
    else
        EXPECT_TRUE(a.Has(c.text)) << a.head << a.body;
    // A restore that goes through redirects to restart_server, so an empty Location is a further
    // sign that this one did not.
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(SavedCommands(), commandsBefore);
    EXPECT_EQ(ReadAll(UserFile()), fileBefore);
    EXPECT_EQ(Names(Home() / "webfiles"), filesBefore);
    // The running server still answers and keeps its session.
    EXPECT_EQ(Get(sid, "settings").status, 200);
}

// Replaces the value of one field in the backup's text. A field is a line made of F, the name, a
// backslash with 0, and the value up to the line's end, so ProductType and 141 give
// FProductType\0141. Only the first match changes, and a name that does not occur leaves the text
// as it was.
std::string WithField(const std::string& backup, const std::string& field, const std::string& value)
{
    // The line feed in front ties the name to the start of a line, so the same letters inside
    // another field's value are not matched.
    std::regex re("\nF" + field + "\\\\0[^\n]*");
    return std::regex_replace(backup, re, "\nF" + field + "\\0" + value, std::regex_constants::format_first_only);
}

void WriteBytes(const fs::path& p, const std::string& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are written out
    // before curl or the configuration reader opens the file.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The backup read as a tree, changed by edit, and written at p with the file
// version given.
void WriteEdited(const fs::path& p, const std::string& backup, const std::function<void(SCA_ConfigObj*)>& edit,
                 SCA_ULONG version = SCA_DUP_CONFIG_FILE_VERSION)
{
    // The reader takes a path and not a string, so the bytes go through a side file next to the
    // target. It is removed once the tree is loaded, and only the edited file remains.
    fs::path plain = p;
    plain += ".in";
    WriteBytes(plain, backup);
    SCA_ConfigObj tree("UserConfig");
    SCA_ULONG type = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(plain.c_str(), &tree, &type));
    fs::remove(plain);
    // A failed ASSERT inside edit leaves only the edit, and the tree is still written. One in this
    // function likewise returns to the test, which then goes on without a proper file.
    edit(&tree);
    SCA_ULONG error = 0;
    // Keeps the file type that was read and takes the version from the caller, so a case can
    // change the version alone.
    ASSERT_TRUE(tree.Save(p.c_str(), type, version, &error, 0600)) << error;
}

// The first entry of a list of the tree.
SCA_ConfigObj* FirstEntry(SCA_ConfigObj* tree, const char* list)
{
    // The result is null for a list that is absent and for one without nested entries, so callers
    // check it before use.
    SCA_ConfigObj* c = nullptr;
    if (!tree->GetField(list, &c) || !c)
        return nullptr;
    // Plain fields such as the NextId of a user list stand among the entries. Skipping them finds
    // the first real entry and makes the cast below valid.
    for (SCA_Field* f = c->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            return static_cast<SCA_ConfigObj*>(f);
    return nullptr;
}

// The byte edits change the heading, a single field or the whole content. The tree edits through
// WriteEdited save a well-formed file whose version or content alone is wrong, so those cases get
// past the reading of the format and reach the check they are about.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRestoreRefusedTest,
    testing::Values(
        RefusedRestore{
            "AnotherProductType",
            [](const fs::path& p, const std::string& b) { WriteBytes(p, WithField(b, "ProductType", "141")); },
            "The specified configuration file is invalid."},
        RefusedRestore{"AnotherFileType",
                       [](const fs::path& p, const std::string& b) {
                           // Both headings are 19 characters long, so the type number changes and
                           // everything after it keeps its place.
                           std::string s = b;
                           s.replace(0, std::string("PELMR-CONFIG 1 1011").size(), "PELMR-CONFIG 1 1012");
                           WriteBytes(p, s);
                       },
                       "The specified configuration file is invalid."},
        RefusedRestore{"Truncated",
                       [](const fs::path& p, const std::string& b) { WriteBytes(p, b.substr(0, b.size() / 2)); },
                       "Error loading configuration file - upload.bkx"},
        RefusedRestore{"RandomBytes",
                       [](const fs::path& p, const std::string&) {
                           // The fixed seed gives the same 64 KiB in each run, so a failure can be
                           // repeated.
                           std::mt19937 gen(7);
                           std::string s(64 << 10, '\0');
                           for (char& ch : s)
                               ch = static_cast<char>(gen());
                           WriteBytes(p, s);
                       },
                       "Error loading configuration file - upload.bkx"},
        RefusedRestore{"Over32MiB",
                       [](const fs::path& p, const std::string&) { WriteBytes(p, std::string(33u << 20, 'x')); }, ""},
        RefusedRestore{"NewerFileVersion",
                       [](const fs::path& p, const std::string& b) {
                           // The tree stays as it is and only the version goes up by one, from 9
                           // to 10, the two numbers that the expected text quotes.
                           WriteEdited(
                               p, b, [](SCA_ConfigObj*) {}, SCA_DUP_CONFIG_FILE_VERSION + 1);
                       },
                       "Cannot restore product configuration: the backup file is of version 10, newer than this "
                       "server reads (9)."},
        RefusedRestore{"NewerProductVersion",
                       [](const fs::path& p, const std::string& b) {
                           WriteEdited(p, b, [](SCA_ConfigObj* t) { t->SetField("SavedProductVersion", "99.0.1"); });
                       },
                       "Cannot restore product configuration: the backup was written by product version 99.0.1, "
                       "newer than this server"},
        RefusedRestore{"CommandWithoutName",
                       [](const fs::path& p, const std::string& b) {
                           WriteEdited(p, b, [](SCA_ConfigObj* t) {
                               // The command saved before the start is in the backup, so the list
                               // has an entry whose name can be emptied.
                               SCA_ConfigObj* command = FirstEntry(t, "CommandList");
                               ASSERT_NE(command, nullptr);
                               command->SetField("Name", "");
                           });
                       },
                       "Cannot restore product configuration: the backup"},
        RefusedRestore{"JobListThatDoesNotRead",
                       [](const fs::path& p, const std::string& b) {
                           WriteEdited(p, b, [](SCA_ConfigObj* t) {
                               // A server without jobs leaves this list out of its backup, so it
                               // is made here. The key of its single entry is no number, so the
                               // list holds 1 job of which 0 can be read, as the expected text
                               // says.
                               SCA_ConfigObj* jobs = t->AddConfigObj("PeriodicJobs");
                               ASSERT_NE(jobs, nullptr);
                               SCA_ConfigObj* job = jobs->AddConfigObj("not-an-id");
                               ASSERT_NE(job, nullptr);
                               job->AddField("JobName", "nightly", 0);
                           });
                       },
                       "Cannot restore product configuration: the backup holds 1 periodic jobs, of which only 0 can "
                       "be read."},
        RefusedRestore{"SystemLogonNobodyCouldTurnOff",
                       [](const fs::path& p, const std::string& b) {
                           WriteEdited(p, b, [](SCA_ConfigObj* t) {
                               t->SetField("EnableOsLogon", SCA_ULONG(1));
                               t->SetField("ServerLogonMode", SCA_ULONG(1));
                           });
                       },
                       "Cannot restore product configuration: with the system logon on, no login could change it "
                       "back"}),
    [](const testing::TestParamInfo<RefusedRestore>& info) { return info.param.name; });

// A backup damaged in a way the file form does not notice is refused whole,
// naming the list and the entry: nothing of the server's changes, in
// memory or on disk, and no copy of its configuration is made.
class WebRestoreDamagedTest : public WebToolsTest, public testing::WithParamInterface<BackupDamage> {};

TEST_P(WebRestoreDamagedTest, IsRefusedWithTheReasonAndChangesNothing)
{
    const BackupDamage& damage = GetParam();
    fs::create_directories(Path("watched"));
    EditUser([&](SCA_DupConfigUser& u) { AddDamageTargets(&u, Path("watched").c_str()); });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    WriteBytes(Path("backup.bkx"), Get(sid, link).body);
    // The downloaded backup is loaded as a tree, so that one damage at a time goes into a file
    // that is otherwise the server's own.
    SCA_ConfigObj backup("UserConfig");
    SCA_ULONG type = 0;
    ASSERT_TRUE(SCA_ReadUserConfigFile(Path("backup.bkx").c_str(), &backup, &type));
    ASSERT_TRUE(WriteDamagedBackup(&backup, damage, Path("damaged.bkx").string()));
    SCA_ConfigObj* servedBefore = nullptr;
    // What the running server reports is kept as well as the file's text, since a restore could
    // change memory and leave the disk alone. The unique_ptr below takes over the returned tree.
    ASSERT_TRUE(Client()->GetUserConfig(&servedBefore));
    std::unique_ptr<SCA_ConfigObj> before(servedBefore);
    const std::string fileBefore = ReadAll(UserFile());
    // Listed after the control client has connected, so anything that connecting adds to the data
    // root is already in the set. A copy such as user.conf.bad would appear as a new name.
    const std::set<std::string> homeBefore = Names(Home());

    Answer a = Restore(sid, Path("damaged.bkx"));
    std::string expected;
    // The page shows the reason escaped for HTML, so the expected text goes through the same
    // escaping before it is searched for.
    SCA_AppendHtmlString(expected, std::string("Cannot restore product configuration: ") + damage.reason);
    EXPECT_TRUE(a.Has(expected)) << expected << "\n" << a.head << a.body;
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(ReadAll(UserFile()), fileBefore);
    EXPECT_EQ(Names(Home()), homeBefore);
    SCA_ConfigObj* servedAfter = nullptr;
    ASSERT_TRUE(Client()->GetUserConfig(&servedAfter));
    std::unique_ptr<SCA_ConfigObj> after(servedAfter);
    EXPECT_TRUE(after->IsEqualTree(before.get()));
}

INSTANTIATE_TEST_SUITE_P(Damages, WebRestoreDamagedTest, testing::ValuesIn(BackupDamages()),
                         [](const testing::TestParamInfo<BackupDamage>& info) { return std::string(info.param.name); });

TEST_F(WebToolsTest, RestoreBringsTheCommandBackAndKeepsTheServersSecrets)
{
    // Sets up three things to follow: a command that is deleted later, a limit that is changed
    // later, and a password that the backup does not carry.
    EditUser([](SCA_DupConfigUser& u) {
        SCA_ULONG id = 0;
        u.GetCommandList()->AddCommand("Restored Command", &id);
        u.SetEmailPassword(kSmtpSecret);
        u.SetMaxReportFiles(44);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    Answer file = Get(sid, link);
    WriteBytes(Path("backup.bkx"), file.body);
    // The backup is a private download.
    Answer anonymous = Http(link);
    // The same link without the cookie gets the text for a missing session, and the next line
    // makes sure that none of the file comes along with it.
    EXPECT_TRUE(anonymous.Has("Session ID is missing.")) << anonymous.body;
    EXPECT_FALSE(anonymous.Has("PELMR-CONFIG"));
    // An acting link without its token does nothing.
    EXPECT_TRUE(Get(sid, "backup_configuration").Has("Cannot access the security token."));

    SCA_ULONG id = 0;
    SCA_DupCommand* c = nullptr;
    ReadUser([&](SCA_DupConfigUser& u) {
        ASSERT_TRUE(u.GetCommandList()->GetCommand("Restored Command", &c));
        id = c->GetId();
    });
    // The command goes, and the limit moves from 44 to 55 in the next line, so a restore that did
    // nothing could not pass the checks that follow.
    ASSERT_TRUE(Client()->DeleteCommand(id));
    Post(sid, "server_options", {{"max_report_files", "55"}});
    ASSERT_TRUE(SavedCommands().empty());
    // A job and a monitor made after the backup: the backup has none, so
    // its file leaves both lists out, and a restore must still drop them.
    SCA_PeriodicJob job;
    job.SetEnabled(1);
    job.SetTimeValue(3);
    ASSERT_TRUE(Client()->AddPeriodicJob("After Backup", &job));
    SCA_SpaceMon monitor;
    monitor.SetPath(Home().c_str());
    ASSERT_TRUE(Client()->AddSpaceMonitor(&monitor));

    Answer restored = Restore(sid, Path("backup.bkx"));
    EXPECT_EQ(restored.status, 303) << restored.body;
    EXPECT_EQ(restored.Header("Location"), "restart_server");
    EXPECT_EQ(SavedCommands(), std::vector<std::string>{"Restored Command"});
    ReadUser([](SCA_DupConfigUser& u) {
        // 44 comes from the backup and replaces the 55 posted after it was made.
        EXPECT_EQ(u.GetMaxReportFiles(), 44u);
        // The backup has only asterisks for this password, so the text found here must be the one
        // the server kept from before the restore.
        EXPECT_STREQ(u.GetEmailPassword(), kSmtpSecret);
        EXPECT_EQ(u.GetPeriodicJobs()->Count(), 0u);
        EXPECT_EQ(u.GetSpaceMonitors()->Count(), 0u);
    });
    SCA_ULONG exists = 1;
    // exists starts at 1, so the 0 wanted below has to be written by the call.
    ASSERT_TRUE(Client()->IsPeriodicJobExists("After Backup", &exists));
    EXPECT_EQ(exists, 0u);
    // The upload is not kept among served files.
    for (const std::string& name : Names(Home() / "webfiles"))
        EXPECT_EQ(name.find("restore"), std::string::npos) << name;
}

// Each restore keeps the configuration it replaces beside it under a new
// number; a user whose sealed password this server cannot open is named in
// the answer.
TEST_F(WebToolsTest, RestoreKeepsTheReplacedConfigurationAsideAndNamesLostPasswords)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_ULONG id = 0;
        u.GetCommandList()->AddCommand("Backed Up", &id);
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "Bob-Secret-51", 0, &user);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    std::string backup = Get(sid, link).body;
    WriteBytes(Path("backup.bkx"), backup);
    // The exact text that the first restore is about to replace; the copy kept aside must match it
    // byte for byte.
    std::string first = ReadAll(UserFile());

    Answer restored = Restore(sid, Path("backup.bkx"));
    EXPECT_EQ(restored.Header("Location"), "restart_server") << restored.body;
    fs::path aside = UserFile();
    // += appends to the file name and gives user.conf.bad, where the operator / would have named
    // an entry inside user.conf.
    aside += ".bad";
    EXPECT_EQ(ReadAll(aside), first);

    // bob's password sealed with a key this server does not hold.
    WriteEdited(Path("foreign.bkx"), backup, [](SCA_ConfigObj* t) {
        SCA_ConfigObj* users = nullptr;
        ASSERT_TRUE(t->GetField("UserList", &users));
        for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
            auto* user = static_cast<SCA_ConfigObj*>(f);
            // The name is asked for only when the field is an entry. For a plain field it is null
            // and the loop goes on, so the pointer cast above is not used for it.
            const char* name = f->IsConfigObj() ? user->GetFieldText("UserName") : nullptr;
            if (!name || std::string(name) != "bob")
                continue;
            // A sealed form (a configuration file of another server holds
            // these) whose key is not this server's.
            std::string sealed(SCA_SECRET_PREFIX);
            sealed.append(64, 'A');
            // Confirms that the prefix and 64 letters have the form of a sealed value. Otherwise
            // the restore could take the text for a password in clear, and the case would test
            // something else.
            ASSERT_TRUE(SCA_SecretBox::IsSealed(sealed.c_str()));
            user->SetField("Password", sealed.c_str());
        }
    });
    // Read after the first restore and before the second, so this is the text that the second copy
    // must hold.
    std::string second = ReadAll(UserFile());
    Answer named = Restore(sid, Path("foreign.bkx"));
    EXPECT_TRUE(named.Has("Restored without their password (set it again): password of user bob.")) << named.body;
    fs::path aside1 = UserFile();
    aside1 += ".bad.1";
    // With .bad already there, the next copy is .bad.1. The line after shows that the first copy
    // was not overwritten.
    EXPECT_EQ(ReadAll(aside1), second);
    EXPECT_EQ(ReadAll(aside), first);
    EXPECT_EQ(SavedCommands(), std::vector<std::string>{"Backed Up"});
    EXPECT_EQ(m_server->Output().find("Bob-Secret-51"), std::string::npos);

    // A user of another server's backup, its password held as the
    // placeholder: this server keeps none for it.
    WriteEdited(Path("other-server.bkx"), backup, [](SCA_ConfigObj* t) {
        SCA_ConfigObj* users = nullptr;
        ASSERT_TRUE(t->GetField("UserList", &users));
        // An entry is keyed by its id as text and repeats the id in a field of its own, so both
        // have to be 77.
        SCA_ConfigObj* carol = users->AddConfigObj("77");
        ASSERT_NE(carol, nullptr);
        carol->AddField("UserId", SCA_ULONG(77));
        carol->AddField("UserName", "carol");
        carol->AddField("Password", SPP_SECRET_PLACEHOLDER_TEXT);
        carol->AddField("Permissions", SCA_ULONG(1));
    });
    // (bob's is named as well: the foreign restore left it empty.)
    Answer other = Restore(sid, Path("other-server.bkx"));
    EXPECT_TRUE(other.Has("Restored without their password (set it again): password of user bob, password of user "
                          "carol."))
        << other.body;
}

// A restore carries a user's password whole whatever its text (one that
// begins as a sealed value does among them), and a data source whole where
// it fits; one longer than the server holds is named, never cut unsaid.
TEST_F(WebToolsTest, RestoreCarriesPasswordsWholeAndNamesADataSourceItCuts)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "Bob-Secret-51", 0, &user);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    const std::string backup = Get(sid, link).body;
    SCA_SecretBox server;
    std::string bob;
    // The test loads the server's own key file, so it can make seals that the running server is
    // able to open.
    ASSERT_TRUE(server.LoadKey((Home() / "secret.key").c_str(), 0));
    // The clear text looks sealed itself. If it were taken for another seal after the first one is
    // opened, the password check after the restore would fail.
    ASSERT_TRUE(server.Seal("PMS1:abc", &bob));
    // The fixed part is 24 bytes, so the two values are 224 and 324 bytes long. The room the
    // server has for a data source lies between them.
    const std::string fits = "Driver=SQLite3;Database=" + std::string(200, 'd');
    const std::string longer = "Driver=SQLite3;Database=" + std::string(300, 'd');
    auto withDataSource = [&](const std::string& dataSource) {
        // dataSource is captured by copy, so the returned function does not depend on the
        // parameter it was made from. bob lives in the test body for both uses and is captured by
        // reference.
        return [&bob, dataSource](SCA_ConfigObj* t) {
            t->SetField("OdbcDataSource", dataSource.c_str());
            SCA_ConfigObj* users = nullptr;
            ASSERT_TRUE(t->GetField("UserList", &users));
            for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
                auto* user = static_cast<SCA_ConfigObj*>(f);
                const char* name = f->IsConfigObj() ? user->GetFieldText("UserName") : nullptr;
                if (name && std::string(name) == "bob")
                    user->SetField("Password", bob.c_str());
            }
        };
    };

    WriteEdited(Path("fits.bkx"), backup, withDataSource(fits));
    Answer restored = Restore(sid, Path("fits.bkx"));
    EXPECT_EQ(restored.Header("Location"), "restart_server") << restored.body;
    ReadUser([&](SCA_DupConfigUser& u) {
        EXPECT_EQ(std::string(u.GetOdbcDataSource()), fits);
        SCA_SppUser* user = nullptr;
        ASSERT_TRUE(u.GetUserList()->GetUser("bob", &user));
        EXPECT_TRUE(user->CheckPassword("PMS1:abc"));
    });

    WriteEdited(Path("longer.bkx"), backup, withDataSource(longer));
    Answer named = Restore(sid, Path("longer.bkx"));
    // A value that is too long does not stop the restore; the answer names the field that lost
    // text, so the user knows what to enter again.
    EXPECT_TRUE(named.Has("Restored cut short, being longer than the server holds (set it again): database data "
                          "source."))
        << named.body;
}

// A restore carries a rule name whole where it fits, a name ending in a
// two-byte character at its bound included; one a byte longer is named, its
// rule keeping the whole characters that fit.
TEST_F(WebToolsTest, RestoreNamesARuleNameItCuts)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleList list;
        SCA_SearchRule* rule = nullptr;
        // The "&& rule" also catches a success that returned no rule, as the next line already
        // uses the pointer.
        ASSERT_TRUE(list.AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE) && rule);
        rule->SetRuleName("walk");
        ASSERT_TRUE(static_cast<SCA_SearchRuleText*>(rule)->SetValue("walk"));
        ASSERT_TRUE(u.GetCustomRules()->AddRuleList("walk", &list));
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    const std::string backup = Get(sid, link).body;
    // A plain lambda cannot call itself by name, hence the std::function. It goes down into the
    // nested entries first and then replaces RuleName where the entry has one, so the test need
    // not know how deep in the tree the rules are stored.
    std::function<void(SCA_ConfigObj*, const std::string&)> name = [&](SCA_ConfigObj* t, const std::string& text) {
        for (SCA_Field* f = t->GetHead(); f; f = f->GetNext())
            if (f->IsConfigObj())
                name(static_cast<SCA_ConfigObj*>(f), text);
        if (t->GetFieldText("RuleName"))
            t->SetField("RuleName", text.c_str());
    };
    // Reads the rule's name back from the saved file; the list holds just one rule. If an ASSERT
    // inside fails, the name stays empty and the comparison in the caller reports it.
    auto ruleName = [&]() {
        std::string got;
        ReadUser([&](SCA_DupConfigUser& u) {
            SCA_SearchRuleList* list = nullptr;
            ASSERT_TRUE(u.GetCustomRules()->GetRuleList("walk", &list) && list);
            for (SCA_ListItem<SCA_SearchRule*>& item : *list->GetRuleList())
                got = item.element->GetRuleName();
        });
        return got;
    };
    // With N for SCA_RULE_NAME_SIZE, room is N - 3 bytes long and the two-byte character brings it
    // to N - 1, which leaves one byte for the terminator.
    const std::string room(SCA_RULE_NAME_SIZE - 3, 'r');
    const std::string fits = room + "\xC3\xA9";
    WriteEdited(Path("fits.bkx"), backup, [&](SCA_ConfigObj* t) { name(t, fits); });
    Answer restored = Restore(sid, Path("fits.bkx"));
    EXPECT_EQ(restored.Header("Location"), "restart_server") << restored.body;
    EXPECT_EQ(ruleName(), fits);

    // One more r makes the name N bytes long. Cutting it at N - 1 would split the last character
    // in half, so that character goes whole, and room plus r remains with N - 2 bytes.
    WriteEdited(Path("longer.bkx"), backup, [&](SCA_ConfigObj* t) { name(t, room + "r\xC3\xA9"); });
    Answer named = Restore(sid, Path("longer.bkx"));
    EXPECT_TRUE(named.Has("Restored cut short, being longer than the server holds (set it again): rule name."))
        << named.body;
    EXPECT_EQ(ruleName(), room + "r");
}

// A backup restored through the web while the key file is gone, another
// data root's or damaged: the restore opens the backup's seals with the key
// the server holds, puts that key back, and the data root stays sealed
// under it, every password opening as a start opens them.
TEST_F(WebToolsTest, RestoreUnderAChangedKeyFileKeepsTheDataRootUnderItsKey)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "PMSC:Bob-Secret-52", 0, &user);
        u.SetEmailPassword(kSmtpSecret);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    WriteBytes(Path("backup.bkx"), Get(sid, link).body);
    const fs::path keyPath = Home() / "secret.key";
    // The key as the server holds it, read before the first event. Each round must bring exactly
    // these bytes back.
    const std::string key = ReadAll(keyPath);
    ASSERT_EQ(key.size(), static_cast<std::size_t>(SCA_SECRET_KEY_SIZE));
    // Removing the file first makes the other key a new file, while the damaged case overwrites
    // the existing file in place. The three events thus also differ in what happens to the file
    // itself.
    const std::vector<std::pair<const char*, std::function<void()>>> events{
        {"taken away", [&] { fs::remove(keyPath); }},
        {"another data root's",
         [&] {
             fs::remove(keyPath);
             std::ofstream(keyPath, std::ios::binary) << std::string(SCA_SECRET_KEY_SIZE, '\x2a');
         }},
        {"damaged", [&] { std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << "damaged"; }}};
    // The rounds run one after another on the same server. Each starts from the key that the round
    // before has put back, which the comparison with the first bytes checks.
    for (const auto& [name, spoil] : events) {
        SCOPED_TRACE(name);
        spoil();
        Answer restored = Restore(sid, Path("backup.bkx"));
        EXPECT_EQ(restored.Header("Location"), "restart_server") << restored.body;
        EXPECT_EQ(ReadAll(keyPath), key);
        std::string problem;
        // The key could be back while something is still sealed under another one, so the data
        // root is checked as a whole in addition to the file.
        EXPECT_TRUE(SCA_DupSealedSecrets::CheckDataRoot(&problem)) << problem;
        ReadUser([&](SCA_DupConfigUser& u) {
            SCA_SppUser* user = nullptr;
            ASSERT_TRUE(u.GetUserList()->GetUser("bob", &user));
            EXPECT_TRUE(user->CheckPassword("PMSC:Bob-Secret-52"));
            EXPECT_STREQ(u.GetEmailPassword(), kSmtpSecret);
        });
    }
}

// A backup an earlier build wrote with its passwords in clear holds what was
// typed, the clear copy's mark included: restored, bob logs in with his
// password as the file holds it after a real stop and start, and not with
// what follows the mark.
TEST_F(WebToolsTest, RestoreOfAClearBackupKeepsAPasswordThatBeginsAsTheMark)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "Bob-Secret-51", 0, &user);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    // The typed password is the mark followed by more text. A restore that took the mark for its
    // own and dropped it would leave only the rest, which the last check tries as a password.
    const std::string typed = std::string(SPP_SECRET_CLEAR_MARK) + "Bob-Secret-55";
    WriteEdited(Path("clear.bkx"), Get(sid, link).body, [&](SCA_ConfigObj* t) {
        SCA_ConfigObj* users = nullptr;
        ASSERT_TRUE(t->GetField("UserList", &users));
        for (SCA_Field* f = users->GetHead(); f; f = f->GetNext()) {
            auto* user = static_cast<SCA_ConfigObj*>(f);
            const char* name = f->IsConfigObj() ? user->GetFieldText("UserName") : nullptr;
            if (name && std::string(name) == "bob")
                user->SetField("Password", typed.c_str());
        }
    });
    Answer restored = Restore(sid, Path("clear.bkx"));
    EXPECT_EQ(restored.Header("Location"), "restart_server") << restored.body;
    // Ending the server and starting another drops what the first one held in memory, so the
    // logins below test the password as it was saved.
    kill(m_server->Pid(), SIGTERM);
    m_server->WaitExit();
    StartServer();
    auto login = [&](const std::string& password) {
        fs::path home = Path("client");
        fs::create_directories(home);
        // The client gets a data root of its own while it connects. The variable is set back
        // before the lambda returns, since the rest of the test expects it to name the server's
        // data root.
        setenv("PELMR_HOME", home.c_str(), 1);
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        // Each step runs only if the one before it succeeded. A true result from Login is not
        // enough, because status must be 1 as well.
        const bool in = client.Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->StartedPort()), 30000, &error) &&
                        client.Login("bob", password.c_str(), &status, &userId, &permissions) && status == 1;
        setenv("PELMR_HOME", Home().c_str(), 1);
        return in;
    };
    EXPECT_TRUE(login(typed)) << m_server->Output();
    EXPECT_FALSE(login("Bob-Secret-55"));
}

// A file whose seals this server's key opens, put where they stand for
// nothing of theirs: one in a setting that is no password stays as the file
// has it (it would be handed out in clear), the mail password's towards a
// mail server the file names arrives empty and is named.
TEST_F(WebToolsTest, RestoreOpensNoSealOutsideItsPasswordAndSendsNoneElsewhere)
{
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "Bob-Secret-51", 0, &user);
        // The planted file names another mail server than this one, and that change is what must
        // keep the sealed password from being carried over.
        u.SetEmailServer("mail.example.invalid");
        u.SetEmailAccount("robot");
        u.SetEmailLogin(1);
        u.SetEmailPassword("Mail-Secret-61");
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    SCA_SecretBox server;
    std::string bob, mail;
    ASSERT_TRUE(server.LoadKey((Home() / "secret.key").c_str(), 0));
    // Both seals are made with the server's own key, so a failure to open them cannot be the
    // reason why they are left alone.
    ASSERT_TRUE(server.Seal("Bob-Secret-51", &bob) && server.Seal("Mail-Secret-61", &mail));
    WriteEdited(Path("planted.bkx"), Get(sid, link).body, [&](SCA_ConfigObj* t) {
        t->SetField("ProxyServer", bob.c_str());
        t->SetField("EmailServer", "mail.caller.invalid");
        t->SetField("EmailPassword", mail.c_str());
    });
    Answer restored = Restore(sid, Path("planted.bkx"));
    EXPECT_TRUE(restored.Has("Restored without their password (set it again): e-mail password.")) << restored.body;
    ReadUser([](SCA_DupConfigUser& u) {
        EXPECT_STREQ(u.GetEmailServer(), "mail.caller.invalid");
        EXPECT_STREQ(u.GetEmailPassword(), "");
        // Rules out only the clear text, since the sealed text may stay in this setting as the
        // file had it.
        EXPECT_STRNE(u.GetProxyServer(), "Bob-Secret-51");
    });
    // bob's own entry keeps his password sealed, so the clear text must not occur anywhere in the
    // file, whatever the setting.
    EXPECT_EQ(ReadAll(UserFile()).find("Bob-Secret-51"), std::string::npos);
    EXPECT_EQ(Get(sid, "settings").body.find("Bob-Secret-51"), std::string::npos);
}

// Makes the server's configuration and the backup differ in both directions, blocks new files in
// the data root, and then checks the file, the running server and its next save for the server's
// own values.
TEST_F(WebToolsTest, RestoreThatCannotWriteInTheDataRootChangesNothing)
{
    // One command stays in both, one will be only in the backup and one only on the server. A
    // restore that is carried out in part is then noticed whichever half it did.
    EditUser([](SCA_DupConfigUser& u) {
        SCA_ULONG id = 0;
        u.GetCommandList()->AddCommand("In Both", &id);
        u.GetCommandList()->AddCommand("Only In Backup", &id);
        u.SetMaxReportFiles(33);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    WriteBytes(Path("backup.bkx"), Get(sid, link).body);

    // The server's configuration moves on from the backup.
    SCA_ULONG id = 0;
    ReadUser([&](SCA_DupConfigUser& u) {
        SCA_DupCommand* c = nullptr;
        ASSERT_TRUE(u.GetCommandList()->GetCommand("Only In Backup", &c));
        id = c->GetId();
    });
    ASSERT_TRUE(Client()->DeleteCommand(id));
    ASSERT_TRUE(Client()->AddCommand("Only On Server", &id));
    Post(sid, "server_options", {{"max_report_files", "55"}});
    const std::vector<std::string> previous{"In Both", "Only On Server"};
    ASSERT_EQ(SavedCommands(), previous);
    std::string fileBefore = ReadAll(UserFile());

    // No file can be made in the data root: neither the new configuration
    // nor the copy of the one it would replace, so nothing is restored.
    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    // The answer and both pages are fetched while the data root is immutable and are judged only
    // later. No check stands before the flag is lifted, so a failing one cannot leave behind a
    // directory that the sandbox is unable to empty.
    Answer a = Restore(sid, Path("backup.bkx"));
    std::string form = Get(sid, "server_options").body;
    std::string status = Get(sid, "status").body;
    ASSERT_TRUE(SetImmutable(Home(), false));

    EXPECT_TRUE(a.Has("user.conf cannot be replaced: its directory takes no new file (Operation not permitted); "
                      "nothing is restored."))
        << a.head << a.body;
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(ReadAll(UserFile()), fileBefore);
    // In memory: the server's commands and limit, not the backup's.
    EXPECT_NE(status.find("Only On Server"), std::string::npos) << status;
    EXPECT_EQ(status.find("Only In Backup"), std::string::npos) << status;
    // The number comes from the running server's form, so 55 is what it holds in memory; the
    // backup has 33.
    EXPECT_EQ(Match(form, "name='max_report_files'[^>]*value='([0-9]+)'"), "55") << form;
    // The next save writes what the server held.
    ASSERT_TRUE(Client()->AddCommand("After", &id));
    // Adding a command makes the server save its configuration, so anything that the refused
    // restore had left in memory would reach the file here.
    EXPECT_EQ(SavedCommands(), (std::vector<std::string>{"In Both", "Only On Server", "After"}));
    ReadUser([](SCA_DupConfigUser& u) { EXPECT_EQ(u.GetMaxReportFiles(), 55u); });
}

// --- Login.

TEST_F(WebToolsTest, LoginChangeEndsEverySessionButThisBrowsers)
{
    StartServer();
    std::string sid = Login();
    // A second session of the same user, there to show that the change ends it.
    std::string other = Login();
    ASSERT_FALSE(sid.empty());

    Answer mismatch = Post(sid, "setup_login", {{"username", "boss"}, {"password", "New-Pass-1"}, {"cpassword", "x"}});
    EXPECT_TRUE(mismatch.Has("The specified passwords do not match.")) << mismatch.body;
    // Passwords that do not match change nothing, so the other session must still be valid at this
    // point.
    EXPECT_EQ(Get(other, "settings").status, 200);

    Answer changed =
        Post(sid, "setup_login", {{"username", "boss"}, {"password", "New-Pass-1"}, {"cpassword", "New-Pass-1"}});
    EXPECT_EQ(changed.status, 303) << changed.body;
    EXPECT_EQ(changed.Header("Location"), "settings");
    // The browser that made the change gets a new session id in the same answer. Its old id is
    // refused from then on, just as the other session's is.
    std::string renewed = Match(changed.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    ASSERT_FALSE(renewed.empty()) << changed.head;
    EXPECT_NE(renewed, sid);
    EXPECT_TRUE(Get(sid, "settings").Has("Session ID is invalid."));
    EXPECT_TRUE(Get(other, "settings").Has("Session ID is invalid."));
    EXPECT_EQ(Get(renewed, "settings").status, 200);
    EXPECT_TRUE(Get(renewed, "settings").Has("Configure Server Login"));
    // The new login works, while the built-in one, which Login uses when called without arguments,
    // no longer does.
    EXPECT_FALSE(Login("boss", "New-Pass-1").empty());
    EXPECT_TRUE(Login().empty());
    EXPECT_EQ(m_server->Output().find("New-Pass-1"), std::string::npos);
}

// --- Connection tests.

TEST_F(WebToolsTest, SmtpTestConnectsAndSendsNothing)
{
    fs::path out = Path("mail");
    fs::create_directories(out);
    SmtpSink sink({"--out", out.string(), "--tls", "none"});
    ASSERT_NE(sink.Port(), 0u);
    // Drawn while the sink already holds its own port, so the two differ; nothing is started on
    // this one, and the connection to it is meant to fail.
    int closed = FreePort();
    StartServer();
    std::string sid = Login();
    // Mail has not been enabled at this point, so the answer must say that instead of reporting a
    // connection.
    EXPECT_TRUE(Get(sid, "test_smtp?token=" + LinkToken(sid, "settings")).Has("The SMTP server is disabled."));

    struct Case {
        unsigned port;
        const char* text;
    };
    for (const Case& c : {Case{sink.Port(), "Successfully connected to the specified SMTP server."},
                          Case{static_cast<unsigned>(closed), "Unable to connect to the specified SMTP server."}}) {
        Answer setup = Post(sid, "setup_smtp",
                            {{"smtp_enable", "on"},
                             {"smtp_server", "127.0.0.1"},
                             {"smtp_port", std::to_string(c.port)},
                             {"smtp_email_address", "a@b.c"}});
        // The answer to the setup is the page that offers the test. Its own token is used, so the
        // post below is the one its form would send.
        std::string token = Match(setup.body, "name='token' value='([0-9a-f]+)'");
        ASSERT_FALSE(token.empty()) << setup.body;
        Answer test = Http("test_smtp", Cookie(sid, {"--data-urlencode", "token=" + token}));
        EXPECT_TRUE(test.Has(c.text)) << c.port << test.body;
        EXPECT_TRUE(test.Has("value='Close' data-location='settings'"));
    }
    // The sink was given this directory for its output, so an empty one after a successful
    // connection shows that no mail was handed over.
    EXPECT_TRUE(Names(out).empty()) << "a test sent mail";
}

TEST_F(WebToolsTest, OdbcTestConnectsToSqliteAndHidesThePassword)
{
    // The SQLite driver works on a file in the sandbox, so the successful case needs no database
    // server.
    std::string db = Path("reports.db").string();
    StartServer();
    std::string sid = Login();
    EXPECT_TRUE(Get(sid, "test_odbc?token=" + LinkToken(sid, "settings")).Has("The ODBC interface is disabled."));

    struct Case {
        std::string source;
        const char* text;
    };
    for (const Case& c :
         {Case{"Driver=SQLite3;Database=" + db, "Successfully connected to the specified ODBC data source."},
          Case{"NoSuchSource", "Unable to connect to the specified ODBC data source.<br>"}}) {
        Answer setup = Post(sid, "setup_odbc",
                            {{"odbc_enable", "on"},
                             {"odbc_data_source", c.source},
                             {"odbc_user", "u"},
                             {"odbc_password", kOdbcSecret}});
        std::string token = Match(setup.body, "name='token' value='([0-9a-f]+)'");
        ASSERT_FALSE(token.empty()) << setup.body;
        Answer test = Http("test_odbc", Cookie(sid, {"--data-urlencode", "token=" + token}));
        EXPECT_TRUE(test.Has(c.text)) << test.body;
        // Checked for both answers. The failed one needs it most, as more text follows its line
        // break.
        EXPECT_EQ(test.body.find(kOdbcSecret), std::string::npos) << test.body;
    }
}

// A password that is a word of the driver's message (the library the
// driver manager cannot open, letters of its "specified") is not marked in
// it: the answer to a failed test is the same whatever the password, so the
// page never shows which word the password is.
TEST_F(WebToolsTest, OdbcTestAnswerIsTheSameWhateverThePassword)
{
    StartServer();
    std::string sid = Login();
    // Stores the source and password, runs the test with the token from the answer, and returns
    // the page without its clock text, which could change between two calls and make equal answers
    // look different.
    auto answer = [&](const std::string& source, const std::string& password) {
        Answer setup = Post(
            sid, "setup_odbc",
            {{"odbc_enable", "on"}, {"odbc_data_source", source}, {"odbc_user", "u"}, {"odbc_password", password}});
        std::string token = Match(setup.body, "name='token' value='([0-9a-f]+)'");
        // EXPECT is used because ASSERT needs a function that returns void, and this lambda
        // returns a string.
        EXPECT_FALSE(token.empty()) << setup.body;
        Answer test = Http("test_odbc", Cookie(sid, {"--data-urlencode", "token=" + token}));
        static const std::regex clock("id='stime'>[^<]*<");
        return std::regex_replace(test.body, clock, "");
    };
    for (const char* source : {"Driver=ec", "NoSuchSource"}) {
        SCOPED_TRACE(source);
        // The letters "ec" occur in "specified" and in the name of the first driver. If they were
        // masked, asterisks would appear there and tell what the password is. The comparison with
        // the answer for another password catches any other difference.
        std::string shown = answer(source, "ec");
        EXPECT_TRUE(shown.find("Unable to connect to the specified ODBC data source.") != std::string::npos) << shown;
        EXPECT_EQ(shown.find(kPlaceholder), std::string::npos) << shown;
        EXPECT_EQ(shown, answer(source, "Other-Secret-12")) << shown;
    }
}

// --- Restart on a new web port.

TEST_F(WebToolsTest, NewWebPortTakesEffectAtTheRestartAndTheSessionLives)
{
    StartServerOnConfiguredPort();
    // m_webPort moves to the new port later, so the old one is kept for the check that it closes.
    int oldPort = m_webPort;
    std::string sid = Login();
    ASSERT_FALSE(sid.empty());
    int newPort = FreePort();
    // With equal ports the two waits below, one for an open port and one for a closed port, would
    // contradict each other.
    ASSERT_NE(newPort, oldPort);
    Answer ports = Post(sid, "setup_ports", {{"web_access_port", std::to_string(newPort)}});
    EXPECT_EQ(ports.Header("Location"), "restart_server") << ports.body;
    ReadUser([&](SCA_DupConfigUser& u) { EXPECT_EQ(u.GetWebAccessPort(), newPort); });
    // Saved, but the server goes on where it is until the restart.
    EXPECT_EQ(Get(sid, "settings").status, 200);

    Answer restart = Post(sid, "restart_server", {});
    EXPECT_EQ(restart.Header("Location"), "settings") << restart.body;
    // Waits for the new port to open and then for the old one to close. Only after both do the
    // requests switch over, so none is sent to a server that is still on its way.
    ASSERT_TRUE(WaitForPort(newPort, true)) << m_server->Output();
    ASSERT_TRUE(WaitForPort(oldPort, false)) << m_server->Output();
    m_webPort = newPort;
    EXPECT_TRUE(Http("login").Has("name='username'"));
    // Uses the session id from before the restart without a new login, so sessions have to outlast
    // the restart.
    Answer settings = Get(sid, "settings");
    EXPECT_EQ(settings.status, 200);
    EXPECT_TRUE(settings.Has("Configure Server Ports")) << settings.body;
}

// --- Message console.

TEST_F(WebToolsTest, ConsoleShowsMarkupAsTextNewestFirstAndSavesPrivately)
{
    StartServer();
    // A failed login logs the name it was given.
    // From another host: a failed try makes the next from its address wait.
    Http("login",
         {"--interface", "127.0.0.2", "--data-urlencode", "username=<b>x</b>", "--data-urlencode", "password=nope"});
    std::string sid = Login();
    Answer console = Get(sid, "message_console");
    // The name must appear escaped, so that a browser prints the tags as text and does not act on
    // them.
    EXPECT_TRUE(console.Has("&lt;b&gt;x&lt;/b&gt;")) << console.body;
    EXPECT_FALSE(console.Has("<b>x</b>"));
    // Newest first: the login after the failure comes before it.
    std::size_t loggedIn = console.body.find("logged in from");
    std::size_t failed = console.body.find("login failed for");
    // Both texts must be found first: npos is the largest value, so a missing failure line would
    // let the comparison below pass.
    ASSERT_NE(loggedIn, std::string::npos);
    ASSERT_NE(failed, std::string::npos);
    EXPECT_LT(loggedIn, failed);
    // Both searches must stop at the same place, which means that the first row of the table is
    // the one of class fr.
    EXPECT_EQ(console.body.find("<tr class='fr'>"), console.body.find("<tr class="));

    // One token serves the save link here and the clear link below, so it has to stay valid after
    // its first use.
    std::string token = LinkToken(sid, "message_console");
    Answer saved = Get(sid, "save_message_log?token=" + token);
    // The message stands in the page frame: the file's link is the one to
    // a resource, after the menu's.
    std::string link = Match(saved.body, "<a href='(resources/[^']+)'>");
    EXPECT_EQ(link, "resources/pelimor_message_log.txt") << saved.body;
    Answer file = Get(sid, link);
    EXPECT_NE(file.Header("Content-Disposition").find("attachment"), std::string::npos);
    // The download is plain text sent as an attachment, so the name stands in it as it was typed,
    // without the escaping of the page.
    EXPECT_NE(file.body.find("login failed for <b>x</b>"), std::string::npos) << file.body;
    struct stat st {};
    ASSERT_EQ(stat((Home() / "webfiles" / "pelimor_message_log.txt").c_str(), &st), 0);
    // No bit may be set for group or others; the owner's bits are left out of the check.
    EXPECT_EQ(st.st_mode & 077, 0u);
    Answer anonymous = Http(link);
    EXPECT_TRUE(anonymous.Has("Session ID is missing."));
    EXPECT_FALSE(anonymous.Has("login failed"));
    EXPECT_TRUE(Get(sid, "save_message_log").Has("Cannot access the security token."));

    Answer cleared = Get(sid, "clear_message_log?token=" + token);
    EXPECT_EQ(cleared.Header("Location"), "status");
    Answer after = Get(sid, "message_console");
    // Counts the rows by their opening tag, each search starting one character past the last hit.
    // One row is left after the clearing, and it is the record of the clearing itself.
    std::size_t rows = 0;
    for (std::size_t at = after.body.find("<tr class="); at != std::string::npos;
         at = after.body.find("<tr class=", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u) << after.body;
    EXPECT_TRUE(after.Has("Clear server message log"));
}

// --- About and vendor information.

struct VendorCase {
    std::string name;
    std::string vendor, url;
    std::string row; // expected markup of the vendor or web site row
    friend void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }
};

class WebAboutTest : public WebToolsTest, public testing::WithParamInterface<VendorCase> {};

// Posts the two vendor fields, checks the row on the about page, then loads the product
// configuration from disk and compares it with what was typed.
TEST_P(WebAboutTest, ShowsTheVendorRowAndSavesTheProductConfiguration)
{
    const VendorCase& c = GetParam();
    StartServer();
    std::string sid = Login();
    Answer set = Post(sid, "set_oem_info", {{"oem_vendor_name", c.vendor}, {"oem_vendor_url", c.url}});
    EXPECT_EQ(set.Header("Location"), "about") << set.body;
    Answer about = Get(sid, "about");
    EXPECT_TRUE(about.Has(c.row)) << about.body;
    // Checked in each case: a script address may be stored, but it must not become a link.
    EXPECT_FALSE(about.Has("href='javascript"));
    EXPECT_TRUE(about.Has("<td>Build OS:</td><td>Linux (64-Bit) (Release)</td>"));
    // The number and unit vary from run to run, so only the form is matched, such as "12.5 MB".
    EXPECT_TRUE(std::regex_search(about.body, std::regex("<td>Memory Usage:</td><td>[0-9.]+ [KMG]B</td>")))
        << about.body;
    SPP_Config saved;
    ASSERT_TRUE(saved.Init("pelmr", nullptr));
    ASSERT_TRUE(saved.LoadConfig(nullptr));
    // The stored texts are the typed ones. "Acme & Co" keeps its plain '&' and is escaped only in
    // the page, and the script address is kept too, although it is not linked.
    EXPECT_EQ(saved.GetOemVendorName(), c.vendor);
    EXPECT_EQ(saved.GetOemVendorUrl(), c.url);
}

// The row depends on both fields. Without a vendor it is the web site; with one, the name becomes
// a link when the address is a web address and stays plain text when it is empty or of another
// kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebAboutTest,
    testing::Values(VendorCase{"NoVendorShowsTheWebSite", "", "", "<td>Web Site:</td><td><a class='nf' href='https://"},
                    VendorCase{"VendorWithWebAddressIsLinked", "Acme & Co", "https://acme.example/x?a=1&b=2",
                               "<td>Vendor:</td><td><a class='nf' href='https://acme.example/x?a=1&amp;b=2' "
                               "rel='noopener noreferrer'>Acme &amp; Co</a></td>"},
                    VendorCase{"VendorWithoutAddressIsText", "Acme", "", "<td>Vendor:</td><td>Acme</td>"},
                    VendorCase{"ScriptAddressIsNotLinked", "Acme", "javascript:alert(1)",
                               "<td>Vendor:</td><td>Acme</td>"}),
    [](const testing::TestParamInfo<VendorCase>& info) { return info.param.name; });

TEST_F(WebToolsTest, HelpLinksOpenWithoutTheOpener)
{
    StartServer();
    std::string sid = Login();
    Answer help = Get(sid, "help");
    std::size_t links = 0;
    for (std::size_t at = help.body.find("target=\"_blank\""); at != std::string::npos;
         at = help.body.find("target=\"_blank\"", at + 1)) {
        ++links;
        // The rel attribute must follow the target directly. Comparing from the position of the
        // target covers both, so a link without rel fails on its own and is not hidden by a
        // correct one elsewhere.
        std::string wanted = "target=\"_blank\" rel='noopener noreferrer'>";
        EXPECT_EQ(help.body.compare(at, wanted.size(), wanted), 0);
    }
    // Without this count the test would pass on a page with no links, as no comparison would have
    // run. A link added to or removed from the help page changes the number wanted here.
    EXPECT_EQ(links, 7u);
}

TEST_F(WebToolsTest, HelpAndAboutLinkTheProductConfigurationsSite)
{
    struct Case {
        const char* server;
        const char* directory;
        const char* help;
    };
    // The slash stands in different places: only in the directory, at the end of the host and on
    // both sides of the directory, or nowhere. Each pair must still give exactly one slash between
    // the parts.
    for (const Case& c :
         {Case{"docs.example.net", "/", "https://docs.example.net/pelimor_server_overview.html"},
          Case{"docs.example.net/", "/manual/", "https://docs.example.net/manual/pelimor_server_overview.html"},
          Case{"docs.example.net", "", "https://docs.example.net/pelimor_server_overview.html"}}) {
        {
            SPP_Config config;
            ASSERT_TRUE(config.Init("pelmr", nullptr));
            // Loading first keeps the settings that this test does not touch. The save comes
            // before the start below, so the new server reads the changed names.
            ASSERT_TRUE(config.LoadConfig(nullptr));
            config.SetWebServerName(c.server);
            config.SetWebDirectory(c.directory);
            ASSERT_TRUE(config.SaveConfig(nullptr));
        }
        StartServer();
        std::string sid = Login();
        EXPECT_TRUE(Get(sid, "help").Has(std::string("<a href='") + c.help + "'")) << c.directory;
        // The about page links the site alone, without the directory and without a slash at the
        // end, so the expectation is the same for the three cases.
        EXPECT_TRUE(Get(sid, "about")
                        .Has("<a class='nf' href='https://docs.example.net' rel='noopener noreferrer'>"
                             "docs.example.net</a>"))
            << Get(sid, "about").body;
        // Each round needs a server that reads the configuration saved for it, so this one is
        // ended here. Clearing the pointer also keeps TearDown from signalling a process that has
        // already gone.
        kill(m_server->Pid(), SIGTERM);
        m_server->WaitExit();
        m_server.reset();
    }
}

// --- The browser run (tests/web/settings_run.mjs): the limit changed, a
// backup made, the command deleted, the backup restored through the upload
// form and the server restarted; the command is back, the limit kept and
// the session valid, with no dialog and no Content-Security-Policy
// violation. Screenshots go to the sandbox, or to PELMR_WEB_SHOTS.
TEST_F(WebToolsTest, BrowserBackupRestoreAndRestart)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    // A missing package fails the test instead of skipping it, so a run without the browser part
    // cannot pass unnoticed.
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    constexpr char kCommand[] = "Browser Restored Command";
    EditUser([&](SCA_DupConfigUser& u) {
        SCA_ULONG id = 0;
        u.GetCommandList()->AddCommand(kCommand, &id);
    });
    // The restore restarts the server on the port its configuration names.
    StartServerOnConfiguredPort();
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    // Runs one phase of the script. Both phases get the same backup and state paths, so the second
    // can go on from the files the first has written.
    auto run = [&](const std::string& phase, std::string* out) {
        return RunTool({"node",       (web / "settings_run.mjs").string(),
                        "--url",      "https://127.0.0.1:" + std::to_string(m_webPort) + "/",
                        "--phase",    phase,
                        "--user",     SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD,
                        "--file",     Path("browser-backup.bkx").string(),
                        "--state",    Path("browser-state.json").string(),
                        "--limit",    "77",
                        "--command",  kCommand,
                        "--shots",    shotDir},
                       out);
    };
    std::string out;
    // ASSERT ends the test here, since the second phase would have no backup to restore.
    ASSERT_EQ(run("backup", &out), 0) << out << "\n" << m_server->Output();
    EXPECT_NE(ReadAll(Path("browser-backup.bkx")).find("PELMR-CONFIG 1 1011 9"), std::string::npos);

    SCA_ULONG id = 0;
    ReadUser([&](SCA_DupConfigUser& u) {
        SCA_DupCommand* c = nullptr;
        ASSERT_TRUE(u.GetCommandList()->GetCommand(kCommand, &c));
        id = c->GetId();
        EXPECT_EQ(u.GetMaxReportFiles(), 77u);
    });
    // Deletes the command over the control port between the two phases, so that the restore has
    // something to bring back.
    ASSERT_TRUE(Client()->DeleteCommand(id));
    // The client is dropped before the second phase restarts the server, so no connection of the
    // test's own is open across the restart.
    m_client.reset();
    ASSERT_TRUE(SavedCommands().empty());

    EXPECT_EQ(run("restore", &out), 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("settings run restore passed"), std::string::npos) << out;
    // Read after the script has ended, so the file is the one that stands once the restore and the
    // restart are over.
    EXPECT_EQ(SavedCommands(), std::vector<std::string>{kCommand});
    EXPECT_NE(m_server->Output().find("SERVER RESTART COMMAND"), std::string::npos);
}

// --- The browser run (tests/web/restore_named_run.mjs): a copy of user.conf
// restored through the upload form, its passwords sealed as the file keeps
// them: carol's and the mail's with another data root's key, dave's with
// the server's own. The page names the two that did not arrive and says to
// set them again; dave logs in with his password, carol does not.
TEST_F(WebToolsTest, BrowserRestoreOfACopiedUserConfNamesEachPasswordNotCarried)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    EditUser([](SCA_DupConfigUser& u) {
        SCA_SppUser* user = nullptr;
        u.GetUserList()->AddUser("bob", "Bob-Secret-51", 0, &user);
    });
    StartServer();
    std::string sid = Login();
    std::string link = Backup(sid);
    ASSERT_FALSE(link.empty());
    ASSERT_TRUE(fs::exists(Home() / "secret.key"));
    // Two keys are used: the server's own and one from another file in the sandbox. The server can
    // open only what was sealed with the first, and this decides which passwords the page has to
    // name.
    SCA_SecretBox server, other;
    std::string carol, dave, mail;
    ASSERT_TRUE(server.LoadKey((Home() / "secret.key").c_str(), 0));
    ASSERT_TRUE(other.LoadKey(Path("other.key").c_str(), 1));
    ASSERT_TRUE(other.Seal("Carol-Secret-52", &carol) && server.Seal("Dave-Secret-53", &dave) &&
                other.Seal("Mail-Secret-54", &mail));
    WriteEdited(Path("copied.bkx"), Get(sid, link).body, [&](SCA_ConfigObj* t) {
        SCA_ConfigObj* users = nullptr;
        ASSERT_TRUE(t->GetField("UserList", &users));
        SCA_ULONG id = 81;
        // carol gets id 81 and dave 82. The entry's key is made before id++ raises the number at
        // the UserId field, so key and field agree. After the loop id is 83, which is stored as
        // NextId.
        for (const auto& [name, sealed] : {std::pair{"carol", carol}, std::pair{"dave", dave}}) {
            SCA_ConfigObj* entry = users->AddConfigObj(std::to_string(id).c_str());
            ASSERT_NE(entry, nullptr);
            entry->AddField("UserId", id++);
            entry->AddField("UserName", name);
            entry->AddField("Password", sealed.c_str());
            entry->AddField("Permissions", SCA_ULONG(1));
        }
        users->SetField("NextId", id);
        t->SetField("EmailPassword", mail.c_str());
    });
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    // The two passwords that the page must name go in as one argument with a bar between them, and
    // dave as the user whose password arrived.
    int code = RunTool({"node", (web / "restore_named_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--backup", Path("copied.bkx").string(), "--named",
                        "password of user carol|e-mail password", "--carried", "dave", "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("restore named run passed"), std::string::npos) << out;
    // Logs in over the control port from a client data root of its own, then sets PELMR_HOME back
    // to the server's. A login counts only when the call succeeds and status is 1.
    auto login = [&](const char* name, const char* password) {
        fs::path home = Path("client");
        fs::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        const bool in = client.Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->StartedPort()), 30000, &error) &&
                        client.Login(name, password, &status, &userId, &permissions) && status == 1;
        setenv("PELMR_HOME", Home().c_str(), 1);
        return in;
    };
    EXPECT_TRUE(login("dave", "Dave-Secret-53"));
    // The text is the one carol's password was sealed from. As the server could not open that
    // seal, the text must not log her in.
    EXPECT_FALSE(login("carol", "Carol-Secret-52"));
    // The mail password has to arrive empty; the sealed text that could not be opened must not be
    // kept as if it were the password.
    ReadUser([](SCA_DupConfigUser& u) { EXPECT_STREQ(u.GetEmailPassword(), ""); });
}

// The product's OEM name, one byte of it not UTF-8, reads in the one shown
// form in the server's own log lines (its start), in the message console
// and in the header and title of the pages, never as a replacement
// character nor raw.
TEST_F(WebToolsTest, OemProductNameShowsInTheShownFormInLogLinesAndPages)
{
    {
        // The name is saved before the process is created, because the lines the server logs at
        // its start already have to show it.
        SPP_Config config;
        SCA_ULONG error = 0;
        ASSERT_TRUE(config.Init("pelmr", &error));
        ASSERT_TRUE(config.LoadConfig(&error));
        // The hex escape ends at the space, so the name holds the single byte E8. With a space
        // after it, this byte is not valid UTF-8.
        config.SetOemProductName("Caf\xe8 Server");
        ASSERT_TRUE(config.SaveConfig(&error));
    }
    m_server = std::make_unique<ServerProcess>(
        Path("server.out"), std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0"});
    // The doubled backslash makes this the four characters \xe8 written out, the form in which the
    // byte must appear in the log and in the pages.
    ASSERT_TRUE(m_server->WaitForText("Caf\\xe8 Server Initialization Completed")) << m_server->Output();
    EXPECT_NE(m_server->Output().find(std::string("Caf\\xe8 Server v") + SPP_PRODUCT_VERSION + " Started on - "),
              std::string::npos)
        << m_server->Output();
    // The server was started with port 0 and chose a port itself, so the number is read back for
    // the requests that follow.
    m_webPort = m_server->WebPort();
    ASSERT_TRUE(WaitForPort(m_webPort, true)) << m_server->Output();
    std::string sid = Login();
    ASSERT_FALSE(sid.empty());
    EXPECT_TRUE(Get(sid, "message_console").Has("Caf\\xe8 Server Initialization Completed"));
    EXPECT_TRUE(Get(sid, "status").Has("<title>Caf\\xe8 Server @ "));
    for (const char* page : {"status", "message_console", "settings", "about", "help"}) {
        Answer a = Get(sid, page);
        EXPECT_TRUE(a.Has(std::string(">Caf\\xe8 Server v") + SPP_PRODUCT_VERSION + "<")) << page;
        // EF BF BD is U+FFFD in UTF-8, the character that decoders put in place of a byte they
        // cannot read. The next line looks for the raw byte itself.
        EXPECT_FALSE(a.Has("\xef\xbf\xbd")) << page;
        EXPECT_FALSE(a.Has("Caf\xe8")) << page;
    }
}

// --- The browser run (tests/web/typed_fields_run.mjs): the password fields
// and the server login's user name take, typed key by key, a text of the
// 259 bytes the server stores; the server keeps each whole and the login
// page logs in with the new login. The database dialog's option stands
// clear of its edge. The ad-hoc search takes a folder whose name holds ';'
// typed as "\;", beside another.
TEST_F(WebToolsTest, BrowserTypesWholePasswordsAndAFolderWithASemicolon)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    // A text of the longest name the server stores, its start told apart.
    auto longest = [](const std::string& start) {
        std::string text = start;
        // Repeats an alphabet of 40 characters until the text is SCA_NAME_SIZE - 1 bytes long. The
        // different starts keep the four texts apart, so one that was stored in another's field
        // would be noticed.
        for (std::size_t i = 0; text.size() < SCA_NAME_SIZE - 1; ++i)
            text += "abcdefghijklmnopqrstuvwxyz0123456789-_.!"[i % 40];
        return text;
    };
    const std::string mail = longest("Mail-"), odbc = longest("Odbc-"), user = longest("boss-"),
                      password = longest("Login-");
    // The first name holds the character that separates folders in the typed list, so an entry
    // taken without its escape would fall into two parts.
    const fs::path semi = Path("one;two"), plain = Path("plain");
    fs::create_directories(semi);
    fs::create_directories(plain);
    StartServer();
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node",       (web / "typed_fields_run.mjs").string(),
                        "--url",      "https://127.0.0.1:" + std::to_string(m_webPort) + "/",
                        "--user",     SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD,
                        "--mailpw",   mail,
                        "--odbcpw",   odbc,
                        "--newuser",  user,
                        "--newpw",    password,
                        "--semi",     semi.string(),
                        "--plain",    plain.string(),
                        "--shots",    shotDir},
                       &out);
    // EXPECT lets the test go on after a failed run, so the values compared below still show how
    // far the script came.
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("typed fields run passed"), std::string::npos) << out;
    ReadUser([&](SCA_DupConfigUser& u) {
        // Compares the full text, so a value that the page or the server cut by a single byte
        // fails.
        EXPECT_EQ(u.GetEmailPassword(), mail);
        EXPECT_EQ(u.GetOdbcPassword(), odbc);
        EXPECT_EQ(u.GetServerUserName(), user);
        SCA_DupCommand* c = nullptr;
        ASSERT_TRUE(u.GetCommandList()->GetCommand("Search Duplicates In Directories", &c) && c);
        std::vector<std::string> inputs;
        for (auto& item : *c->GetInputs())
            inputs.push_back(item.name ? item.name : "");
        // Exactly two entries in this order mean that the folder with the semicolon stayed whole,
        // and that the backslash typed before it is not part of the stored name.
        EXPECT_EQ(inputs, (std::vector<std::string>{semi.string(), plain.string()}));
    });
}

} // namespace
} // namespace pelmr_test
