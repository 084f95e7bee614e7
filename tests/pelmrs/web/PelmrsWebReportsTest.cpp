// The report pages of a real "pelmrs -console" over HTTPS on 127.0.0.1, with
// reports of real searches over small trees: the report list and its
// deletion, the results view and its category filter, removal chosen and
// carried out from the browser's pages, background saving read back by real
// parsers, hostile names, and several clients on one report at once.
#include "HostileNames.h"
#include "ImmutableDir.h"
#include "OpenGate.h"
#include "RunTool.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SqlInterface.h"
#include "SCA_Time.h"
#include "SCA_UserInfo.h"
#include "SCA_UserList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "TestRegex.h"
#include "WebServerFixture.h"

#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

constexpr char kHostileName[] = "<img src=x onerror=alert(1)>";

std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Parses an HTML page with html5lib; "" when it is well formed, else the
// parser's errors.
const char kParseHtml[] = R"PY(
import html5lib, sys
p = html5lib.HTMLParser(namespaceHTMLElements=False)
d = p.parse(open(sys.argv[1], 'rb').read().decode('utf-8'))
# Every script or event handler the page holds comes from our own files.
bad = [e.tag for e in d.iter() if isinstance(e.tag, str) and (e.tag in ('svg', 'img') and
       any(k.lower().startswith('on') for k in e.attrib))]
bad += ['inline script' for e in d.iter('script') if (e.text or '').strip()]
# The pages' links join their parameters with a bare "&" ("?rid=1&rm=0"),
# which the parser notes and reads as the text it is.
errors = [e for e in p.errors if e[1] != 'expected-named-entity']
# The analysis pages open their form inside a table cell and close it after
# the table, as their layout has it; only their injected markup counts.
if len(sys.argv) > 2:
    errors = []
print('\n'.join(str(e) for e in errors[:5] + bad))
)PY";

class WebReportsTest : public WebServerTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        Sandbox::TearDown();
    }

    void StartServer()
    {
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        m_session = Login();
        ASSERT_EQ(m_session.size(), 32u);
    }

    std::string Login()
    {
        HttpAnswer a = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
        return Match(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    }

    // A page of the session.
    HttpAnswer Get(const std::string& rest) const { return Http(rest, {"-H", "Cookie: sid=" + m_session}); }

    // Posts the fields (name=value, url-encoded) with the token of the page
    // the form came from.
    HttpAnswer Post(const std::string& rest, const std::string& formPage, std::vector<std::string> fields) const
    {
        std::string token = Match(Get(formPage).body, "name='token' value='([0-9a-f]+)'");
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--data-urlencode", f});
        return Http(rest, args);
    }

    // Runs the command's search through its start link and waits for the
    // finished search; the id of its report.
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

    // A command searching dir, which holds two sets: "doc.EXT" and
    // "notes.txt", each in a/ and b/; the id of its report.
    std::string SearchTwoSets(const std::string& command, const std::string& dir, const std::string& ext)
    {
        for (const char* side : {"/a/", "/b/"}) {
            WriteFile(dir + side + "doc." + ext, std::string(2000, 'd'));
            WriteFile(dir + side + "notes.txt", std::string(1000, 'n'));
        }
        return Search(AddCommand(command, {Path(dir).string()}));
    }

    // Three sets: "a" (three files, the oldest "a1"), "b" (two) and "c"
    // (two), with mtimes that put one file of each first.
    std::string Tree(const std::string& name)
    {
        auto file = [&](const std::string& rel, const std::string& content, int age) {
            fs::path p = WriteFile(name + "/" + rel, content);
            fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(age));
        };
        file("a1.txt", std::string(3000, 'a'), 30);
        file("sub/a2.txt", std::string(3000, 'a'), 20);
        file("sub/a3.txt", std::string(3000, 'a'), 10);
        file("b1.doc", std::string(2000, 'b'), 30);
        file("b2.doc", std::string(2000, 'b'), 10);
        file("c1.txt", std::string(1000, 'c'), 30);
        file("c2.txt", std::string(1000, 'c'), 10);
        file("single.txt", "alone", 5);
        return Path(name).string();
    }

    // Starts the report's removal from its confirmation page, as its button
    // does, and waits for the task to end: the task's last status, "" when
    // no task started.
    std::string RunRemoval(const std::string& rid)
    {
        std::string execute = "execute_removal_actions?rid=" + rid + "&rm=0";
        HttpAnswer started = Post(execute, execute, {});
        std::string tid = Match(started.Header("Location"), "^task\\?tid=([0-9]+)$");
        EXPECT_FALSE(tid.empty()) << started.head << started.body << m_server->Output();
        std::string state;
        auto end = std::chrono::steady_clock::now() + 120s;
        while (!tid.empty() && std::chrono::steady_clock::now() < end) {
            state = Match(Get("task_status?tid=" + tid).body, "tstatus='([0-9]+)'");
            if (state != "11" && state != "14" && state != "10")
                break;
            std::this_thread::sleep_for(100ms);
        }
        return state;
    }

    // Starts the report's save in the format from its save page and waits
    // while its task saves: the task's last status feed, its id in *wt ("" and
    // a failure when no task started).
    std::string SaveFeed(const std::string& rid, int format, const std::string& title, std::string* wt)
    {
        const std::string page = "save_report?rid=" + rid + "&rm=0";
        HttpAnswer a = Post(page, page, {"report_format=" + std::to_string(format), "report_title=" + title});
        *wt = Match(a.Header("Location"), "wt=([0-9]+)");
        EXPECT_FALSE(wt->empty()) << a.body;
        std::string feed;
        auto end = std::chrono::steady_clock::now() + 120s;
        while (!wt->empty()) {
            feed = Get("wtask_status?wt=" + *wt).body;
            if (Match(feed, "status='([0-9]+)'") != "11" || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(50ms);
        }
        return feed;
    }

    // The report saved from its save page in the format (its code), as the
    // browser downloads it; "" when the save did not end with a file.
    std::string SavedFile(const std::string& rid, const std::string& format)
    {
        std::string page = "save_report?rid=" + rid + "&rm=0";
        HttpAnswer started = Post(page, page, {"report_format=" + format, "report_title=Saved"});
        std::string wt = Match(started.Header("Location"), "^wtask\\?wt=([0-9]+)$");
        std::string feed;
        auto end = std::chrono::steady_clock::now() + 120s;
        while (!wt.empty() && std::chrono::steady_clock::now() < end) {
            feed = Get("wtask_status?wt=" + wt).body;
            std::string state = Match(feed, "status='([0-9]+)'");
            if (state != "11" && state != "10")
                break;
            std::this_thread::sleep_for(100ms);
        }
        std::string link = Match(feed, "slink='(reports/[^']+)'");
        EXPECT_FALSE(link.empty()) << started.body << feed << m_server->Output();
        return link.empty() ? std::string() : Get(link).body;
    }

    std::string ParseErrors(const std::string& html, bool structure = true)
    {
        fs::path file = Path("page.html");
        std::ofstream(file, std::ios::binary) << html;
        std::string out;
        std::vector<std::string> cmd{"/usr/bin/python3", "-c", kParseHtml, file.string()};
        if (!structure)
            cmd.push_back("lenient");
        EXPECT_EQ(RunTool(cmd, &out), 0) << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }

    std::string m_session;
};

// --- The report list.

TEST_F(WebReportsTest, ListRowsFilterAndDeleteAllDeletesWhatTheQuestionNamed)
{
    StartServer();
    SCA_ULONG first = AddCommand("First Search", {Tree("one")});
    std::string r1 = Search(first);
    ASSERT_FALSE(r1.empty()) << m_server->Output();

    HttpAnswer list = Get("view_reports");
    ASSERT_EQ(list.status, 200);
    // A single report: "bkr" with the widths.
    EXPECT_NE(list.body.find("<tr class='bkr'><td width=40><a class='nf' href='view_report?rid=" + r1 + "&rm=0'>"),
              std::string::npos)
        << list.body;
    EXPECT_NE(list.body.find("<option value='Show All'>Show All</option>"), std::string::npos);

    SCA_ULONG second = AddCommand("Second Search", {Tree("two")});
    std::string r2 = Search(second);
    ASSERT_FALSE(r2.empty());
    list = Get("view_reports");
    // Newest on top with the widths, the older one last without them.
    EXPECT_NE(list.body.find("<tr class='fr'><td width=40><a class='nf' href='view_report?rid=" + r2),
              std::string::npos);
    EXPECT_NE(list.body.find("<tr class='lr'><td><a class='nf' href='view_report?rid=" + r1), std::string::npos);
    EXPECT_LT(list.body.find("rid=" + r2), list.body.find("rid=" + r1));

    struct FilterCase {
        const char* name;
        std::string submitMode, value;
        std::size_t rows;
        bool active;
    };
    for (const FilterCase& c :
         {FilterCase{"a value", "4", "Second", 1, true}, FilterCase{"show all", "4", "Show All", 2, false},
          FilterCase{"column changed", "3", "Second", 2, false}, FilterCase{"mode changed", "2", "Second", 2, false},
          FilterCase{"no match", "0", "nothing-like-it", 0, true}}) {
        SCOPED_TRACE(c.name);
        HttpAnswer a =
            Post("view_reports", "view_reports",
                 {"submit_mode=" + c.submitMode, "reports_mode=0", "filter_mode=1", "filter_value=" + c.value});
        EXPECT_EQ(Count(a.body, "<a class='nf' href='view_report?"), c.rows) << a.body;
        EXPECT_EQ(a.body.find(" - Filter Active - ") != std::string::npos, c.active);
    }

    // Delete All of a filter that selects nothing deletes nothing.
    HttpAnswer none = Post("view_reports", "view_reports",
                           {"submit_mode=5", "reports_mode=0", "filter_mode=1", "filter_value=nothing-like-it"});
    EXPECT_NE(none.body.find("No reports to delete."), std::string::npos) << none.body;
    // Delete All of one command asks for one, and deletes that one when
    // "Yes" comes.
    HttpAnswer ask = Post("view_reports", "view_reports",
                          {"submit_mode=5", "reports_mode=0", "filter_mode=1", "filter_value=First"});
    EXPECT_NE(ask.body.find("Are you sure you would like to delete the 1 selected report?"), std::string::npos)
        << ask.body;
    auto answerYes = [&](const HttpAnswer& question) {
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session};
        for (const char* field : {"token", "reports_mode", "report_ids"})
            args.insert(args.end(), {"--data-urlencode",
                                     std::string(field) + "=" +
                                         Match(question.body, std::string("name='") + field + "' value='([^']*)'")});
        return Http("delete_reports", args);
    };
    HttpAnswer done = answerYes(ask);
    EXPECT_EQ(done.status, 303) << done.body;
    EXPECT_EQ(done.Header("Location"), "view_reports?rm=0");
    list = Get("view_reports");
    EXPECT_EQ(list.body.find("rid=" + r1 + "&"), std::string::npos);
    EXPECT_NE(list.body.find("rid=" + r2 + "&"), std::string::npos);
    // The deleted report was its command's last: the command shows none.
    EXPECT_NE(Get("command_results?cid=" + std::to_string(first)).body.find("No results to display."),
              std::string::npos);
    EXPECT_FALSE(Get("command_results?cid=" + std::to_string(second)).body.find("No results to display.") !=
                 std::string::npos);

    // Delete All without a filter asks for the one report there is; a report
    // made while the question is open is not part of the answer.
    ask = Post("view_reports", "view_reports",
               {"submit_mode=5", "reports_mode=0", "filter_mode=1", "filter_value=Show All"});
    EXPECT_NE(ask.body.find("Are you sure you would like to delete the 1 selected report?"), std::string::npos)
        << ask.body;
    std::string r3 = Search(first);
    ASSERT_FALSE(r3.empty());
    done = answerYes(ask);
    EXPECT_EQ(done.status, 303) << done.body;
    list = Get("view_reports");
    EXPECT_EQ(Count(list.body, "<a class='nf' href='view_report?"), 1u) << list.body;
    EXPECT_EQ(list.body.find("rid=" + r2 + "&"), std::string::npos);
    EXPECT_NE(list.body.find("rid=" + r3 + "&"), std::string::npos);
    EXPECT_NE(Get("command_results?cid=" + std::to_string(second)).body.find("No results to display."),
              std::string::npos);
    // Answering again deletes nothing more: the reports it named are gone.
    done = answerYes(ask);
    EXPECT_EQ(done.status, 303) << done.body;
    EXPECT_NE(Get("view_reports").body.find("rid=" + r3 + "&"), std::string::npos);
}

