// The web interface as a user meets it, of a real "pelmrs -console" started
// the way the README shows (a fresh data root, the product configuration's
// defaults): the pages' own files served from beside the program, a missing
// one logged once, messages inside the page frame with a way back, and the
// browser run of tests/web/look_run.mjs over every page with reports of real
// searches (one of a thousand sets).
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportInfo.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "WebServerFixture.h"

#include <regex>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class WebLookTest : public WebServerTest {
protected:
    // No HttpdDir of the test's own: the product configuration keeps the
    // installed directory, which a build tree does not have.
    void SetUp() override { Sandbox::SetUp(); }

    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        Sandbox::TearDown();
    }

    void StartServer()
    {
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        HttpAnswer a = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
        m_session = Match(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
        ASSERT_EQ(m_session.size(), 32u) << a.head;
    }

    HttpAnswer Get(const std::string& rest, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session};
        args.insert(args.end(), more.begin(), more.end());
        return Http(rest, args);
    }

    // Runs the command's search and waits for it; the id of its report.
    std::string Search(SCA_ULONG cid)
    {
        std::string start =
            Match(Get("status").body, "href='(start_command\\?cid=" + std::to_string(cid) + "&token=[0-9a-f]+)'");
        EXPECT_EQ(Get(start).status, 303);
        auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            if (Match(Get("command_status?cid=" + std::to_string(cid)).body, "tstatus='([0-9]+)'") == "1")
                break;
            std::this_thread::sleep_for(100ms);
        }
        return Match(Get("command_results?cid=" + std::to_string(cid)).body, "view_dup_set\\?rid=([0-9]+)&");
    }

    // Pairs of equal files, each pair its own content.
    std::string Pairs(const std::string& name, int count)
    {
        for (int i = 0; i < count; ++i) {
            std::string content = "pair " + std::to_string(i) + std::string(100 + i % 50, 'x');
            WriteFile(name + "/d" + std::to_string(i % 20) + "/file_" + std::to_string(i) + ".txt", content);
            WriteFile(name + "/copy/d" + std::to_string(i % 20) + "/file_" + std::to_string(i) + ".txt", content);
        }
        return Path(name).string();
    }

    // Duplicates of several kinds (documents, pictures, archives, music).
    std::string Mixed(const std::string& name)
    {
        int n = 0;
        for (const char* ext : {"txt", "pdf", "jpg", "png", "zip", "mp3", "doc", "xls"}) {
            std::string content = std::string(ext) + std::string(500 * ++n, 'm');
            WriteFile(name + "/a/file." + ext, content);
            WriteFile(name + "/b/file copy." + ext, content);
        }
        return Path(name).string();
    }

    std::string m_session;
};

// --- Files of the pages, from a server that was given no directory.

TEST_F(WebLookTest, PagesFilesAreServedFromBesideTheProgramAndAMissingOneIsLoggedOnce)
{
    StartServer();
    struct Wanted {
        const char* name;
        const char* type;
    };
    for (const Wanted& w : {Wanted{"pelimor.css", "text/css"}, Wanted{"pelimor.js", "javascript"},
                            Wanted{"favicon.ico", "image/"}, Wanted{"dupset_16px.png", "image/png"}}) {
        HttpAnswer a = Http(std::string(w.name) == "favicon.ico" ? "favicon.ico" : std::string("resources/") + w.name);
        EXPECT_EQ(a.status, 200) << w.name << "\n" << m_server->Output();
        EXPECT_NE(a.Header("Content-Type").find(w.type), std::string::npos)
            << w.name << ": " << a.Header("Content-Type");
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Http("resources/not_shipped.png").status, 404);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Count(m_server->Output(), "not_shipped.png"), 1u) << m_server->Output();
}

// --- Messages inside the frame.

