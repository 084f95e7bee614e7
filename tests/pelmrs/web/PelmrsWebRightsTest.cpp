// The rights of the web pages, against a real "pelmrs -console" in the
// system-logon mode with real PAM logins (pam_wrapper, see
// tests/CMakeLists.txt): every page of the page table refused to a user
// without its right and nothing changed, a user with one right served
// exactly the pages of that right, the restore held to every right of what
// it changes (what the server changed as it ran is no change) and to the
// right to stop the searches it stops; and the report file route held to the
// files the server lists.
#include "LoadedConfig.h"
#include "RunTool.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupWebSrv.h"
#include "SCA_PelimorOperation.h"
#include "SCA_SppUserList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "WebServerFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

constexpr char kDenied[] = "has been denied.";

std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

// The refusal of a right as the page shows it.
std::string Denied(const std::string& right)
{
    return "Permission to &#39;" + right + "&#39; has been denied.";
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What a page's declaration asks, read the way the control port reads its
// operations: one of each operation's bits, all of the page's own.
bool Allows(const tagSCA_DUP_WEB_CMD& page, SCA_ULONG mask)
{
    for (SCA_ULONG op : page.ops) {
        if (op == SCA_DUP_WEB_NO_OP)
            continue;
        SCA_ULONG access = SCA_PelimorOperation::GetTable()[op].access;
        if (access != SCA_PELIMOR_ANYONE && access != SCA_PELIMOR_ANY_USER && !(access & mask))
            return false;
    }
    if (page.access == SCA_PELIMOR_ANYONE || page.access == SCA_PELIMOR_ANY_USER)
        return true;
    return (page.access & mask) == page.access;
}

struct Account {
    const char* name;
    const char* password;
    SCA_ULONG rights;
};
const Account kAccounts[] = {
    {"nobody", "no-rights-pw", 0},
    {"runner", "runner-pw", SCA_PERM_RUN},
    {"viewer", "viewer-pw", SCA_PERM_VIEW_REPORTS},
    {"configer", "configer-pw", SCA_PERM_CONFIG},
    {"editor", "editor-pw", SCA_PERM_EDIT_COMMAND},
    {"keeper", "keeper-pw", SCA_PERM_SERVER},
    {"admin", "admin-pw", SCA_PERM_CONFIG | SCA_PERM_USERS},
    {"owner", "owner-pw", SCA_PERM_ALL_BITS},
};

const Account& AccountOf(const std::string& name)
{
    for (const Account& a : kAccounts)
        if (name == a.name)
            return a;
    return kAccounts[0];
}

class WebRightsTest : public WebServerTest {
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        const char* passdb = std::getenv("PELMR_PAM_PASSDB");
        if (!std::getenv("PAM_WRAPPER") || !passdb)
            GTEST_SKIP() << "runs under pam_wrapper only";
        {
            std::ofstream out(passdb, std::ios::trunc);
            for (const Account& a : kAccounts)
                out << a.name << ":" << a.password << ":pelmrs\n";
        }
        WriteFile("tree/a.txt", "same content\n");
        WriteFile("tree/b/a-copy.txt", "same content\n");
        std::string tree = Path("tree").string();
        EditUser([&](SCA_DupConfigUser& user) {
            user.SetEnableOsLogon(1);
            user.SetServerLogonMode(1);
            for (const Account& a : kAccounts) {
                SCA_SppUser* added = nullptr;
                ASSERT_TRUE(user.GetUserList()->AddUser(a.name, "unused", a.rights, &added));
            }
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand("Guarded Search", &id));
            SCA_DupCommand* command = nullptr;
            ASSERT_TRUE(user.GetCommandList()->GetCommand(id, &command));
            ASSERT_TRUE(command->AddInputDir(tree.c_str()));
            m_cid = id;
        });
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        ASSERT_NO_FATAL_FAILURE(
            UseLoadedConfig([&](SPP_Config&, SCA_DupConfigUser& user) { m_reports = user.GetReportsDirectory(); }));
        ASSERT_TRUE(fs::is_directory(m_reports)) << m_reports;
    }

    // The report files of the reports directory.
    std::set<std::string> ReportFiles() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_reports))
            names.insert(e.path().filename().string());
        return names;
    }

    void TearDown() override
    {
        if (m_server)
            m_server->Stop();
        Sandbox::TearDown();
    }

    std::string Login(const Account& a)
    {
        HttpAnswer answer = Http("login", {"--data-urlencode", std::string("username=") + a.name, "--data-urlencode",
                                           std::string("password=") + a.password});
        return Match(answer.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    }

    static std::vector<std::string> Cookie(const std::string& sid, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"-H", "Cookie: sid=" + sid};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The form token of the session: every framed page carries it in its
    // logout link.
    std::string Token(const std::string& sid)
    {
        return Match(Http("status", Cookie(sid)).body, "logout\\?token=([0-9a-f]{64})");
    }

    // What the server keeps: the saved user configuration and the files of
    // the reports directory.
    std::string State()
    {
        std::string state = ReadAll(Home() / "user.conf");
        for (const std::string& name : ReportFiles())
            state += "\n" + name;
        return state;
    }

    // The page asked as a link and as a posted form, with the session's
    // token and the ids a page may look for.
    std::vector<HttpAnswer> Ask(const std::string& sid, const std::string& token, const std::string& page)
    {
        std::string ids = "cid=" + std::to_string(m_cid) + "&rid=1&rm=0&jid=0&tid=0&id=0&fid=0";
        return {Http(page + "?" + ids + "&token=" + token, Cookie(sid)),
                Http(page + "?" + ids, Cookie(sid, {"--data-urlencode", "token=" + token, "--data-urlencode",
                                                    "reports_dir=" + Path("elsewhere").string()}))};
    }

    // A backup of the configuration the server saved, edited, written to
    // file in the sandbox as the backup page writes it.
    fs::path SavedBackup(const std::string& file, const std::function<void(SCA_DupConfigUser&)>& edit)
    {
        SPP_Config config;
        EXPECT_TRUE(config.Init("pelmr", nullptr));
        EXPECT_TRUE(config.LoadConfig(nullptr));
        SCA_DupConfigUser user(&config, nullptr);
        EXPECT_TRUE(user.Init(&config, nullptr));
        EXPECT_TRUE(user.LoadConfig(&config));
        edit(user);
        SCA_ConfigObj obj("UserConfig");
        EXPECT_TRUE(user.Serialize(&obj, SPP_SECRET_PLACEHOLDER));
        SCA_ULONG error = 0;
        EXPECT_TRUE(obj.Save(Path(file).c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &error, 0600));
        return Path(file);
    }

    // The file posted to the restore form by the session.
    HttpAnswer Restore(const std::string& sid, const fs::path& file)
    {
        return Http("restore_configuration",
                    Cookie(sid, {"-F", "token=" + Token(sid), "-F", "backup_file=@" + file.string()}));
    }

    // The command's task status as its status feed gives it, once it is
    // wanted (or the last one seen after two minutes).
    std::string WaitCommandState(const std::string& sid, SCA_ULONG cid, const std::string& wanted)
    {
        std::string state;
        auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            state = Match(Http("command_status?cid=" + std::to_string(cid), Cookie(sid)).body, "tstatus='([0-9]+)'");
            if (state == wanted)
                break;
            std::this_thread::sleep_for(100ms);
        }
        return state;
    }

    SCA_ULONG m_cid = 0;
    fs::path m_reports;
};