TEST_F(WebReportsTest, DeleteReportAsksThenDeletesAndRefusesWithoutToken)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Only Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string page = "delete_report?rid=" + rid + "&rm=0";
    EXPECT_NE(Get(page).body.find("Are you sure you would like to delete the report?"), std::string::npos);
    // A post without a token changes nothing.
    HttpAnswer refused = Http(page, {"-H", "Cookie: sid=" + m_session, "-d", "x=1"});
    EXPECT_NE(refused.body.find("Cannot access the security token."), std::string::npos);
    EXPECT_EQ(Get("report_details?rid=" + rid + "&rm=0").status, 200);
    HttpAnswer deleted = Post(page, page, {});
    EXPECT_EQ(deleted.status, 303) << deleted.body;
    EXPECT_NE(Get(page).body.find("Invalid report ID - " + rid), std::string::npos);
    EXPECT_NE(Get("report_details?rid=" + rid + "&rm=0").body.find("Cannot access report - " + rid), std::string::npos);
    EXPECT_NE(Get("command_results?cid=" + std::to_string(cid)).body.find("No results to display."), std::string::npos);
}

// A delete while the report index cannot be written (a directory stands in
// its place) is refused with the reason, from the report's delete page and
// from the list's Delete All, and the report stays: listed, on disk, shown.
// Once the index can be written the delete goes through.
TEST_F(WebReportsTest, DeleteThatCannotWriteTheIndexSaysWhyAndKeepsTheReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Kept Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    const fs::path reports = Home() / "reports";
    const fs::path index = reports / "report_index.bkx", kept = reports / "index.kept";
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6lu.bkr", std::stoul(rid));
    const fs::path file = reports / name;
    ASSERT_TRUE(fs::exists(file)) << file;
    fs::rename(index, kept);
    fs::create_directories(index / "in-the-way");

    std::string page = "delete_report?rid=" + rid + "&rm=0";
    HttpAnswer one = Post(page, page, {});
    EXPECT_NE(one.body.find("Cannot delete report - " + rid + ": the report index cannot be written ("),
              std::string::npos)
        << one.body;
    HttpAnswer ask = Post("view_reports", "view_reports",
                          {"submit_mode=5", "reports_mode=0", "filter_mode=1", "filter_value=Show All"});
    std::vector<std::string> args{"-H", "Cookie: sid=" + m_session};
    for (const char* field : {"token", "reports_mode", "report_ids"})
        args.insert(args.end(),
                    {"--data-urlencode",
                     std::string(field) + "=" + Match(ask.body, std::string("name='") + field + "' value='([^']*)'")});
    HttpAnswer all = Http("delete_reports", args);
    EXPECT_NE(all.body.find("Cannot delete the selected reports: the report index cannot be written ("),
              std::string::npos)
        << all.body;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(Get("view_reports").body.find("view_report?rid=" + rid + "&"), std::string::npos);
    EXPECT_EQ(Get("report_details?rid=" + rid + "&rm=0").status, 200);
    EXPECT_EQ(Get("command_results?cid=" + std::to_string(cid)).body.find("No results to display."), std::string::npos);

    fs::remove_all(index);
    fs::rename(kept, index);
    EXPECT_EQ(Post(page, page, {}).status, 303);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Get("view_reports").body.find("view_report?rid=" + rid + "&"), std::string::npos);
}

// A delete of a report whose file is immutable is refused from the report's
// delete page and from the list's Delete All, each naming the file that
// cannot be removed; the report stays listed and shown, while Delete All
// takes the other report it was asked for (its command then shows no
// results) and says so. Once the file may go, the delete goes through.
TEST_F(WebReportsTest, DeleteOfAFileThatCannotGoSaysWhereAndKeepsTheReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Kept Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    SCA_ULONG other = AddCommand("Other Search", {Tree("two")});
    std::string otherRid = Search(other);
    ASSERT_FALSE(otherRid.empty());
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6lu.bkr", std::stoul(rid));
    const fs::path file = Home() / "reports" / name;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    const std::string why = "its file " + file.string() + " cannot be removed (Operation not permitted)";
    std::string page = "delete_report?rid=" + rid + "&rm=0";
    HttpAnswer one = Post(page, page, {});
    EXPECT_NE(one.body.find("Cannot delete report - " + rid + ": " + why + "; the report stays listed"),
              std::string::npos)
        << one.body;
    HttpAnswer ask = Post("view_reports", "view_reports",
                          {"submit_mode=5", "reports_mode=0", "filter_mode=1", "filter_value=Show All"});
    std::vector<std::string> args{"-H", "Cookie: sid=" + m_session};
    for (const char* field : {"token", "reports_mode", "report_ids"})
        args.insert(args.end(),
                    {"--data-urlencode",
                     std::string(field) + "=" + Match(ask.body, std::string("name='") + field + "' value='([^']*)'")});
    HttpAnswer all = Http("delete_reports", args);
    // The page says what went and names the report that stayed.
    EXPECT_NE(all.body.find("1 of 2 selected reports deleted; not deleted: report " + rid + ": " + why +
                            "; the report stays listed"),
              std::string::npos)
        << all.body;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(Get("view_reports").body.find("view_report?rid=" + rid + "&"), std::string::npos);
    EXPECT_EQ(Get("report_details?rid=" + rid + "&rm=0").status, 200);
    EXPECT_EQ(Get("command_results?cid=" + std::to_string(cid)).body.find("No results to display."), std::string::npos);
    EXPECT_EQ(Get("view_reports").body.find("view_report?rid=" + otherRid + "&"), std::string::npos);
    EXPECT_NE(Get("command_results?cid=" + std::to_string(other)).body.find("No results to display."),
              std::string::npos);
    // The command no longer names the report that went; the kept one does.
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand kept(&user), gone(&user);
    ASSERT_TRUE(Client()->GetCommand(cid, &kept));
    ASSERT_TRUE(Client()->GetCommand(other, &gone));
    EXPECT_EQ(std::to_string(kept.GetLastReportId()), rid);
    EXPECT_EQ(gone.GetLastReportId(), SCA_NONE);

    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    EXPECT_EQ(Post(page, page, {}).status, 303);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Get("view_reports").body.find("view_report?rid=" + rid + "&"), std::string::npos);
}