TEST_F(WebLookTest, MessagesStandInsideTheFrameWithAWayBackAndAPostIsRedirected)
{
    StartServer();
    // A link to a page that answers with a message: frame, menu, a button
    // back to the page the link was on.
    HttpAnswer link = Get("view_report?rid=4000000000&rm=0", {"-e", Url("view_reports")});
    EXPECT_EQ(link.status, 200);
    EXPECT_TRUE(link.Has("<div id='header'>")) << link.body;
    EXPECT_TRUE(link.Has("href='settings'")) << link.body;
    EXPECT_TRUE(link.Has("<a href='/view_reports' data-back>Back</a>")) << link.body;

    // A Referer of another site is not a way back.
    HttpAnswer foreign = Get("view_report?rid=4000000000&rm=0", {"-e", "https://example.invalid/view_reports"});
    EXPECT_TRUE(foreign.Has("<a href='/status' data-back>Back</a>")) << foreign.body;

    // Without a session: the frame without menu, and the way to the login.
    HttpAnswer anonymous = Http("settings");
    EXPECT_EQ(anonymous.status, 403);
    EXPECT_TRUE(anonymous.Has("<div id='header'>")) << anonymous.body;
    EXPECT_FALSE(anonymous.Has("href='settings'")) << anonymous.body;
    EXPECT_TRUE(anonymous.Has("<a href='/login'>Login</a>")) << anonymous.body;

    // A refused post (no token) is answered with a redirect to its message,
    // which only the same session may read.
    HttpAnswer message = Get("add_command", {"-e", Url("add_command"), "--data-urlencode", "command_name=x"});
    std::string where = message.messageRedirect;
    ASSERT_EQ(where.rfind("message?id=", 0), 0u) << message.head << message.body;
    EXPECT_EQ(message.status, 200);
    EXPECT_TRUE(message.Has("<div id='header'>")) << message.body;
    EXPECT_TRUE(message.Has("Cannot access the security token.")) << message.body;
    EXPECT_TRUE(message.Has("<a href='/add_command' data-back>Back</a>")) << message.body;
    std::string other = m_session;
    HttpAnswer again = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
    m_session = Match(again.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    ASSERT_NE(m_session, other);
    EXPECT_FALSE(Get(where).Has("Cannot access the security token.")) << "another session read the message";
}

// --- Figures after a removal from the web.

TEST_F(WebLookTest, AfterARemovalTheReportListAndTheStatusPageShowWhatTheReportHolds)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Removal Figures", {Pairs("pairs", 3)});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    std::string row = "view_report\\?rid=" + rid +
                      "&rm=0'>[0-9]+</a></td><td>[^<]*</td><td[^>]*>[^<]*</td><td[^>]*>"
                      "[^<]*</td><td[^>]*>([0-9]+)</td>";
    std::string feed = "<command id='" + std::to_string(cid) + "'[^>]* files='([0-9]+)'";
    ASSERT_EQ(Match(Get("view_reports").body, row), "3");
    ASSERT_EQ(Match(Get("commands").body, feed), "3") << Get("commands").body;

    // Every duplicate deleted, through the pages a user goes through.
    std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    std::string token = Match(Get(select).body, "name='token' value='([0-9a-f]+)'");
    Get(select, {"--data-urlencode", "token=" + token, "--data-urlencode", "action_type=2", "--data-urlencode",
                 "action_value="});
    std::string execute = "execute_removal_actions?rid=" + rid + "&rm=0";
    token = Match(Get(execute).body, "name='token' value='([0-9a-f]+)'");
    HttpAnswer started = Get(execute, {"--data-urlencode", "token=" + token});
    std::string tid = Match(started.Header("Location"), "^task\\?tid=([0-9]+)$");
    ASSERT_FALSE(tid.empty()) << started.head << started.body;
    std::string state;
    auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        state = Match(Get("task_status?tid=" + tid).body, "tstatus='([0-9]+)'");
        if (state != "11" && state != "14" && state != "10")
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(state, "1") << m_server->Output();

    EXPECT_EQ(Match(Get("view_reports").body, row), "0") << Get("view_reports").body;
    EXPECT_EQ(Match(Get("commands").body, feed), "0") << Get("commands").body;
    // The emptied report's view still names it, inside the frame, with its
    // ways on.
    HttpAnswer empty = Get("view_report?rid=" + rid + "&rm=0");
    EXPECT_TRUE(empty.Has("class='caption'>Removal Figures</div>")) << empty.body;
    EXPECT_TRUE(empty.Has("No Duplicate Files To Display")) << empty.body;
    EXPECT_TRUE(empty.Has("value='Properties'") && empty.Has("value='Close'")) << empty.body;
    // A control-port client reads the same index.
    SCA_ULONG status = 0;
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReportIndex index(&config, &user, nullptr);
    ASSERT_TRUE(Client()->GetReportIndex(0, &status, &index));
    SCA_DupReportInfo* info = nullptr;
    ASSERT_TRUE(index.GetReportInfo(0, std::stoul(rid), &info) && info);
    EXPECT_EQ(info->GetDupFiles(), 0u);
    EXPECT_EQ(info->GetDiskSpace(), 0u);
}