// Every page the table guards, asked by a user without rights: refused
// before anything of the page runs, whatever the page is; the pages open to
// any user are served. Pages added to the table later are covered too.
TEST_F(WebRightsTest, UserWithoutRightsIsRefusedEveryGuardedPageAndNothingChanges)
{
    std::string sid = Login(AccountOf("nobody"));
    ASSERT_EQ(sid.size(), 32u) << m_server->Output();
    std::string token = Token(sid);
    ASSERT_EQ(token.size(), 64u);
    std::string before = State();

    // Whatever the table says, these change something (or show the log).
    std::set<std::string> changing = {"duplicates",
                                      "start_command",
                                      "stop_command",
                                      "start_all_commands",
                                      "stop_all_commands",
                                      "stop_task",
                                      "save_report",
                                      "add_command",
                                      "edit_command",
                                      "edit_command_options",
                                      "command_add_dir",
                                      "command_edit_dir",
                                      "command_delete_dir",
                                      "command_delete_dirs",
                                      "command_add_exclude_dir",
                                      "command_edit_exclude_dir",
                                      "command_delete_exclude_dir",
                                      "command_delete_exclude_dirs",
                                      "rename_command",
                                      "delete_command",
                                      "add_command_rule",
                                      "edit_command_rule",
                                      "delete_command_rule",
                                      "add_command_action",
                                      "edit_command_action",
                                      "delete_command_action",
                                      "add_action_rule",
                                      "edit_action_rule",
                                      "delete_action_rule",
                                      "add_job",
                                      "edit_job",
                                      "enable_job",
                                      "disable_job",
                                      "enable_all_jobs",
                                      "disable_all_jobs",
                                      "delete_job",
                                      "delete_all_jobs",
                                      "set_original_file",
                                      "set_removal_action",
                                      "select_removal_actions",
                                      "clear_removal_actions",
                                      "execute_removal_actions",
                                      "delete_report",
                                      "delete_reports",
                                      "restore_configuration",
                                      "server_options",
                                      "setup_ports",
                                      "setup_login",
                                      "setup_smtp",
                                      "setup_odbc",
                                      "restart_server",
                                      "message_console",
                                      "save_message_log",
                                      "clear_message_log",
                                      "set_oem_info"};
    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const tagSCA_DUP_WEB_CMD& page = pages[i];
        if (!page.needsSession || std::string(page.name) == "logout")
            continue;
        SCOPED_TRACE(page.name);
        bool open = Allows(page, 0);
        EXPECT_FALSE(open && changing.count(page.name)) << "the table opens a changing page to everybody";
        changing.erase(page.name);
        for (const HttpAnswer& a : Ask(sid, token, page.name)) {
            if (open) {
                EXPECT_FALSE(a.Has(kDenied)) << a.body;
            } else {
                EXPECT_EQ(a.status, 403) << a.head;
                EXPECT_TRUE(a.Has(kDenied)) << a.body;
            }
        }
    }
    EXPECT_TRUE(changing.empty()) << "not in the table: " << *changing.begin();
    // Each refusal is logged as what it is, a warning, never as an error of
    // the server (which the menu would count).
    std::istringstream lines(m_server->Output());
    std::size_t refusals = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("has been denied to nobody") != std::string::npos) {
            ++refusals;
            EXPECT_EQ(line.rfind(" W ", 0), 0u) << line;
        }
    EXPECT_GT(refusals, 10u);
    EXPECT_EQ(Http("status", Cookie(sid)).body.find("menu_errors"), std::string::npos);
    // A restore with a real upload is refused the same way.
    fs::path backup = WriteFile("backup.bkx", "PELMR-CONFIG");
    HttpAnswer restore =
        Http("restore_configuration", Cookie(sid, {"-F", "token=" + token, "-F", "backup_file=@" + backup.string()}));
    EXPECT_EQ(restore.status, 403);
    EXPECT_TRUE(restore.Has(Denied("Configuration"))) << restore.body;

    EXPECT_EQ(State(), before);
    // Nothing was started: the command is idle.
    EXPECT_EQ(Match(Http("command_status?cid=" + std::to_string(m_cid), Cookie(sid)).body, "tstatus='([0-9]+)'"), "10");
    // The debug log names the server's files: it needs the server right.
    EXPECT_TRUE(Http("message_console", Cookie(sid)).Has(Denied("Server Settings")));
    // So does its download, saved by a user who has that right.
    std::string keeper = Login(AccountOf("keeper"));
    ASSERT_EQ(keeper.size(), 32u) << m_server->Output();
    HttpAnswer saved = Http("save_message_log?token=" + Token(keeper), Cookie(keeper));
    std::string link = Match(saved.body, "<a href='(resources/[^']+_message_log\\.txt)'>");
    ASSERT_FALSE(link.empty()) << saved.body;
    EXPECT_EQ(Http(link, Cookie(keeper)).status, 200);
    HttpAnswer log = Http(link, Cookie(sid));
    EXPECT_EQ(log.status, 403);
    EXPECT_TRUE(log.Has(Denied("Server Settings"))) << log.body;
}