// A report a removal left while its file could not take it is kept beside
// the reports (rewritten/) until it can be written: the server started on
// such a store serves that report, and the report file link of the web
// downloads it, never the stale file. Once the file may be replaced the
// server writes it there when it stops, and the kept copy goes.
TEST_F(WebReportsTest, ReportFileDownloadIsTheReportTheStoreServes)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Held Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    m_client.reset();
    m_server->Stop();
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6lu.bkr", std::stoul(rid));
    const fs::path file = Home() / "reports" / name, held = Home() / "reports" / "rewritten" / name;
    auto setsIn = [](const fs::path& path) {
        SCA_DupReport r(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        return r.Load(path.c_str(), nullptr, 1, &error) ? static_cast<long>(r.GetDupSetCount()) : -1L;
    };
    const long sets = setsIn(file);
    ASSERT_EQ(sets, 3);
    {
        SCA_DupReport left(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(left.Load(file.c_str(), nullptr, 1, &error));
        ASSERT_TRUE(left.DeleteSet(left.GetSetList()->GetHead()->id));
        fs::create_directories(held.parent_path());
        ASSERT_TRUE(left.Save(held.c_str(), nullptr, &error));
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    StartServer();
    HttpAnswer a = Get(std::string("reports/") + name);
    EXPECT_EQ(a.status, 200);
    const fs::path got = Path("downloaded.bkr");
    {
        std::ofstream out(got, std::ios::binary);
        out << a.body;
    }
    EXPECT_EQ(setsIn(got), sets - 1);
    EXPECT_EQ(setsIn(file), sets);

    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    m_client.reset();
    m_server->Stop();
    EXPECT_EQ(setsIn(file), sets - 1);
    EXPECT_FALSE(fs::exists(held));
}

// A removal from the web of a report the server holds while its file cannot
// take it (immutable) acts on the report the server serves: the choices
// made on the held report are kept beside the reports in its place, the
// removal runs, and what it left is held again; the stale file is read by
// no step. Once the file may be replaced the server writes the report there.
TEST_F(WebReportsTest, RemovalOfAHeldReportActsOnTheServedReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Held Removal", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    m_client.reset();
    m_server->Stop();
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6lu.bkr", std::stoul(rid));
    const fs::path file = Home() / "reports" / name, held = Home() / "reports" / "rewritten" / name;
    auto setsIn = [](const fs::path& path) {
        SCA_DupReport r(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        return r.Load(path.c_str(), nullptr, 1, &error) ? static_cast<long>(r.GetDupSetCount()) : -1L;
    };
    ASSERT_EQ(setsIn(file), 3);
    {
        // A first removal took set "a" out (its later copies gone).
        SCA_DupReport left(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        ASSERT_TRUE(left.Load(file.c_str(), nullptr, 1, &error));
        ASSERT_TRUE(left.DeleteSet(left.GetSetList()->GetHead()->id));
        fs::create_directories(held.parent_path());
        ASSERT_TRUE(left.Save(held.c_str(), nullptr, &error));
    }
    fs::remove(Path("one/sub/a2.txt"));
    fs::remove(Path("one/sub/a3.txt"));
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    StartServer();

    // Every duplicate but the oldest deleted, through the pages a user
    // goes through.
    std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    Post(select, select, {"action_type=2", "action_value="});
    const std::string state = RunRemoval(rid);
    ASSERT_FALSE(state.empty());
    // It ends naming the report file it could not write, never a file of
    // the first removal as not found.
    EXPECT_NE(state, "1") << m_server->Output();
    for (const char* gone : {"one/b2.doc", "one/c2.txt"})
        EXPECT_FALSE(fs::exists(Path(gone))) << gone;
    for (const char* kept : {"one/a1.txt", "one/b1.doc", "one/c1.txt"})
        EXPECT_TRUE(fs::exists(Path(kept))) << kept;
    EXPECT_EQ(m_server->Output().find("Cannot Find"), std::string::npos) << m_server->Output();
    EXPECT_EQ(setsIn(held), 0);
    EXPECT_EQ(setsIn(file), 3);
    HttpAnswer view = Get("view_report?rid=" + rid + "&rm=0");
    EXPECT_TRUE(view.Has("No Duplicate Files To Display")) << view.body;

    ASSERT_TRUE(SetImmutableFd(fd, false));
    close(fd);
    m_client.reset();
    m_server->Stop();
    EXPECT_EQ(setsIn(file), 0);
    EXPECT_FALSE(fs::exists(held));
}

// --- The results view.

TEST_F(WebReportsTest, ResultsViewRowsBarsAndCategoryFilter)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Filter Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string view = "view_report?rid=" + rid + "&rm=0";
    HttpAnswer a = Get(view);
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("Filter Search - 3 Duplicate Files Sets</div>"), std::string::npos) << a.body;
    // Set rows: first with widths, bars against the first set's space.
    std::vector<std::string> bars = AllMatches(a.body, "class='pbar' style='width: ([0-9]+)px;'");
    ASSERT_GE(bars.size(), 3u);
    EXPECT_EQ(bars[0], "74");
    for (const std::string& b : bars)
        EXPECT_LE(std::stoi(b), 74);
    EXPECT_NE(a.body.find("<tr class='fr'><td style='text-align: center;' width=28>"), std::string::npos);
    EXPECT_EQ(Count(a.body, "<tr class='lr'>"), 2u); // last set, last category
    // The extension categories, unchecked.
    EXPECT_NE(a.body.find("Duplicate Files Categorized By Extension"), std::string::npos);
    EXPECT_NE(a.body.find("name='filters' value='"), std::string::npos);
    std::vector<std::string> cats = AllMatches(a.body, "name='filters' value='([^']*)'");
    std::string docCat;
    for (const std::string& c : cats)
        if (c.find("DOC") != std::string::npos)
            docCat = c;
    ASSERT_FALSE(docCat.empty()) << a.body;

    // "Set Filter" with the doc category: only the doc set.
    HttpAnswer filtered = Post(view, view, {"submit_mode=0", "filter_mode=100", "filters=" + docCat});
    EXPECT_NE(filtered.body.find("Filter Search - 1 Duplicate Files Set - Filter Active</div>"), std::string::npos)
        << filtered.body;
    EXPECT_NE(filtered.body.find("b1.doc"), std::string::npos);
    EXPECT_EQ(filtered.body.find("a1.txt"), std::string::npos);
    EXPECT_NE(filtered.body.find("value='" + docCat + "' checked"), std::string::npos);
    // A plain showing keeps the filter.
    EXPECT_NE(Get(view).body.find(" - Filter Active</div>"), std::string::npos);
    // "Set Filter" with nothing checked, "Clear Filter" and a mode change
    // each end it.
    for (const char* mode : {"0", "1", "2"}) {
        SCOPED_TRACE(mode);
        Post(view, view, {"submit_mode=0", "filter_mode=100", "filters=" + docCat});
        HttpAnswer cleared = Post(view, view, {std::string("submit_mode=") + mode, "filter_mode=100"});
        EXPECT_NE(cleared.body.find("Filter Search - 3 Duplicate Files Sets</div>"), std::string::npos) << cleared.body;
    }
    HttpAnswer byYear = Post(view, view, {"submit_mode=2", "filter_mode=118"});
    EXPECT_NE(byYear.body.find("Duplicate Files Categorized By Modification Year"), std::string::npos);
    EXPECT_NE(byYear.body.find("<option value='118' selected>"), std::string::npos);
    // A mode outside the table: the generic title.
    HttpAnswer odd = Post(view, view, {"submit_mode=2", "filter_mode=4711"});
    EXPECT_NE(odd.body.find("Duplicate Files Categories"), std::string::npos);
}

// The category of an extension of 64 bytes or more (more than the file
// record keeps) filters a stored report to the set of that extension.
TEST_F(WebReportsTest, CategoryOfALongExtensionFiltersToItsSet)
{
    StartServer();
    const std::string ext(70, 'x');
    std::string rid = SearchTwoSets("Long Search", "long", ext);
    ASSERT_FALSE(rid.empty());
    std::string view = "view_report?rid=" + rid + "&rm=0";
    const std::string category = std::string(70, 'X') + " Files";
    ASSERT_NE(Get(view).body.find("name='filters' value='" + category + "'"), std::string::npos);
    HttpAnswer filtered = Post(view, view, {"submit_mode=0", "filter_mode=100", "filters=" + category});
    EXPECT_NE(filtered.body.find("Long Search - 1 Duplicate Files Set - Filter Active</div>"), std::string::npos)
        << filtered.body;
    // The set shown is the long extension's (its path is shortened on the
    // page), not the other one.
    EXPECT_EQ(filtered.body.find("notes.txt"), std::string::npos);
}

// A category whose extension passes the rule's bound once written as a
// rule (130 quotation marks, each doubled there) is refused with the reason,
// and the report stays unfiltered.
TEST_F(WebReportsTest, CategoryBeyondTheRuleBoundIsRefusedWithItsReason)
{
    StartServer();
    const std::string ext(130, '"');
    std::string rid = SearchTwoSets("Quotes Search", "quotes", ext);
    ASSERT_FALSE(rid.empty());
    std::string view = "view_report?rid=" + rid + "&rm=0";
    HttpAnswer refused = Post(view, view, {"submit_mode=0", "filter_mode=100", "filters=" + ext + " Files"});
    EXPECT_NE(refused.body.find("cannot be used as a filter: The extensions take 262 bytes; a rule holds at most 259."),
              std::string::npos)
        << refused.body;
    HttpAnswer after = Get(view);
    EXPECT_NE(after.body.find("Quotes Search - 2 Duplicate Files Sets</div>"), std::string::npos) << after.body;
    EXPECT_EQ(after.body.find("Filter Active"), std::string::npos);
}

TEST_F(WebReportsTest, MissingAndUnknownIdsAnswerTheirTexts)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Ids Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    struct Case {
        std::string page, text;
    };
    for (const Case& c :
         {Case{"view_report", "Report ID is missing"}, Case{"view_report?rid=4711", "Cannot access report - 4711"},
          Case{"view_dup_set?rm=0", "Report ID is missing."}, Case{"view_dup_set?rid=" + rid, "Set ID is missing."},
          Case{"view_dup_set?rid=" + rid + "&id=4711", "Cannot access dup set - 4711"},
          Case{"report_details", "Report ID is missing - 0"},
          Case{"save_report?rid=4711", "Cannot access report - 4711"},
          Case{"execute_removal_actions?rid=" + rid + "&rm=1", "Select local reports database mode."},
          Case{"execute_removal_actions?rid=" + rid, "No duplicate files removal actions selected."},
          Case{"command_results?cid=4711", "Invalid command ID - 4711"},
          Case{"wtask?wt=4711", "Invalid web task ID - 4711"}}) {
        SCOPED_TRACE(c.page);
        EXPECT_NE(Get(c.page).body.find(c.text), std::string::npos);
    }
    EXPECT_EQ(Get("wtask_status?wt=4711").status, 404);
    EXPECT_EQ(Get("wtask_status").status, 404);
}

TEST_F(WebReportsTest, SetPageSentInPartsListsEveryFileOnce)
{
    // More files than one part of the streamed page holds, and more bytes
    // than one block of the connection.
    constexpr int kFiles = 1234;
    for (int i = 0; i < kFiles; ++i)
        WriteFile("big/f" + std::to_string(i) + ".dat", "the same bytes in every file");
    StartServer();
    std::string rid = Search(AddCommand("Big Set", {Path("big").string()}));
    ASSERT_FALSE(rid.empty());
    std::string setId =
        Match(Get("view_report?rid=" + rid + "&rm=0").body, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    HttpAnswer a = Get("view_dup_set?rid=" + rid + "&rm=0&id=" + setId);
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.Header("Transfer-Encoding").find("chunked"), std::string::npos) << a.head;
    std::vector<std::string> names = AllMatches(a.body, "/(f[0-9]+\\.dat)</td>");
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(Count(a.body, "<tr class='fr'>"), 1u);
    EXPECT_EQ(Count(a.body, "<tr class='lr'>"), 1u);
    EXPECT_EQ(Count(a.body, "title='Original File'"), 1u);
    // The page ends whole.
    EXPECT_NE(a.body.find("value='Select Removal Action'"), std::string::npos);
    EXPECT_NE(a.body.rfind("</body></html>"), std::string::npos);
    EXPECT_EQ(ParseErrors(a.body), "");
}

// --- Removal.

TEST_F(WebReportsTest, DeleteDuplicatesOfTheFilteredSetsKeepsTheOldestAndListsTheSetsLeft)
{
    StartServer();
    std::string dir = Tree("one");
    SCA_ULONG cid = AddCommand("Removal Search", {dir});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string view = "view_report?rid=" + rid + "&rm=0";
    std::string txt;
    for (const std::string& c : AllMatches(Get(view).body, "name='filters' value='([^']*)'"))
        if (c.find("TXT") != std::string::npos)
            txt = c;
    ASSERT_FALSE(txt.empty());
    Post(view, view, {"submit_mode=0", "filter_mode=100", "filters=" + txt});

    std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    // An action outside the six and the form's "no action" are refused.
    for (const char* bad : {"0", "7", "4294967295"}) {
        HttpAnswer refused = Post(select, select, {std::string("action_type=") + bad, "action_value="});
        EXPECT_NE(refused.body.find("Invalid removal action - "), std::string::npos) << bad << refused.body;
    }
    EXPECT_NE(
        Post(select, select, {"action_type=3", "action_value="}).body.find("Please, enter the destination directory."),
        std::string::npos);
    EXPECT_NE(Get("execute_removal_actions?rid=" + rid).body.find("No duplicate files removal actions selected."),
              std::string::npos);
    HttpAnswer chosen = Post(select, select, {"action_type=2", "action_value="});
    EXPECT_EQ(chosen.status, 303) << chosen.body;
    // The two txt sets chose, the doc set not: 3 files of "a", 1 of "c".
    HttpAnswer confirm = Get("execute_removal_actions?rid=" + rid + "&rm=0");
    EXPECT_NE(confirm.body.find("<b>3 Duplicate Files, "), std::string::npos) << confirm.body;
    EXPECT_EQ(RunRemoval(rid), "1") << m_server->Output();
    // The oldest of each chosen set stays, the rest is gone; the doc set is
    // untouched.
    EXPECT_TRUE(fs::exists(dir + "/a1.txt"));
    EXPECT_FALSE(fs::exists(dir + "/sub/a2.txt"));
    EXPECT_FALSE(fs::exists(dir + "/sub/a3.txt"));
    EXPECT_TRUE(fs::exists(dir + "/c1.txt"));
    EXPECT_FALSE(fs::exists(dir + "/c2.txt"));
    EXPECT_TRUE(fs::exists(dir + "/b1.doc"));
    EXPECT_TRUE(fs::exists(dir + "/b2.doc"));
    // The view lists the set left, without the filter (its display went).
    HttpAnswer left = Get(view);
    EXPECT_NE(left.body.find("Removal Search - 1 Duplicate Files Set</div>"), std::string::npos) << left.body;
    EXPECT_NE(left.body.find("b1.doc"), std::string::npos);
}

TEST_F(WebReportsTest, OneSetsOriginalAndActionAndTheirTokens)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Set Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string view = Get("view_report?rid=" + rid + "&rm=0").body;
    std::string setId = Match(view, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    std::string setPage = "view_dup_set?rid=" + rid + "&rm=0&id=" + setId;
    HttpAnswer set = Get(setPage);
    EXPECT_NE(set.body.find("<th>Duplicate Files</th>"), std::string::npos);
    EXPECT_EQ(Count(set.body, "title='Original File'"), 1u);
    std::string link = Match(set.body, "href='(set_original_file\\?[^']+)'");
    ASSERT_FALSE(link.empty()) << set.body;
    std::string bare = std::regex_replace(link, std::regex("&amp;"), "&");
    // Without its token the link changes nothing.
    std::string untokened = std::regex_replace(bare, std::regex("&token=[0-9a-f]+"), "");
    EXPECT_NE(Get(untokened).body.find("Cannot access the security token."), std::string::npos);
    EXPECT_NE(Get(setPage).body.find(bare.substr(bare.find("fid="), bare.find("&token") - bare.find("fid="))),
              std::string::npos);
    HttpAnswer moved = Get(bare);
    EXPECT_EQ(moved.status, 303) << moved.body;
    std::string fid = Match(bare, "fid=([0-9]+)");
    HttpAnswer after = Get(setPage);
    EXPECT_EQ(after.body.find("fid=" + fid + "&"), std::string::npos) << after.body;

    std::string action = "set_removal_action?rid=" + rid + "&rm=0&id=" + setId;
    EXPECT_NE(Post(action, action, {"action_type=9"}).body.find("Invalid removal action - 9"), std::string::npos);
    // A move without destination stays chosen for the set, with the error.
    EXPECT_NE(
        Post(action, action, {"action_type=3", "action_value="}).body.find("Please, enter the destination directory."),
        std::string::npos);
    EXPECT_NE(Get(action).body.find("<option value='3' selected>Move To Directory</option>"), std::string::npos);
    // Setting an action selects no file.
    EXPECT_EQ(Post(action, action, {"action_type=2"}).status, 303);
    EXPECT_NE(Get("execute_removal_actions?rid=" + rid).body.find("No duplicate files removal actions selected."),
              std::string::npos);
    // Clear needs its token too.
    EXPECT_NE(Get("clear_removal_actions?rid=" + rid + "&rm=0").body.find("Cannot access the security token."),
              std::string::npos);
}

// A set's destination whose bytes are not UTF-8 shows in the set's action
// form as the exports escape it ("caf\xe9"); the form posted back as it
// shows keeps the set's own directory, and the removal moves the duplicates
// there, not to a look-alike.
TEST_F(WebReportsTest, SetActionPostedAsShownKeepsADestinationThePageCannotShow)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Move Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    const fs::path target = Path("moved/caf\xe9");
    fs::create_directories(target);
    std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    ASSERT_EQ(Post(select, select, {"action_type=3", "action_value=" + target.string()}).status, 303);
    std::string view = Get("view_report?rid=" + rid + "&rm=0").body;
    std::string setId = Match(view, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    ASSERT_FALSE(setId.empty()) << view;
    std::string action = "set_removal_action?rid=" + rid + "&rm=0&id=" + setId;
    std::string shown = Match(Get(action).body, "name='action_value'[^>]*value='([^']*)'");
    ASSERT_EQ(shown, (Path("moved") / "caf\\xe9").string()) << shown;
    ASSERT_EQ(Post(action, action, {"action_type=3", "action_value=" + shown}).status, 303);

    EXPECT_EQ(RunRemoval(rid), "1") << m_server->Output();
    EXPECT_FALSE(fs::exists(Path("moved/caf\xef\xbf\xbd")));
    std::size_t moved = 0;
    for (const auto& e : fs::recursive_directory_iterator(target))
        moved += e.is_regular_file();
    EXPECT_EQ(moved, 4u) << m_server->Output();
}

// A destination typed in the shown form at the bound a set keeps (4,095
// bytes, each "\xe9" four characters) is kept whole by both action forms
// (the report's and one set's); one byte more is refused, never cut.
TEST_F(WebReportsTest, ActionDestinationAtItsBoundIsKeptWholeAndOneByteMoreIsRefused)
{
    StartServer();
    const std::string rid = Search(AddCommand("Bound Search", {Tree("one")}));
    ASSERT_FALSE(rid.empty());
    std::string view = Get("view_report?rid=" + rid + "&rm=0").body;
    const std::string setId = Match(view, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    ASSERT_FALSE(setId.empty()) << view;
    const std::string one = "set_removal_action?rid=" + rid + "&rm=0&id=" + setId;
    const std::string all = "select_removal_actions?rid=" + rid + "&rm=0";
    auto typed = [](std::size_t bytes) {
        std::string text = "/d/";
        for (std::size_t i = 3; i < bytes; ++i)
            text += "\\xe9";
        return text;
    };
    for (const std::string& form : {all, one}) {
        SCOPED_TRACE(form);
        const std::string atBound = typed(SCA_DUPSET_ACTION_VALUE_SIZE - 1);
        const std::string maxLength = Match(Get(form).body, "name='action_value'[^>]*maxlength='([0-9]+)'");
        ASSERT_FALSE(maxLength.empty());
        EXPECT_GE(std::stoul(maxLength), atBound.size());
        HttpAnswer over = Post(form, form, {"action_type=3", "action_value=" + typed(SCA_DUPSET_ACTION_VALUE_SIZE)});
        EXPECT_TRUE(over.Has("Invalid destination directory.")) << over.head << over.body;
        EXPECT_EQ(Post(form, form, {"action_type=3", "action_value=" + atBound}).status, 303);
        EXPECT_EQ(Match(Get(one).body, "name='action_value'[^>]*value='([^']*)'"), atBound);
        ASSERT_EQ(Get("clear_removal_actions?rid=" + rid +
                      "&rm=0&token=" + Match(Get(one).body, "name='token' value='([0-9a-f]+)'"))
                      .status,
                  303);
    }
}

// The report list's filter offers a command name that is not UTF-8 in the
// shown form ("caf\xe9"); chosen, it selects that command's reports, and the
// analysis form carries it on to an analysis of the same reports.
TEST_F(WebReportsTest, FilterByACommandNameThePageCannotShowSelectsItsReports)
{
    StartServer();
    // Two runs of the command make a history; another command's run is
    // left out of it.
    const SCA_ULONG cid = AddCommand("Bytes caf\xe9", {Tree("one")});
    ASSERT_FALSE(Search(cid).empty());
    ASSERT_FALSE(Search(cid).empty());
    ASSERT_FALSE(Search(AddCommand("Other", {Tree("two")})).empty());
    const std::string shown = "Bytes caf\\xe9";
    HttpAnswer column = Post("view_reports", "view_reports", {"submit_mode=3", "reports_mode=0", "filter_mode=1"});
    EXPECT_NE(column.body.find("<option value='" + shown + "'>"), std::string::npos) << column.body;
    HttpAnswer chosen = Post("view_reports", "view_reports",
                             {"submit_mode=4", "reports_mode=0", "filter_mode=1", "filter_value=" + shown});
    EXPECT_NE(chosen.body.find("Filter Active - 2 Reports Selected"), std::string::npos) << chosen.body;
    EXPECT_NE(chosen.body.find("<option value='" + shown + "' selected>"), std::string::npos);
    HttpAnswer form = Post("view_reports", "view_reports",
                           {"submit_mode=1", "reports_mode=0", "filter_mode=1", "filter_value=" + shown});
    const std::string carried = Match(form.body, "name='filter_value' value='([^']*)'");
    EXPECT_EQ(carried, shown) << form.body;
    HttpAnswer history = Post(
        "analyze_reports", "view_reports",
        {"reports_analysis_type=2", "reports_mode=0", "filter_active=1", "filter_mode=1", "filter_value=" + carried});
    EXPECT_NE(history.body.find("<tr><td>Reports:</td><td>2</td></tr>"), std::string::npos) << history.body;
}

// The save form's title shows the report's in the shown form and reads a
// typed one the same way: "\\" is one backslash in the saved file.
TEST_F(WebReportsTest, SavedReportTitleIsTheBytesItsFieldStandsFor)
{
    StartServer();
    std::string rid = Search(AddCommand("Titled", {Tree("one")}));
    ASSERT_FALSE(rid.empty());
    const std::string page = "save_report?rid=" + rid + "&rm=0";
    HttpAnswer started = Post(page, page, {"report_format=1", "report_title=Typed a\\\\b caf\\u202e"});
    ASSERT_EQ(started.status, 303) << started.body;
    const std::string wt = Match(started.Header("Location"), "^wtask\\?wt=([0-9]+)$");
    ASSERT_FALSE(wt.empty());
    std::string feed;
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms)) {
        feed = Get("wtask_status?wt=" + wt).body;
        const std::string status = Match(feed, "status='([0-9]+)'");
        if (status != "10" && status != "11")
            break;
    }
    ASSERT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed << m_server->Output();
    const std::string link = Match(feed, "slink='(reports/[^']+)'");
    ASSERT_FALSE(link.empty()) << feed;
    const std::string text = Get(link).body;
    EXPECT_NE(text.find("Typed a\\b caf\xe2\x80\xae"), std::string::npos) << text;
    EXPECT_EQ(text.find("a\\\\b"), std::string::npos) << text;
}