// --- The browser run: every page at 1366x768. Screenshots go to the
// sandbox, or to PELMR_WEB_SHOTS when set.

TEST_F(WebLookTest, BrowserRunOverEveryPage)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    StartServer();
    SCA_ULONG bigId = AddCommand("Thousand Sets", {Pairs("pairs", 1000)});
    std::string big = Search(bigId);
    ASSERT_FALSE(big.empty()) << m_server->Output();
    // Its lists of rules and actions hold a row each, for the run to see.
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand command(&user);
        ASSERT_TRUE(Client()->GetCommand(bigId, &command));
        SCA_SearchRuleFactory factory(&user, 1);
        SCA_SearchRule* rule = nullptr;
        ASSERT_TRUE(command.GetSearchRules()->AddRule(&factory, SCA_RULE_SIZE, &rule, SCA_NONE, SCA_NONE));
        rule->SetOperator(SCA_RULE_OP_GT);
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        ASSERT_TRUE(Client()->SetCommand(bigId, &command)) << m_server->Output();
    }
    SCA_ULONG mixedId = AddCommand("Mixed Files", {Mixed("mixed")});
    std::string mixed = Search(mixedId);
    ASSERT_FALSE(mixed.empty()) << m_server->Output();
    // A second report of the same inputs makes a history to chart; a later
    // search of them that completed with errors is left out of it, and the
    // page says so under the chart.
    const std::string second = Search(mixedId);
    ASSERT_FALSE(second.empty()) << m_server->Output();
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupReport report(&config, &user, nullptr);
        ASSERT_TRUE(Client()->GetReport(0, std::stoul(second), &report));
        report.SetMoment(report.GetAbsTime() + SCA_UINT64(3600) * 10000000);
        report.SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
        SCA_ULONG status = 0, added = 0;
        ASSERT_TRUE(Client()->AddReport(0, &report, &status, &added)) << m_server->Output();
        ASSERT_EQ(status, 1u);
    }
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "look_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--big", big, "--mixed", mixed, "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("look run passed"), std::string::npos) << out;
}

// --- The columns run (tests/web/columns_run.mjs): a command of four inputs
// under one parent, each whole on the status page and the start-all form;
// every heading of the command, report and set lists whole at 600 and 480
// pixels wide, and each set's original file read to its end there.

TEST_F(WebLookTest, BrowserInputsReadWholeAndHeadingsKeepTheirTextOnANarrowWindow)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    StartServer();
    std::vector<std::string> inputs;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"})
        inputs.push_back(Pairs(std::string("trees/") + name, 2));
    SCA_ULONG id = AddCommand("Four Trees", inputs);
    const std::string rid = Search(id);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    std::string joined;
    for (const std::string& input : inputs)
        joined += (joined.empty() ? "" : "|") + input;
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "columns_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--rid", rid, "--inputs", joined, "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("columns run passed"), std::string::npos) << out;
}

} // namespace
} // namespace pelmr_test