// A user with one right is served exactly the pages that right (or none)
// opens.
class WebOneRightTest : public WebRightsTest, public testing::WithParamInterface<std::string> {};

TEST_P(WebOneRightTest, IsServedExactlyThePagesOfItsRight)
{
    const Account& account = AccountOf(GetParam());
    std::string sid = Login(account);
    ASSERT_EQ(sid.size(), 32u) << m_server->Output();
    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    std::set<std::string> served;
    for (std::size_t i = 0; i < count; ++i) {
        const tagSCA_DUP_WEB_CMD& page = pages[i];
        if (!page.needsSession || std::string(page.name) == "logout")
            continue;
        SCOPED_TRACE(page.name);
        HttpAnswer a = Http(std::string(page.name) + "?cid=" + std::to_string(m_cid), Cookie(sid));
        EXPECT_EQ(a.Has(kDenied), !Allows(page, account.rights)) << a.body;
        if (!a.Has(kDenied) && !Allows(page, 0))
            served.insert(page.name);
    }
    // What each right opens beyond the pages of any user, as the control
    // port's operations grant it.
    const std::map<std::string, std::vector<std::string>> kOpens = {
        {"runner", {"start_command", "stop_command", "start_all_commands", "stop_all_commands", "stop_task"}},
        {"viewer", {"view_reports", "view_report", "report_details", "command_results", "analyze_reports"}},
        {"configer", {"server_options", "setup_ports", "setup_odbc", "restore_configuration", "set_oem_info"}},
        {"editor", {"edit_command", "rename_command", "command_add_dir", "edit_command_rules", "add_action_rule"}},
        {"keeper", {"setup_smtp", "restart_server", "message_console", "save_message_log", "clear_message_log"}},
    };
    for (const std::string& page : kOpens.at(account.name))
        EXPECT_TRUE(served.count(page)) << page;
    // Pages that need a second right stay shut.
    for (const char* page : {"duplicates", "add_command", "delete_command", "setup_login", "save_report",
                             "execute_removal_actions", "delete_reports", "add_job", "delete_all_jobs"})
        EXPECT_FALSE(served.count(page)) << page;
}