// A title at the bound the report keeps (259 bytes), whose shown form is
// twice as long (direction marks): its field takes the whole shown form, a
// save as shown writes the whole title, and a title typed one byte past the
// bound is refused before any save starts, never cut.
TEST_F(WebReportsTest, SaveTitleAtItsBoundIsSavedWholeAndOneByteMoreIsRefused)
{
    StartServer();
    std::string rlo;
    for (int i = 0; i < 86; ++i)
        rlo += "\xe2\x80\xae";
    const std::string title = rlo + "t";
    ASSERT_EQ(title.size(), SCA_NAME_SIZE - 1);
    const SCA_ULONG cid = AddCommand("Long Title", {Tree("one")});
    {
        SPP_Config product;
        SCA_DupConfigUser user(&product, nullptr);
        SCA_DupCommand command(&user);
        ASSERT_TRUE(Client()->GetCommand(cid, &command));
        command.SetReportTitle(title.c_str());
        ASSERT_TRUE(Client()->SetCommand(cid, &command));
    }
    const std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    const std::string page = "save_report?rid=" + rid + "&rm=0";
    const std::string form = Get(page).body;
    const std::string shown = Match(form, "name='report_title'[^>]*value='([^']*)'");
    ASSERT_EQ(shown, SCA_ShownName(title));
    const std::string maxLength = Match(form, "name='report_title'[^>]*maxlength=([0-9]+)");
    ASSERT_FALSE(maxLength.empty()) << form;
    EXPECT_GE(std::stoul(maxLength), shown.size());

    HttpAnswer over = Post(page, page, {"report_format=1", "report_title=" + shown + "u"});
    EXPECT_TRUE(over.Has("The value of the field report_title is too long.")) << over.head << over.body;
    EXPECT_EQ(over.Header("Location"), "");

    std::string wt;
    const std::string feed = SaveFeed(rid, 1, shown, &wt);
    ASSERT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed << m_server->Output();
    const std::string text = Get(Match(feed, "slink='(reports/[^']+)'")).body;
    EXPECT_NE(text.find(title), std::string::npos) << text.substr(0, 600);
}

// Where the user picks the original, each copy's path reads as the exports
// write it: two names that differ in one byte that is not UTF-8 read apart,
// and a direction mark cannot show a name reordered.
TEST_F(WebReportsTest, SetPageShowsEachNameAsTheExportsEscapeIt)
{
    StartServer();
    const std::string content(2500, 'n');
    WriteFile("names/caf\xe9.txt", content);
    WriteFile("names/caf\xe8.txt", content);
    WriteFile("names/invoice\xe2\x80\xae"
              "fdp.exe",
              content);
    SCA_ULONG cid = AddCommand("Names Search", {Path("names").string()});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string view = Get("view_report?rid=" + rid + "&rm=0").body;
    std::string setId = Match(view, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    ASSERT_FALSE(setId.empty()) << view;
    std::string set = Get("view_dup_set?rid=" + rid + "&rm=0&id=" + setId).body;
    for (const char* shown : {"/caf\\xe9.txt<", "/caf\\xe8.txt<", "/invoice\\u202efdp.exe<"})
        EXPECT_NE(set.find(shown), std::string::npos) << shown << "\n" << set;
    EXPECT_EQ(set.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(set.find("\xE2\x80\xAE"), std::string::npos);
}

// --- Web tasks.

struct SavedFormat {
    std::string name;
    std::string code;
    std::string extension;
    // A reader of the file: the command's exit code 0 means it parsed.
    std::vector<std::string> reader;
    friend void PrintTo(const SavedFormat& c, std::ostream* os) { *os << c.name; }
};

class WebReportsSaveTest : public WebReportsTest, public testing::WithParamInterface<SavedFormat> {};

TEST_P(WebReportsSaveTest, SavedFileIsReadBackByItsParserWithTheTitle)
{
    const SavedFormat& c = GetParam();
    StartServer();
    SCA_ULONG cid = AddCommand("Save Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string page = "save_report?rid=" + rid + "&rm=0";
    HttpAnswer form = Get(page);
    // The native file is not offered, only accepted.
    EXPECT_EQ(form.body.find("<option value='" + c.code + "'>") != std::string::npos, c.code != "3");
    HttpAnswer started = Post(page, page, {"report_format=" + c.code, "report_title=Title For The Export"});
    ASSERT_EQ(started.status, 303) << started.body;
    std::string wt = Match(started.Header("Location"), "^wtask\\?wt=([0-9]+)$");
    ASSERT_FALSE(wt.empty());
    std::string feed;
    auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        feed = Get("wtask_status?wt=" + wt).body;
        if (Match(feed, "status='([0-9]+)'") != "11" && Match(feed, "status='([0-9]+)'") != "10")
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed << m_server->Output();
    std::string link = Match(feed, "slink='(reports/[^']+)'");
    ASSERT_FALSE(link.empty()) << feed;
    EXPECT_NE(link.find("." + c.extension), std::string::npos);
    HttpAnswer task = Get("wtask?wt=" + wt);
    EXPECT_NE(task.body.find("<a href='" + link + "'>Download Report File</a>"), std::string::npos) << task.body;
    // Downloads need a session.
    EXPECT_NE(Http(link).body.find("Session ID is missing."), std::string::npos);
    HttpAnswer file = Get(link);
    ASSERT_EQ(file.status, 200);
    fs::path saved = Path("saved." + c.extension);
    std::ofstream(saved, std::ios::binary) << file.body;
    std::vector<std::string> reader = c.reader;
    reader.push_back(saved.string());
    std::string out;
    EXPECT_EQ(RunTool(reader, &out), 0) << out;
    if (c.extension != "pdf" && c.extension != "xlsx" && c.extension != "bkr") {
        EXPECT_NE(file.body.find("Title For The Export"), std::string::npos);
    }
    // The title was the export's only: neither the list's save form nor the
    // loaded report's properties show it.
    EXPECT_EQ(Get(page).body.find("Title For The Export"), std::string::npos);
    EXPECT_EQ(Get("report_details?rid=" + rid + "&rm=0").body.find("Title For The Export"), std::string::npos);
}

const char kReadJson[] = "import json,sys; json.load(open(sys.argv[1]))";
const char kReadCsv[] =
    "import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=''))); sys.exit(0 if rows else 1)";
const char kReadHtml[] = "import html5lib,sys; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))";
const char kReadXlsx[] = "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])";

INSTANTIATE_TEST_SUITE_P(Formats, WebReportsSaveTest,
                         testing::Values(SavedFormat{"pdf", "6", "pdf", {"pdfinfo"}},
                                         SavedFormat{"html", "0", "html", {"/usr/bin/python3", "-c", kReadHtml}},
                                         SavedFormat{"json", "14", "json", {"/usr/bin/python3", "-c", kReadJson}},
                                         SavedFormat{"excel", "9", "xlsx", {"/usr/bin/python3", "-c", kReadXlsx}},
                                         SavedFormat{"text", "1", "txt", {"/usr/bin/test", "-s"}},
                                         SavedFormat{"csv", "2", "csv", {"/usr/bin/python3", "-c", kReadCsv}},
                                         SavedFormat{"xml", "5", "xml", {"xmllint", "--noout"}},
                                         SavedFormat{
                                             "native report posted by hand", "3", "bkr", {"/usr/bin/test", "-s"}}),
                         [](const testing::TestParamInfo<SavedFormat>& info) { return CaseName(info.param.name); });

TEST_F(WebReportsTest, SaveRefusesBadRequestsAndTwoSavesInOneSecondGetTwoFiles)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Twice Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string page = "save_report?rid=" + rid + "&rm=0";
    struct Bad {
        std::vector<std::string> fields;
        std::string text;
    };
    for (const Bad& b : {Bad{{"report_format=6", "report_title="}, "Cannot get report title."},
                         Bad{{"report_title=x"}, "Cannot get report format."},
                         Bad{{"report_format=4", "report_title=x"}, "The SQL Database is not configured."},
                         Bad{{"report_format=7", "report_title=x"}, "Invalid report format - 7"},
                         Bad{{"report_format=15", "report_title=x"}, "Invalid report format - 15"}}) {
        SCOPED_TRACE(b.text);
        EXPECT_NE(Post(page, page, b.fields).body.find(b.text), std::string::npos);
    }
    // Saves at once, many in one second: each its own file.
    std::string token = Match(Get(page).body, "name='token' value='([0-9a-f]+)'");
    std::set<std::string> links;
    std::vector<std::string> wts;
    for (int i = 0; i < 3; ++i) {
        HttpAnswer a = Http(page, {"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token,
                                   "--data-urlencode", "report_format=2", "--data-urlencode", "report_title=t"});
        wts.push_back(Match(a.Header("Location"), "wt=([0-9]+)"));
    }
    for (const std::string& wt : wts) {
        std::string feed;
        auto end = std::chrono::steady_clock::now() + 120s;
        do {
            feed = Get("wtask_status?wt=" + wt).body;
            std::this_thread::sleep_for(50ms);
        } while (Match(feed, "status='([0-9]+)'") == "11" && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed;
        links.insert(Match(feed, "slink='([^']+)'"));
    }
    EXPECT_EQ(links.size(), 3u);
}

// The report database on SQLite: a report saved to it twice is there once,
// the database list shows it, and its view lists the sets of the file report.
TEST_F(WebReportsTest, DatabaseModeOnSqliteSavesAReportOnceAndListsAndShowsIt)
{
    const std::string dsn = "Driver=SQLite3;Database=" + Path("web-reports.db").string() + ";Timeout=30000";
    EditUser([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    SCA_ULONG cid = AddCommand("Database Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    std::string page = "save_report?rid=" + rid + "&rm=0";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        HttpAnswer a = Post(page, page, {"report_format=4", "report_title=db"});
        std::string wt = Match(a.Header("Location"), "wt=([0-9]+)");
        ASSERT_FALSE(wt.empty()) << a.body;
        std::string feed;
        auto end = std::chrono::steady_clock::now() + 120s;
        do {
            feed = Get("wtask_status?wt=" + wt).body;
            std::this_thread::sleep_for(50ms);
        } while (Match(feed, "status='([0-9]+)'") == "11" && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed << m_server->Output();
    }
    HttpAnswer list = Get("view_reports?rm=1");
    ASSERT_EQ(list.status, 200);
    std::vector<std::string> ids;
    std::regex row("href='view_report\\?rid=([0-9]+)&rm=1'");
    for (auto it = std::sregex_iterator(list.body.begin(), list.body.end(), row); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    ASSERT_EQ(ids.size(), 1u) << list.body;
    HttpAnswer fileView = Get("view_report?rid=" + rid + "&rm=0");
    HttpAnswer dbView = Get("view_report?rid=" + ids[0] + "&rm=1");
    ASSERT_EQ(dbView.status, 200);
    auto sets = [](const std::string& body) {
        std::size_t n = 0;
        for (std::size_t at = body.find("view_dup_set?"); at != std::string::npos;
             at = body.find("view_dup_set?", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(sets(dbView.body), sets(fileView.body));
    EXPECT_GT(sets(dbView.body), 0u);
    EXPECT_EQ(ParseErrors(dbView.body), "");
}

// A save to the report database that fails (a writer holds the SQLite
// database past the data source's short time-out) ends as "Operation
// Failed!" with the database's reason, on the task's page and in its feed.
TEST_F(WebReportsTest, FailedDatabaseSaveSaysWhy)
{
    const std::string db = Path("held-web.db").string();
    const std::string dsn = "Driver=SQLite3;Database=" + db + ";Timeout=500";
    EditUser([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    SCA_ULONG cid = AddCommand("Held Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    SCA_SqlInterface writer;
    char error[1024] = {};
    SCA_ULONG st = 0;
    ASSERT_TRUE(writer.Connect(("Driver=SQLite3;Database=" + db).c_str(), nullptr, nullptr, error, sizeof(error)))
        << error;
    ASSERT_TRUE(writer.CreateSqlStatement(&st) && writer.ExecuteSqlStatement(st, "BEGIN EXCLUSIVE;"));

    std::string wt;
    const std::string feed = SaveFeed(rid, SPP_REPORT_SQL, "db", &wt);
    ASSERT_FALSE(wt.empty());
    EXPECT_EQ(Match(feed, "status='([0-9]+)'"), "0") << feed;
    const std::string said = Match(feed, ">(Operation Failed![^<]*)</wtask>");
    EXPECT_TRUE(said.rfind("Operation Failed! (", 0) == 0 && said.find("locked") != std::string::npos)
        << feed << m_server->Output();
    const std::string shown = Get("wtask?wt=" + wt).body;
    EXPECT_NE(shown.find("<p id='status_string'>" + said + "</p>"), std::string::npos) << shown;
}

// A save to a full file system ends as "Operation Failed!" with the
// system's reason, and leaves what was there as it was: the report it
// saves from, an earlier save of it, and no half-written file. The
// server's reports directory is a small tmpfs in a mount namespace of the
// server's own; the test reaches it through the server's root in /proc.
TEST_F(WebReportsTest, SaveToAFullDiskSaysWhyAndKeepsWhatWasThere)
{
    const fs::path reports = Home() / "reports";
    fs::create_directories(reports);
    auto ownTmpfs = [reports] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", reports.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0)
            _exit(125);
    };
    pid_t probe = fork();
    if (probe == 0) {
        ownTmpfs();
        _exit(0);
    }
    int probeStatus = 0;
    waitpid(probe, &probeStatus, 0);
    if (!WIFEXITED(probeStatus) || WEXITSTATUS(probeStatus) != 0)
        GTEST_SKIP() << "needs a mount namespace of its own and a tmpfs (root)";
    ASSERT_NO_FATAL_FAILURE(StartConsole(ownTmpfs));
    m_session = Login();
    ASSERT_EQ(m_session.size(), 32u);
    // The directory as the server sees it.
    const fs::path seen = fs::path("/proc") / std::to_string(m_server->Pid()) / "root" / reports.relative_path();
    SCA_ULONG cid = AddCommand("Full Disk Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();

    auto save = [&] {
        std::string wt;
        std::string feed = SaveFeed(rid, SPP_REPORT_HTML, "full", &wt);
        return std::pair{wt, feed};
    };
    auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(seen))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                all[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    };
    const std::string first = save().second;
    ASSERT_EQ(Match(first, "status='([0-9]+)'"), "1") << first << m_server->Output();

    // Every byte the file system has left goes to one file.
    {
        std::ofstream filler(seen / "filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
    }
    {
        std::ofstream filler(seen / "filler", std::ios::binary | std::ios::app);
        filler.rdbuf()->pubsetbuf(nullptr, 0);
        while (filler.put('f') && filler.flush()) {}
    }
    ASSERT_FALSE(fs::exists(reports / "filler")) << "the tmpfs is the server's alone";
    const auto before = files();
    ASSERT_GE(before.size(), 3u) << "a report, its earlier save and the filler";

    auto [wt, feed] = save();
    EXPECT_EQ(Match(feed, "status='([0-9]+)'"), "0") << feed;
    const std::string said = Match(feed, ">(Operation Failed![^<]*)</wtask>");
    EXPECT_TRUE(said.rfind("Operation Failed! (", 0) == 0 && said.find("No space left on device") != std::string::npos)
        << feed << m_server->Output();
    const std::string shown = Get("wtask?wt=" + wt).body;
    EXPECT_NE(shown.find("<p id='status_string'>" + said + "</p>"), std::string::npos) << shown;
    // Nothing was changed, and nothing was left behind.
    EXPECT_TRUE(files() == before) << m_server->Output();
}

// The save page offers the formats of the table's web save door, in its
// order and with its texts; the database only for a report of the local
// list, since its save reads a local report.
TEST_F(WebReportsTest, SavePageOffersTheTablesFormatsTheDatabaseOnlyForLocalReports)
{
    const std::string dsn = "Driver=SQLite3;Database=" + Path("web-formats.db").string() + ";Timeout=30000";
    EditUser([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
    });
    StartServer();
    SCA_ULONG cid = AddCommand("Formats Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    auto offered = [&](const std::string& page) {
        std::string select = Match(Get(page).body, "<select name='report_format'[^>]*>([\\s\\S]*?)</select>");
        std::vector<std::string> options;
        static const std::regex option("<option value='([0-9]+)'>([^<]*)</option>");
        for (std::sregex_iterator it(select.begin(), select.end(), option), end; it != end; ++it)
            options.push_back((*it)[1].str() + " " + (*it)[2].str());
        return options;
    };
    auto expected = [](bool local) {
        std::vector<std::string> options;
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_WEB_SAVE))
            if (local || f->code != SPP_REPORT_SQL)
                options.push_back(std::to_string(f->code) + " " + f->webText);
        return options;
    };
    const std::string local = "save_report?rid=" + rid + "&rm=0";
    EXPECT_EQ(offered(local), expected(true));

    // A report in the database list, saved there from the local one.
    HttpAnswer a = Post(local, local, {"report_format=" + std::to_string(SPP_REPORT_SQL), "report_title=db"});
    std::string wt = Match(a.Header("Location"), "wt=([0-9]+)");
    ASSERT_FALSE(wt.empty()) << a.body;
    std::string feed;
    auto end = std::chrono::steady_clock::now() + 120s;
    do {
        feed = Get("wtask_status?wt=" + wt).body;
        std::this_thread::sleep_for(50ms);
    } while (Match(feed, "status='([0-9]+)'") == "11" && std::chrono::steady_clock::now() < end);
    ASSERT_EQ(Match(feed, "status='([0-9]+)'"), "1") << feed << m_server->Output();
    std::string dbId = Match(Get("view_reports?rm=1").body, "href='view_report\\?rid=([0-9]+)&rm=1'");
    ASSERT_FALSE(dbId.empty());
    EXPECT_EQ(offered("save_report?rid=" + dbId + "&rm=1"), expected(false));
}

// A report deleted while it is being exported: the export ends (the task
// holds the report it started with), the report is gone, the server serves on.
TEST_F(WebReportsTest, AReportDeletedDuringItsExportEndsTheTaskAndLeavesTheServerServing)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Deleted Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string save = "save_report?rid=" + rid + "&rm=0";
    std::string del = "delete_report?rid=" + rid + "&rm=0";
    std::string saveToken = Match(Get(save).body, "name='token' value='([0-9a-f]+)'");
    std::string delToken = Match(Get(del).body, "name='token' value='([0-9a-f]+)'");
    std::vector<std::string> wts;
    for (const char* format : {"6", "3", "9"}) {
        HttpAnswer a =
            Http(save, {"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + saveToken, "--data-urlencode",
                        std::string("report_format=") + format, "--data-urlencode", "report_title=t"});
        wts.push_back(Match(a.Header("Location"), "wt=([0-9]+)"));
    }
    HttpAnswer deleted = Http(del, {"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + delToken});
    EXPECT_EQ(deleted.status, 303) << deleted.body;
    for (const std::string& wt : wts) {
        ASSERT_FALSE(wt.empty());
        std::string state;
        auto end = std::chrono::steady_clock::now() + 120s;
        do {
            state = Match(Get("wtask_status?wt=" + wt).body, "status='([0-9]+)'");
            std::this_thread::sleep_for(50ms);
        } while ((state == "11" || state == "10") && std::chrono::steady_clock::now() < end);
        EXPECT_TRUE(state == "1" || state == "0") << wt << ": " << state;
    }
    EXPECT_NE(Get("report_details?rid=" + rid + "&rm=0").body.find("Cannot access report - " + rid), std::string::npos);
    EXPECT_EQ(Get("view_reports").status, 200);
    EXPECT_FALSE(m_server->HasExited()) << m_server->Output();
}

TEST_F(WebReportsTest, FinishedTasksBeyondFiveArePrunedOldestFirst)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Prune Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string page = "save_report?rid=" + rid + "&rm=0";
    std::string token = Match(Get(page).body, "name='token' value='([0-9a-f]+)'");
    auto save = [&] {
        HttpAnswer a = Http(page, {"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token,
                                   "--data-urlencode", "report_format=1", "--data-urlencode", "report_title=t"});
        std::string wt = Match(a.Header("Location"), "wt=([0-9]+)");
        auto end = std::chrono::steady_clock::now() + 120s;
        while (Match(Get("wtask_status?wt=" + wt).body, "status='([0-9]+)'") == "11" &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        return wt;
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(save());
    // Six listed: the sixth drop nothing.
    for (const std::string& wt : ids)
        EXPECT_EQ(Get("wtask_status?wt=" + wt).status, 200) << wt;
    // The seventh drops the oldest; the eighth the next.
    ids.push_back(save());
    EXPECT_EQ(Get("wtask_status?wt=" + ids[0]).status, 404);
    EXPECT_EQ(Get("wtask_status?wt=" + ids[1]).status, 200);
    ids.push_back(save());
    EXPECT_EQ(Get("wtask_status?wt=" + ids[1]).status, 404);
    EXPECT_EQ(Get("wtask_status?wt=" + ids[2]).status, 200);
}

// --- Analyses.

TEST_F(WebReportsTest, HostsHistoryAnalysesTheirHiddenTablesSavedPdfsAndEvictedViews)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Analysed Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    // A second run of the same search: a history of two reports.
    ASSERT_NE(Search(cid), rid);
    // The same search as reported by a second host, whose name is markup.
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    ASSERT_TRUE(Client()->GetReport(0, std::stoul(rid), &report));
    report.SetHostName(kHostileName);
    SCA_ULONG status = 0, other = 0;
    ASSERT_TRUE(Client()->AddReport(0, &report, &status, &other)) << m_server->Output();

    auto analyze = [&](const std::string& rest, std::vector<std::string> fields) {
        std::string token = Match(Get("view_reports").body, "name='token' value='([0-9a-f]+)'");
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--data-urlencode", f});
        return Http(rest, args);
    };
    HttpAnswer form = analyze("view_reports", {"submit_mode=1", "reports_mode=0", "filter_mode=1", "filter_value="});
    EXPECT_NE(form.body.find("Analyze Duplicate Files Per Host"), std::string::npos) << form.body;
    HttpAnswer hosts = analyze("analyze_reports", {"reports_analysis_type=0", "reports_mode=0", "filter_active=0",
                                                   "filter_mode=1", "filter_value="});
    ASSERT_EQ(hosts.status, 200);
    EXPECT_NE(hosts.body.find("Duplicate Disk Space Per Host"), std::string::npos) << hosts.body;
    std::string table = Match(hosts.body, "id='chart_data'>(.*?)</table>");
    EXPECT_EQ(Count(table, "<tr>"), 2u) << hosts.body;
    EXPECT_EQ(Count(hosts.body, "name='selected_hosts'"), 2u);
    EXPECT_EQ(hosts.body.find("<img src=x"), std::string::npos);
    EXPECT_NE(hosts.body.find("&lt;img src=x"), std::string::npos);
    EXPECT_EQ(ParseErrors(hosts.body, false), "");
    std::string vid = Match(hosts.body, "action='analyze_reports\\?vid=([0-9]+)'");
    ASSERT_FALSE(vid.empty());

    // Saved as a PDF in the reports directory, served with the session.
    HttpAnswer saved = analyze("analyze_reports?vid=" + vid, {"reports_analysis_type=0", "submit_mode=2"});
    std::string link = Match(saved.body, "<a href='(reports/[^']+_hosts_report_[0-9_]+\\.pdf)'>");
    ASSERT_FALSE(link.empty()) << saved.body;
    HttpAnswer pdf = Get(link);
    ASSERT_EQ(pdf.status, 200);
    fs::path file = Path("hosts.pdf");
    std::ofstream(file, std::ios::binary) << pdf.body;
    std::string text;
    EXPECT_EQ(RunTool({"pdfinfo", file.string()}), 0);
    EXPECT_EQ(RunTool({"pdftotext", file.string(), "-"}, &text), 0);
    EXPECT_NE(text.find("<img src=x onerror=alert(1)>"), std::string::npos) << text;

    // History: a chart of the host and input searched twice, its statistics
    // and hidden tables.
    HttpAnswer history = analyze("analyze_reports", {"reports_analysis_type=2", "reports_mode=0", "filter_active=0",
                                                     "filter_mode=1", "filter_value="});
    EXPECT_NE(history.body.find("<tr><td>Reports:</td><td>2</td></tr>"), std::string::npos) << history.body;
    EXPECT_NE(history.body.find("id='history_data'"), std::string::npos);
    EXPECT_NE(history.body.find("id='yaxis_format' min='0'"), std::string::npos);
    EXPECT_EQ(history.body.find("<img src=x"), std::string::npos);
    EXPECT_EQ(ParseErrors(history.body, false), "");
    // Unchecking every directory leaves none selected: the list keeps no
    // charts; an absent list keeps its flags.
    std::string hvid = Match(history.body, "action='analyze_reports\\?vid=([0-9]+)'");
    HttpAnswer none =
        analyze("analyze_reports?vid=" + hvid, {"reports_analysis_type=2", "submit_mode=1", "selected_dirs=4711"});
    EXPECT_NE(none.body.find("No History Charts Selected"), std::string::npos) << none.body;

    // Users: one owner only, so not enough.
    EXPECT_NE(analyze("analyze_reports", {"reports_analysis_type=1", "reports_mode=0", "filter_active=0",
                                          "filter_mode=1", "filter_value="})
                  .body.find("There are not enough reports to perform the users analysis."),
              std::string::npos);

    // The views used last are kept, 16 of them; an older one is gone.
    for (int i = 0; i < 16; ++i)
        analyze("analyze_reports",
                {"reports_analysis_type=0", "reports_mode=0", "filter_active=0", "filter_mode=1", "filter_value="});
    EXPECT_NE(analyze("analyze_reports?vid=" + vid, {"reports_analysis_type=0"})
                  .body.find("SCA_DupWebSrv::AnalyzeReports: cannot access report view - " + vid),
              std::string::npos);
}

// A stopped search's report covers part of its input only, and so does one
// that completed with errors (input gone midway): the report list marks
// them, and the history page leaves them out, so neither is the latest value
// nor part of the average, and says under the chart that it did and why.
TEST_F(WebReportsTest, HistoryLeavesOutAStoppedSearchsPartialReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Stopped Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    ASSERT_NE(Search(cid), rid);
    // The same input's latest report, from a search stopped after one file.
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    ASSERT_TRUE(Client()->GetReport(0, std::stoul(rid), &report));
    const SCA_ULONG complete = report.GetDupFiles();
    ASSERT_GT(complete, 1u);
    tagSCA_DATE day = {2099, 1, 0, 2};
    tagSCA_TIME noon = {12, 0, 0, 0};
    SCA_UINT64 at = 0;
    ASSERT_TRUE(SCA_CalcAbsTime(&day, &noon, &at));
    report.SetDate("2099/01/02");
    report.SetTime("12:00:00");
    report.SetAbsTime(at);
    report.SetDupFiles(1);
    report.SetProcessStatus(SCA_STATUS_CANCELED);
    SCA_ULONG status = 0, partial = 0;
    ASSERT_TRUE(Client()->AddReport(0, &report, &status, &partial)) << m_server->Output();
    ASSERT_EQ(status, 1u);
    // A day later, a search that lost most of its input.
    day.Day = 3;
    ASSERT_TRUE(SCA_CalcAbsTime(&day, &noon, &at));
    report.SetDate("2099/01/03");
    report.SetAbsTime(at);
    report.SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
    ASSERT_TRUE(Client()->AddReport(0, &report, &status, &partial)) << m_server->Output();
    ASSERT_EQ(status, 1u);
    HttpAnswer list = Get("view_reports");
    ASSERT_EQ(list.status, 200);
    auto count = [&list](const std::string& text) {
        int n = 0;
        for (size_t at = list.body.find(text); at != std::string::npos; at = list.body.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("[Partial - Search Stopped]"), 1) << list.body;
    EXPECT_EQ(count("[Completed With Errors]"), 1) << list.body;

    HttpAnswer history = Post("analyze_reports", "view_reports",
                              {"reports_analysis_type=2", "analysis_chart_mode=1", "reports_mode=0", "filter_active=0",
                               "filter_mode=1", "filter_value="});
    ASSERT_EQ(history.status, 200);
    const std::string files = std::to_string(complete) + " Files";
    EXPECT_NE(history.body.find("<tr><td>Reports:</td><td>2</td></tr>"), std::string::npos) << history.body;
    EXPECT_NE(history.body.find("<tr><td>Minimum:</td><td>" + files + "</td></tr>"), std::string::npos);
    EXPECT_NE(history.body.find("<tr><td>Average:</td><td>" + files + "</td></tr>"), std::string::npos);
    EXPECT_EQ(history.body.find("2099/01/02"), std::string::npos);
    EXPECT_EQ(history.body.find("2099/01/03"), std::string::npos);
    std::string points = Match(history.body, "id='history_data'>(.*?)</table>");
    const std::string value = "<td>" + std::to_string(complete) + ".00</td>";
    EXPECT_EQ(points, "<tr><td>0</td>" + value + "</tr><tr><td>1</td>" + value + "</tr>") << history.body;
    EXPECT_EQ(Match(history.body, "<div class='history_note' id='history_left_out'>(.*?)</div>"),
              "2 newer reports are left out: 1 completed with errors (some input could not be read), 1 stopped "
              "before the end. The history shows complete searches only.")
        << history.body;
}

// An owner first seen in a later report of an input is one of the users the
// analysis page shows: the users are those of the newest report of each
// input.
TEST_F(WebReportsTest, UsersAnalysisShowsAnOwnerNewInALaterReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Owned Search", {Tree("owned")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    ASSERT_TRUE(Client()->GetReport(0, std::stoul(rid), &report));
    // The search's own report leaves: the two below are the input's only ones.
    ASSERT_TRUE(Client()->DeleteReport(0, std::stoul(rid)));
    struct Owner {
        const char* name;
        SCA_ULONG files;
        SCA_UINT64 space;
    };
    // A day apart, in the order they are added.
    const SCA_UINT64 searched = report.GetAbsTime();
    auto add = [&](const char* date, const char* label, std::vector<Owner> owners) {
        report.SetDate(date);
        report.SetAbsTime(searched + (label == std::string("later") ? SCA_TIME_UNITS_PER_DAY : 0));
        report.SetLabel(label);
        report.GetUserList()->ClearAll();
        for (const Owner& o : owners) {
            SCA_UserInfo* info = nullptr;
            ASSERT_EQ(report.GetUserList()->AddUser(o.name, &info), 1);
            info->SetTotalFiles(o.files);
            info->SetTotalSpace(o.space);
        }
        SCA_ULONG status = 0, id = 0;
        ASSERT_TRUE(Client()->AddReport(0, &report, &status, &id)) << m_server->Output();
    };
    add("2025/03/04", "earlier", {{"keeper", 2, 4000}});
    add("2025/03/05", "later", {{"keeper", 1, 2000}, {"newcomer", 3, 6000}});

    std::string token = Match(Get("view_reports").body, "name='token' value='([0-9a-f]+)'");
    HttpAnswer users =
        Http("analyze_reports",
             {"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token, "--data-urlencode",
              "reports_analysis_type=1", "--data-urlencode", "reports_mode=0", "--data-urlencode", "filter_active=0",
              "--data-urlencode", "filter_mode=1", "--data-urlencode", "filter_value="});
    ASSERT_EQ(users.status, 200);
    EXPECT_EQ(users.body.find("There are not enough reports to perform the users analysis."), std::string::npos)
        << users.body;
    std::string table = Match(users.body, "id='chart_data'>(.*?)</table>");
    EXPECT_NE(table.find("newcomer"), std::string::npos) << users.body;
    EXPECT_NE(table.find("keeper"), std::string::npos) << users.body;
    EXPECT_EQ(ParseErrors(users.body, false), "");
}

// --- Hostile names.

// A right-to-left override in a name would have the PDF draw the name in
// another order ("rtl<U+202E>txt.exe" read as "rtlexe.txt"): the PDF shows
// the mark escaped, the report file keeps the name's true bytes.
TEST_F(WebReportsTest, PdfShowsADirectionMarkInANameEscaped)
{
    const std::string name = "rtl\xE2\x80\xAEtxt.exe";
    WriteFile("marked/" + name, "marked twin");
    WriteFile("marked/copy/" + name, "marked twin");
    StartServer();
    SCA_ULONG cid = AddCommand("Marked Search", {Path("marked").string()});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();

    fs::path pdf = Path("marked.pdf");
    std::ofstream(pdf, std::ios::binary) << SavedFile(rid, std::to_string(SPP_REPORT_PDF));
    std::string text;
    ASSERT_EQ(RunTool({"pdftotext", pdf.string(), "-"}, &text), 0) << text;
    EXPECT_NE(text.find("rtl\\u202etxt.exe"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos) << text;

    std::string native = SavedFile(rid, "3");
    EXPECT_NE(native.find(name), std::string::npos);
    EXPECT_EQ(native.find("rtl\\u202etxt.exe"), std::string::npos);
}

TEST_F(WebReportsTest, HostileNamesStayTextOnEveryPage)
{
    std::string dirName = "\"><svg onload=alert(2)>";
    std::string base = "hostile/" + dirName;
    for (const std::string& name :
         {std::string("<img src=x onerror=alert(1)>.txt"), std::string("a&b'c.txt"),
          std::string("\xd0\xb4\xd1\x83\xd0\xb1\xd0\xbb\xd1\x8c.txt"), std::string("bad\xff\xfe.txt"),
          // Characters a page may not hold: DEL, a C1 control, a noncharacter.
          std::string("ctl\x7f\xc2\x85\xef\xbf\xbe.txt")}) {
        WriteFile(base + "/" + name, "hostile twin " + name.substr(0, 1));
        WriteFile(base + "/copy/" + name, "hostile twin " + name.substr(0, 1));
    }
    StartServer();
    SCA_ULONG cid = AddCommand(kHostileName, {Path("hostile").string()});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    std::string view = "view_report?rid=" + rid + "&rm=0";
    HttpAnswer results = Get(view);
    std::vector<std::string> sets = AllMatches(results.body, "view_dup_set\\?rid=" + rid + "&rm=0&id=([0-9]+)'");
    ASSERT_EQ(sets.size(), 5u) << results.body;
    std::vector<std::string> pages{"view_reports", view, "report_details?rid=" + rid + "&rm=0",
                                   "save_report?rid=" + rid + "&rm=0", "select_removal_actions?rid=" + rid + "&rm=0"};
    for (const std::string& s : sets) {
        pages.push_back("view_dup_set?rid=" + rid + "&rm=0&id=" + s);
        pages.push_back("set_removal_action?rid=" + rid + "&rm=0&id=" + s);
    }
    for (const std::string& p : pages) {
        SCOPED_TRACE(p);
        HttpAnswer a = Get(p);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body.find("<img src=x"), std::string::npos);
        EXPECT_EQ(a.body.find("<svg"), std::string::npos);
        EXPECT_EQ(a.body.find("a&b'c"), std::string::npos);
        EXPECT_EQ(a.body.find("onClick"), std::string::npos);
        EXPECT_EQ(ParseErrors(a.body), "");
    }
    // The names are there as text. A set page shortens a path past 80
    // characters, which may cut the directory's name out of the sets with
    // the longer file names; the sets come in no fixed order, so the name is
    // looked for on every set page.
    std::string shown;
    for (const std::string& s : sets) {
        std::string body = Get("view_dup_set?rid=" + rid + "&rm=0&id=" + s).body;
        if (body.find("&quot;&gt;&lt;svg onload=alert(2)&gt;") != std::string::npos)
            shown = s;
    }
    EXPECT_FALSE(shown.empty()) << "the directory's name, escaped, on no set page";
    EXPECT_NE(Get("view_reports").body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

// --- Several clients on one report.

TEST_F(WebReportsTest, FiveClientsSelectingFilteringSavingAndDeletingOneReport)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Busy Search", {Tree("one")});
    std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty());
    std::string view = "view_report?rid=" + rid + "&rm=0";
    std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    std::string save = "save_report?rid=" + rid + "&rm=0";
    std::string viewToken = Match(Get(view).body, "name='token' value='([0-9a-f]+)'");
    std::string cat = Match(Get(view).body, "name='filters' value='([^']*)'");
    auto post = [&](const std::string& page, std::vector<std::string> fields) {
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + viewToken};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--data-urlencode", f});
        return Http(page, args);
    };
    std::atomic<int> failures{0};
    std::vector<std::function<void()>> roles{
        [&] { failures += post(select, {"action_type=2"}).status != 303; },
        [&] {
            failures += post(view, {"submit_mode=0", "filter_mode=100", "filters=" + cat}).status != 200;
        },
        [&] {
            failures += post(view, {"submit_mode=1", "filter_mode=100"}).status != 200;
        },
        [&] {
            failures += post(save, {"report_format=14", "report_title=busy"}).status != 303;
        },
        [&] { failures += Get("view_dup_set?rid=" + rid + "&rm=0&id=0").status != 200; },
    };
    std::vector<std::thread> clients;
    for (const auto& role : roles)
        clients.emplace_back([&role] {
            for (int i = 0; i < 12; ++i)
                role();
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Then the report goes while a save of it may still run; the server
    // stays up and the list is empty.
    post(save, {"report_format=6", "report_title=last"});
    EXPECT_EQ(post("delete_report?rid=" + rid + "&rm=0", {}).status, 303);
    EXPECT_EQ(Count(Get("view_reports").body, "<a class='nf' href='view_report?"), 0u);
    EXPECT_FALSE(m_server->HasExited()) << m_server->Output();
}

// --- Names a page cannot show as they are (tests/web/shown_whole_run.mjs):
// the category of an extension that is not UTF-8 filters the view to its
// set; the set page of two copies whose paths differ only in their middle
// shows both whole; the errors page shows the reason of a failed report
// save whole.
TEST_F(WebReportsTest, BrowserLeadsToTheFilesWhoseNamesAPageCannotShowAsTheyAre)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const std::string latin = "photo.\xE9t\xE9";
    for (const char* half : {"1", "2"}) {
        WriteFile(std::string("whole/l") + half + "/" + latin, "latin-1 twins");
        WriteFile(std::string("whole/t") + half + "/notes.txt", "text twins");
    }
    const std::string middle(60, 'm');
    const std::string first = WriteFile("whole/deep-" + middle + "-1-" + middle + "/same.dat", "long twins").string();
    const std::string second = WriteFile("whole/deep-" + middle + "-2-" + middle + "/same.dat", "long twins").string();
    const std::string target = Path("nowhere/" + std::string(120, 'n') + "/saved.html").string();
    SCA_ULONG cid = SCA_NONE;
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Shown Whole");
        ASSERT_TRUE(command.AddInputDir(Path("whole").c_str()));
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_HTML);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile(target.c_str());
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &cid));
    });
    StartServer();
    // The run completes with the error of its own save.
    std::string start =
        Match(Get("status").body, "href='(start_command\\?cid=" + std::to_string(cid) + "&token=[0-9a-f]+)'");
    ASSERT_EQ(Get(start).status, 303);
    std::string state;
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms))
        if ((state = Match(Get("command_status?cid=" + std::to_string(cid)).body, "tstatus='([0-9]+)'")) == "22")
            break;
    ASSERT_EQ(state, "22") << m_server->Output();
    std::string rid = Match(Get("command_results?cid=" + std::to_string(cid)).body, "view_dup_set\\?rid=([0-9]+)&");
    ASSERT_FALSE(rid.empty());
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node",       (web / "shown_whole_run.mjs").string(),
                        "--url",      Url(""),
                        "--user",     SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD,
                        "--rid",      rid,
                        "--cid",      std::to_string(cid),
                        "--first",    first,
                        "--second",   second,
                        "--reason",   target,
                        "--shots",    shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("shown whole run passed"), std::string::npos) << out;
}

// Delete All in the browser while one report's file cannot be removed
// (tests/web/delete_all_kept_run.mjs): the others go, the page counts them
// and names the one that stayed with why, and the list agrees.
TEST_F(WebReportsTest, BrowserDeleteAllDeletesWhatCanGoAndNamesTheReportThatStayed)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    StartServer();
    std::vector<std::string> rids;
    for (const char* name : {"One", "Two", "Three"}) {
        rids.push_back(Search(AddCommand(std::string(name) + " Search", {Tree(name)})));
        ASSERT_FALSE(rids.back().empty()) << m_server->Output();
    }
    const std::string kept = rids[1];
    char name[32];
    std::snprintf(name, sizeof(name), "report_%.6lu.bkr", std::stoul(kept));
    const fs::path file = Home() / "reports" / name;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    if (!SetImmutableFd(fd, true)) {
        close(fd);
        GTEST_SKIP() << "a file cannot be made immutable here";
    }
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code =
        RunTool({"node", (web / "delete_all_kept_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                 "--password", SPP_BUILTIN_PASSWORD, "--kept", kept, "--gone", rids[0] + "," + rids[2], "--why",
                 "its file " + file.string() + " cannot be removed (Operation not permitted)", "--shots", shotDir},
                &out);
    const bool stayed = fs::exists(file);
    SetImmutableFd(fd, false);
    close(fd);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("delete all kept run passed"), std::string::npos) << out;
    EXPECT_TRUE(stayed);
    // The store agrees with the page: the kept report alone is left.
    for (const std::string& rid : rids)
        EXPECT_EQ(Get("view_report?rid=" + rid + "&rm=0").body.find("Cannot access report - " + rid) ==
                      std::string::npos,
                  rid == kept)
            << rid;
}

// --- Every hostile name through the pages (tests/web/hostile_names_run.mjs):
// each name a searched directory holding the name and its twin, so the
// inputs, the sets, the set pages and the removal pages all carry it; the
// command's name holds a direction mark. The removal that follows deletes
// the right copy of each of caf\xe9 and caf\xe8.
TEST_F(WebReportsTest, BrowserShowsEveryHostileNameEscapedAndRemovesTheRightTwin)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    std::vector<std::string> inputs;
    std::string names = "[";
    std::size_t size = 100;
    for (const HostileName& n : HostileNames()) {
        const std::string content(size += 17, n.label[0]);
        WriteFile("walk/" + n.bytes + "/" + n.bytes, content);
        WriteFile("walk/" + n.bytes + "/twin/" + n.bytes, content);
        inputs.push_back(Path("walk/" + n.bytes).string());
        names += std::string(names.size() > 1 ? "," : "") + "{\"label\":\"" + n.label + "\",\"shown\":\"";
        SCA_AppendJsonValue(names, n.shown);
        names += "\"}";
    }
    names += "]";
    std::ofstream(Path("names.json")) << names;
    // Deleting duplicates keeps each set's oldest copy: the twin of caf\xe9,
    // the first copy of caf\xe8.
    const std::string e9 = "caf\xe9.txt", e8 = "caf\xe8.txt";
    for (const std::string& older : {"walk/" + e9 + "/twin/" + e9, "walk/" + e8 + "/" + e8})
        fs::last_write_time(Path(older), fs::last_write_time(Path(older)) - std::chrono::hours(1));
    StartServer();
    const SCA_ULONG cid = AddCommand("Sweep\xe2\x80\xae"
                                     "evil",
                                     inputs);
    const std::string rid = Search(cid);
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "hostile_names_run.mjs").string(), "--url", Url(""), "--user",
                        SPP_BUILTIN_USER_NAME, "--password", SPP_BUILTIN_PASSWORD, "--rid", rid, "--cid",
                        std::to_string(cid), "--names", Path("names.json").string(), "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("hostile names run passed"), std::string::npos) << out;
    // Each look-alike lost the copy that was its own duplicate.
    EXPECT_TRUE(fs::exists(Path("walk/" + e9 + "/twin/" + e9)));
    EXPECT_FALSE(fs::exists(Path("walk/" + e9 + "/" + e9)));
    EXPECT_TRUE(fs::exists(Path("walk/" + e8 + "/" + e8)));
    EXPECT_FALSE(fs::exists(Path("walk/" + e8 + "/twin/" + e8)));
}

// The errors page names a missing input as every page names a file, so that
// caf\xe9 never reads as caf\xe8.
TEST_F(WebReportsTest, ErrorsPageShowsAMissingInputEscaped)
{
    StartServer();
    const std::string missing = Path("missing").string() + "/caf\xe9.txt";
    const SCA_ULONG cid = AddCommand("Missing Input", {missing});
    const std::string start =
        Match(Get("status").body, "href='(start_command\\?cid=" + std::to_string(cid) + "&token=[0-9a-f]+)'");
    // The start is refused at once, with the input named.
    const HttpAnswer started = Get(start);
    EXPECT_EQ(started.body.find("\xEF\xBF\xBD"), std::string::npos) << started.body;
    std::string errors;
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms))
        if ((errors = Get("command_errors?cid=" + std::to_string(cid)).body).find("Directory Does Not Exist") !=
            std::string::npos)
            break;
    EXPECT_NE(errors.find("/missing/caf\\xe9.txt<"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("\xEF\xBF\xBD"), std::string::npos) << errors;
}

// --- The browser run (tests/web/reports_run.mjs): the main path from the
// report list to a filtered removal, then the pages of a hostile report.
// Screenshots go to the sandbox, or to PELMR_WEB_SHOTS when set.
TEST_F(WebReportsTest, BrowserRun)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    std::string dir = Tree("one");
    std::string base = "hostile/\"><svg onload=alert(2)>";
    WriteFile(base + "/<img src=x onerror=alert(1)>.txt", "hostile twin");
    WriteFile(base + "/copy/<img src=x onerror=alert(1)>.txt", "hostile twin");
    StartServer();
    std::string rid = Search(AddCommand("Browser Search", {dir}));
    std::string hostile = Search(AddCommand(kHostileName, {Path("hostile").string()}));
    ASSERT_FALSE(rid.empty());
    ASSERT_FALSE(hostile.empty());
    // An older search of the same input that completed with errors: listed
    // with its mark.
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    ASSERT_TRUE(Client()->GetReport(0, std::stoul(rid), &report));
    report.SetDate("2001/01/02");
    report.SetAbsTime(report.GetAbsTime() / 2);
    report.SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
    SCA_ULONG status = 0, partial = 0;
    ASSERT_TRUE(Client()->AddReport(0, &report, &status, &partial)) << m_server->Output();
    ASSERT_EQ(status, 1u);
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "reports_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--rid", rid, "--category", "TXT Files", "--hostile",
                        hostile, "--partial", std::to_string(partial), "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("reports browser run passed"), std::string::npos) << out;
    // The oldest file of each filtered set stays, the rest are gone.
    EXPECT_TRUE(fs::exists(dir + "/a1.txt"));
    EXPECT_FALSE(fs::exists(dir + "/sub/a2.txt"));
    EXPECT_FALSE(fs::exists(dir + "/sub/a3.txt"));
    EXPECT_TRUE(fs::exists(dir + "/c1.txt"));
    EXPECT_FALSE(fs::exists(dir + "/c2.txt"));
    EXPECT_TRUE(fs::exists(dir + "/b2.doc"));
}