// The pages a user is served offer no control that leads to a page the
// user's rights refuse: links to such pages are gone, buttons and the
// buttons of forms posting to one are disabled. Asked with the ids of a real
// command, its finished task and its report.
TEST_P(WebOneRightTest, IsOfferedNoControlItsRightsRefuse)
{
    const Account& account = AccountOf(GetParam());
    std::string owner = Login(AccountOf("owner"));
    ASSERT_EQ(owner.size(), 32u) << m_server->Output();
    std::string cid = std::to_string(m_cid);
    ASSERT_EQ(Http("start_command?cid=" + cid + "&token=" + Token(owner), Cookie(owner)).status, 303);
    auto end = std::chrono::steady_clock::now() + 120s;
    while (Match(Http("command_status?cid=" + cid, Cookie(owner)).body, "tstatus='([0-9]+)'") != "1" &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    std::string sid = Login(account);
    ASSERT_EQ(sid.size(), 32u) << m_server->Output();

    // The page a control leads to, when the account may not open it.
    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    auto refused = [&](std::string to) {
        to = to.substr(0, to.find_first_of("?#"));
        while (!to.empty() && to.front() == '/')
            to.erase(0, 1);
        if (to.rfind("reports/", 0) == 0)
            to = "view_report";
        for (std::size_t i = 0; i < count; ++i)
            if (to == pages[i].name)
                return pages[i].needsSession && !Allows(pages[i], account.rights) ? to : std::string();
        return std::string();
    };
    static const std::regex link("<a [^>]*href='([^']*)'");
    static const std::regex button("<input [^>]*data-(?:location|page)='([^']*)'[^>]*>");
    static const std::regex form("<form [^>]*action='([^']*)'[^>]*>(.*?)</form>");
    static const std::regex submit("<input (?:[^>]*type=submit|[^>]*type='submit'|[^>]*data-submit-mode)[^>]*>");
    std::size_t served = 0, controls = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const tagSCA_DUP_WEB_CMD& page = pages[i];
        if (!page.needsSession || !Allows(page, account.rights) || !(page.methods & SCA_DUP_WEB_GET) ||
            page.token == SCA_DUP_WEB_TOKEN_ALWAYS)
            continue;
        HttpAnswer a = Http(std::string(page.name) + "?cid=" + cid + "&tid=0&rid=0&rm=0&id=0", Cookie(sid));
        ++served;
        const std::string& body = a.body;
        for (std::sregex_iterator it(body.begin(), body.end(), link), e; it != e; ++it, ++controls)
            EXPECT_EQ(refused((*it)[1]), "") << page.name << " links to " << (*it)[1];
        for (std::sregex_iterator it(body.begin(), body.end(), button), e; it != e; ++it, ++controls) {
            if ((*it)[0].str().find(" disabled") == std::string::npos) {
                EXPECT_EQ(refused((*it)[1]), "") << page.name << " offers " << (*it)[0];
            }
        }
        for (std::sregex_iterator it(body.begin(), body.end(), form), e; it != e; ++it) {
            if (refused((*it)[1]).empty())
                continue;
            std::string inside = (*it)[2];
            for (std::sregex_iterator s(inside.begin(), inside.end(), submit), se; s != se; ++s, ++controls)
                EXPECT_NE((*s)[0].str().find(" disabled"), std::string::npos)
                    << page.name << " posts to " << (*it)[1] << " with " << (*s)[0];
        }
    }
    EXPECT_GT(served, 10u);
    EXPECT_GT(controls, 20u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, WebOneRightTest, testing::Values("runner", "viewer", "configer", "editor", "keeper"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The run right starts the command through the status page's link; the
// same link asked without the right starts nothing.
TEST_F(WebRightsTest, RunRightStartsTheCommandThatNoRightCannot)
{
    std::string runner = Login(AccountOf("runner"));
    std::string nobody = Login(AccountOf("nobody"));
    ASSERT_EQ(runner.size(), 32u);
    ASSERT_EQ(nobody.size(), 32u);
    std::string start = "start_command?cid=" + std::to_string(m_cid) + "&token=";
    HttpAnswer refused = Http(start + Token(nobody), Cookie(nobody));
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.Has(Denied("Run Commands"))) << refused.body;
    for (const std::string& name : ReportFiles())
        EXPECT_EQ(name.find(".bkr"), std::string::npos) << "a search ran: " << name;

    HttpAnswer started = Http(start + Token(runner), Cookie(runner));
    EXPECT_EQ(started.status, 303) << started.body;
    std::string state;
    auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        state = Match(Http("command_status?cid=" + std::to_string(m_cid), Cookie(runner)).body, "tstatus='([0-9]+)'");
        if (state == "1")
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(state, "1") << m_server->Output();
}

// The restore needs every right of the parts it changes: a backup edited to
// give its user more rights is refused whole to a user who may change the
// configuration but not the users; a backup changing a setting of that
// right alone is taken.
TEST_F(WebRightsTest, RestoreNeedsEveryRightOfWhatItChanges)
{
    std::string sid = Login(AccountOf("configer"));
    ASSERT_EQ(sid.size(), 32u);
    auto backup = [&](const std::string& file, const std::function<void(SCA_DupConfigUser&)>& edit) {
        return SavedBackup(file, edit);
    };
    auto restore = [&](const fs::path& file) { return Restore(sid, file); };
    fs::path grab = backup("grab.bkx", [](SCA_DupConfigUser& u) {
        SCA_SppUser* me = nullptr;
        ASSERT_TRUE(u.GetUserList()->GetUser("configer", &me));
        me->SetPermissions(SCA_PERM_ALL_BITS);
    });
    fs::path setting = backup("setting.bkx", [](SCA_DupConfigUser& u) { u.SetMaxReportFiles(77); });

    std::string before = ReadAll(Home() / "user.conf");
    HttpAnswer refused = restore(grab);
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.Has(Denied("Manage Users"))) << refused.body;
    EXPECT_EQ(ReadAll(Home() / "user.conf"), before);
    EXPECT_TRUE(Http("setup_login", Cookie(sid)).Has(kDenied));

    HttpAnswer taken = restore(setting);
    EXPECT_EQ(taken.status, 303) << taken.body;
    EXPECT_EQ(taken.Header("Location"), "restart_server");
    EXPECT_NE(Http("server_options", Cookie(sid)).body.find("name='max_report_files' maxlength=10 value='77'"),
              std::string::npos);
    EXPECT_TRUE(Http("setup_login", Cookie(sid)).Has(kDenied));
}

// A backup taken before a search ran differs from the server only in what
// the server changed as it ran (the task counters, the command's last run):
// a user who may change the configuration alone restores it, and the
// command's row still shows its run.
TEST_F(WebRightsTest, RestoreOfABackupOlderThanARunNeedsOnlyTheConfigurationRight)
{
    const fs::path older = SavedBackup("older.bkx", [](SCA_DupConfigUser& u) { u.SetMaxReportFiles(77); });
    std::string runner = Login(AccountOf("runner"));
    ASSERT_EQ(runner.size(), 32u);
    HttpAnswer started = Http("start_command?cid=" + std::to_string(m_cid) + "&token=" + Token(runner), Cookie(runner));
    ASSERT_EQ(started.status, 303) << started.body;
    ASSERT_EQ(WaitCommandState(runner, m_cid, "1"), "1") << m_server->Output();

    std::string sid = Login(AccountOf("configer"));
    ASSERT_EQ(sid.size(), 32u);
    HttpAnswer taken = Restore(sid, older);
    EXPECT_EQ(taken.status, 303) << taken.body;
    EXPECT_EQ(taken.Header("Location"), "restart_server");
    EXPECT_NE(Http("server_options", Cookie(sid)).body.find("name='max_report_files' maxlength=10 value='77'"),
              std::string::npos);
    EXPECT_EQ(WaitCommandState(runner, m_cid, "1"), "1");
}

// A search that runs is stopped by a restore only for a user who may stop
// it: without the right to run commands the restore is refused before
// anything stops, with the reason; with it the backup is taken and the
// search stopped.
TEST_F(WebRightsTest, RestoreWhileASearchRunsNeedsTheRightToStopIt)
{
    // A search that stays active: two very large sparse files of one size.
    m_server->Stop();
    fs::create_directories(Path("long"));
    for (const char* name : {"long/a.bin", "long/b.bin"}) {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
        close(fd);
    }
    SCA_ULONG longId = SCA_NONE;
    EditUser([&](SCA_DupConfigUser& user) {
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Long Search", &longId));
        SCA_DupCommand* command = nullptr;
        ASSERT_TRUE(user.GetCommandList()->GetCommand(longId, &command));
        ASSERT_TRUE(command->AddInputDir(Path("long").c_str()));
    });
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    const fs::path setting = SavedBackup("setting.bkx", [](SCA_DupConfigUser& u) { u.SetMaxReportFiles(77); });
    std::string owner = Login(AccountOf("owner"));
    ASSERT_EQ(owner.size(), 32u);
    HttpAnswer started = Http("start_command?cid=" + std::to_string(longId) + "&token=" + Token(owner), Cookie(owner));
    ASSERT_EQ(started.status, 303) << started.body;
    ASSERT_EQ(WaitCommandState(owner, longId, "11"), "11") << m_server->Output();

    std::string configer = Login(AccountOf("configer"));
    ASSERT_EQ(configer.size(), 32u);
    const std::string before = ReadAll(Home() / "user.conf");
    HttpAnswer refused = Restore(configer, setting);
    EXPECT_TRUE(refused.Has("Cannot restore product configuration: its active commands cannot be stopped: "
                            "Permission to &#39;Run Commands&#39; has been denied."))
        << refused.body;
    EXPECT_EQ(Match(Http("command_status?cid=" + std::to_string(longId), Cookie(owner)).body, "tstatus='([0-9]+)'"),
              "11");
    EXPECT_EQ(ReadAll(Home() / "user.conf"), before);

    HttpAnswer taken = Restore(owner, setting);
    EXPECT_EQ(taken.status, 303) << taken.body;
    EXPECT_EQ(taken.Header("Location"), "restart_server");
    EXPECT_NE(WaitCommandState(owner, longId, "17"), "11");
}

// A system account that changes the server's own login goes on as itself,
// with its own rights, not as the server's account with all of them.
TEST_F(WebRightsTest, ServerLoginChangedBySystemAccountKeepsItsOwnRights)
{
    std::string sid = Login(AccountOf("admin"));
    ASSERT_EQ(sid.size(), 32u);
    std::string token = Match(Http("setup_login", Cookie(sid)).body, "name='token' value='([0-9a-f]+)'");
    HttpAnswer changed = Http("setup_login", Cookie(sid, {"--data-urlencode", "token=" + token, "--data-urlencode",
                                                          "username=renamed", "--data-urlencode", "password=new-pw-1",
                                                          "--data-urlencode", "cpassword=new-pw-1"}));
    EXPECT_EQ(changed.status, 303) << changed.body;
    std::string renewed = Match(changed.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    ASSERT_EQ(renewed.size(), 32u) << changed.head;
    EXPECT_TRUE(Http("status", Cookie(sid)).Has("Session ID is invalid."));
    EXPECT_FALSE(Http("setup_ports", Cookie(renewed)).Has(kDenied));
    EXPECT_TRUE(Http("restart_server", Cookie(renewed)).Has(Denied("Server Settings")));
    EXPECT_TRUE(Http("delete_all_jobs", Cookie(renewed)).Has(Denied("Delete Jobs")));
}

// "reports/<name>" serves the files the store lists and the pages wrote, not
// whatever else the reports directory holds.
TEST_F(WebRightsTest, ReportFileRouteServesOnlyListedFiles)
{
    std::ofstream(m_reports / "private.txt") << "not a report\n";
    std::ofstream(m_reports / "report_004711.bkr") << "not listed\n";
    std::string sid = Login(AccountOf("viewer"));
    ASSERT_EQ(sid.size(), 32u);
    for (const char* name : {"private.txt", "report_004711.bkr", "report_4711.bkr", "report_000000.bkr"}) {
        SCOPED_TRACE(name);
        HttpAnswer a = Http(std::string("reports/") + name, Cookie(sid));
        EXPECT_EQ(a.status, 404);
        EXPECT_FALSE(a.Has("not a report") || a.Has("not listed"));
    }
    // Without the right to read reports the route answers nothing at all.
    HttpAnswer refused = Http("reports/private.txt", Cookie(Login(AccountOf("runner"))));
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.Has(Denied("View Reports"))) << refused.body;
}

} // namespace
} // namespace pelmr_test