// --- A removal the server cannot start (tests/web/removal_refused_run.mjs):
// the reports directory is immutable, so the report with the chosen actions
// cannot be written before the removal task would read it. The page says
// "Cannot Start Duplicates Removal Task" with the server's reason, no task
// starts, and no file is removed.
TEST_F(WebReportsTest, BrowserRemovalThatCannotStartSaysWhy)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const fs::path reports = Home() / "reports";
    std::string dir = Tree("one");
    StartServer();
    std::string rid = Search(AddCommand("Refused Removal", {dir}));
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    std::set<std::string> treeBefore;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        treeBefore.insert(e.path().string());
    if (!SetImmutable(reports, true))
        GTEST_SKIP() << "the reports directory cannot be made immutable here";
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "removal_refused_run.mjs").string(), "--url", Url(""), "--user",
                        SPP_BUILTIN_USER_NAME, "--password", SPP_BUILTIN_PASSWORD, "--rid", rid, "--reason",
                        "Operation not permitted", "--shots", shotDir},
                       &out);
    ASSERT_TRUE(SetImmutable(reports, false));
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("removal refused run passed"), std::string::npos) << out;
    std::set<std::string> treeAfter;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        treeAfter.insert(e.path().string());
    EXPECT_EQ(treeAfter, treeBefore);
}

} // namespace
} // namespace pelmr_test
