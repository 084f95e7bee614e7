// The web interface of a real "pelmrs -console" over HTTPS on 127.0.0.1, as
// curl and a browser see it: logins and their cookie, refused sessions,
// form and link tokens, hostile command names on the pages and in the
// feeds, starting and stopping commands and tasks, saved error lists, the
// system logon, a web restart, and the browser run of tests/web.
#include "RunTool.h"
#include "SCA_Digest.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupWebSrv.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "TestRegex.h"
#include "WebServerFixture.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

constexpr char kSessionMissing[] = "Session ID is missing.";
constexpr char kSessionInvalid[] = "Session ID is invalid.";
constexpr char kTokenMissing[] = "Cannot access the security token.";
constexpr char kTokenInvalid[] = "The security token is invalid.";
constexpr char kHostileName[] = "<img src=x onerror=alert(1)>";
constexpr char kQuoteName[] = "a&b'c";

std::string RandomHex(std::size_t bytes)
{
    std::vector<unsigned char> b(bytes);
    RAND_bytes(b.data(), static_cast<int>(b.size()));
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

// The id a daily session id scheme would give today: MD5 of the account,
// its password and the date.
std::string DailyMd5Id()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[128];
    std::snprintf(text, sizeof(text), "%s %s %.4d%.2d%.2d", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD,
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text, std::strlen(text), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        unsigned char c = digest[i];
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

std::string Attribute(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

// Run in the server's child before exec: without the capabilities that let
// root read any file, so that a file the test locks (mode 000) gives the
// search a read error even under root.
void DropFileReadCapabilities()
{
    if (geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
        _exit(125);
}

class WebPagesTest : public WebServerTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        if (m_server)
            m_server->Stop();
        Sandbox::TearDown();
    }

    void StartServer() { StartConsole(DropFileReadCapabilities); }

    // A small tree with one pair of duplicates.
    std::string SmallTree(const std::string& name)
    {
        WriteFile(name + "/a.txt", "same content\n");
        WriteFile(name + "/b/a-copy.txt", "same content\n");
        WriteFile(name + "/c.txt", "other\n");
        return Path(name).string();
    }

    // Two files of one size, one of them unreadable to the server: its
    // search ends with a read error naming "locked-file.txt".
    std::string LockedTree()
    {
        WriteFile("locked/open-file.txt", "twelve bytes");
        fs::path locked = WriteFile("locked/locked-file.txt", "twelve bytez");
        chmod(locked.c_str(), 0);
        return Path("locked").string();
    }

    // Two very large sparse files of one size: their signatures take
    // minutes, so a search over them stays running while the test works.
    std::string LongTree()
    {
        fs::create_directories(Path("long"));
        for (const char* name : {"long/a.bin", "long/b.bin"}) {
            int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
            close(fd);
        }
        return Path("long").string();
    }

    static std::vector<std::string> WithSession(const std::string& id, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"-H", "Cookie: sid=" + id};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Logs in; the session id from the cookie ("" when refused).
    std::string Login(const std::string& user = SPP_BUILTIN_USER_NAME,
                      const std::string& password = SPP_BUILTIN_PASSWORD, HttpAnswer* answer = nullptr)
    {
        HttpAnswer a =
            Http("login", {"--data-urlencode", "username=" + user, "--data-urlencode", "password=" + password});
        if (answer)
            *answer = a;
        return Attribute(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    }

    std::string PageToken(const std::string& id, const std::string& page)
    {
        HttpAnswer a = Http(page, WithSession(id));
        return Attribute(a.body, "name='token' value='([0-9a-f]+)'");
    }

    // A status feed, read as the page that polls it does: with a session.
    std::string Feed(const std::string& rest)
    {
        if (m_feedSession.empty())
            m_feedSession = Login();
        return Http(rest, WithSession(m_feedSession)).body;
    }
    std::string m_feedSession;

    // Follows the plain "Login" link of a page the server answered for rest
    // (no cookie), resolved as a browser would; status 0 without the link.
    HttpAnswer FollowLoginLink(const std::string& rest, const std::string& body) const
    {
        std::string href = Attribute(body, "<a href='([^']*)'>Login</a>");
        if (href.empty())
            return {};
        if (href.front() == '/')
            return Http(href.substr(1));
        std::string path = rest.substr(0, rest.find('?'));
        std::size_t slash = path.rfind('/');
        return Http((slash == std::string::npos ? "" : path.substr(0, slash + 1)) + href);
    }

    // A login form: the two fields, posted to the login page.
    static bool IsLoginForm(const HttpAnswer& a)
    {
        return a.status == 200 && a.body.find("<form method='POST' action='login'>") != std::string::npos &&
               a.body.find("name='username'") != std::string::npos &&
               a.body.find("type='password' name='password'") != std::string::npos;
    }

    // Waits until the command's state in the "commands" feed is wanted.
    bool WaitForCommandState(SCA_ULONG id, const std::string& wanted, std::string* feed = nullptr)
    {
        auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            std::string body = Feed("command_status?cid=" + std::to_string(id));
            if (Attribute(body, "tstatus='([0-9]+)'") == wanted) {
                if (feed)
                    *feed = body;
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
};

// xmllint's verdict on a text: 0 when well formed.
int XmlLint(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
    return RunTool({"xmllint", "--noout", file.string()});
}

// --- Logins and sessions.

TEST_F(WebPagesTest, LoginSetsAStrictHttpOnlySecureCookieAndTheIdIsNowhereElse)
{
    StartServer();
    HttpAnswer login;
    std::string id = Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &login);
    ASSERT_EQ(id.size(), 32u) << login.head;
    std::string cookie = login.Header("Set-Cookie");
    for (const char* flag : {"HttpOnly", "SameSite=Strict", "Path=/", "Secure"})
        EXPECT_NE(cookie.find(flag), std::string::npos) << cookie;
    EXPECT_EQ(login.status, 303);
    EXPECT_EQ(login.Header("Location").find(id), std::string::npos);

    HttpAnswer status = Http("status", WithSession(id));
    EXPECT_EQ(status.status, 200);
    EXPECT_NE(status.body.find("Logout"), std::string::npos);
    EXPECT_EQ(status.body.find(id), std::string::npos);
    EXPECT_EQ(status.body.find("?sid="), std::string::npos);
    EXPECT_EQ(status.body.find("&sid="), std::string::npos);

    // Two logins, two sessions.
    std::string second = Login();
    EXPECT_EQ(second.size(), 32u);
    EXPECT_NE(second, id);

    // A wrong password is refused, logged without the password.
    HttpAnswer wrong;
    EXPECT_EQ(Login(SPP_BUILTIN_USER_NAME, "Wrong-Secret-77", &wrong), "");
    EXPECT_NE(wrong.body.find("The specified user name and/or password is incorrect."), std::string::npos);
    EXPECT_TRUE(IsLoginForm(FollowLoginLink("login", wrong.body))) << wrong.body;
    EXPECT_EQ(wrong.Header("Set-Cookie"), "");
    std::string log = m_server->Output();
    EXPECT_NE(log.find("login failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wrong-Secret-77"), std::string::npos);
    EXPECT_EQ(log.find(id), std::string::npos);
    EXPECT_EQ(log.find(second), std::string::npos);
}

TEST_F(WebPagesTest, FailedLoginMakesTheNextTryFromItsAddressWait)
{
    StartServer();
    // Three wrong passwords, each tried once the last wait has run out: the
    // waits grow (1 s, 2 s, then 4 s), and each answer came at once.
    std::vector<std::string> waits;
    for (int checked = 0; checked < 3;) {
        HttpAnswer wrong;
        EXPECT_EQ(Login(SPP_BUILTIN_USER_NAME, "Wrong-Secret-77", &wrong), "");
        if (wrong.status == 429) {
            waits.push_back(wrong.Header("Retry-After"));
            std::this_thread::sleep_for(std::chrono::seconds(std::stoi(waits.back())));
            continue;
        }
        EXPECT_NE(wrong.body.find("The specified user name and/or password is incorrect."), std::string::npos);
        ++checked;
    }
    for (const std::string& w : waits)
        EXPECT_TRUE(w == "1" || w == "2") << w;
    // Within the wait even the right password is not looked at; the answer
    // says how long to wait.
    HttpAnswer early;
    EXPECT_EQ(Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &early), "");
    EXPECT_EQ(early.status, 429);
    std::string seconds = Attribute(early.body, "Try again in ([0-9]+) seconds?\\.");
    ASSERT_FALSE(seconds.empty()) << early.body;
    EXPECT_EQ(early.Header("Retry-After"), seconds);
    EXPECT_TRUE(IsLoginForm(FollowLoginLink("login", early.body))) << early.body;
    // The third failure's wait: 4 s, less what has passed since.
    EXPECT_TRUE(std::stoi(seconds) >= 1 && std::stoi(seconds) <= 4) << seconds;
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(seconds)));
    EXPECT_EQ(Login().size(), 32u);
}

struct RefusedSession {
    std::string name;
    // The request's curl arguments, given a live id and a logged-out id.
    std::vector<std::string> (*args)(const std::string& live, const std::string& ended);
    std::string page; // with "%s" standing for the live id where it goes into the URL
    std::string text;
    friend void PrintTo(const RefusedSession& c, std::ostream* os) { *os << c.name; }
};

class WebPagesRefusedSessionTest : public WebPagesTest, public testing::WithParamInterface<RefusedSession> {};

TEST_P(WebPagesRefusedSessionTest, AnswersItsTextAndShowsNothingOfThePage)
{
    const RefusedSession& c = GetParam();
    StartServer();
    std::string live = Login();
    std::string ended = Login();
    ASSERT_FALSE(live.empty());
    ASSERT_FALSE(ended.empty());
    HttpAnswer logout = Http("logout?token=" + PageToken(ended, "stop_all_commands"), WithSession(ended));
    EXPECT_EQ(logout.status, 303);
    EXPECT_NE(logout.Header("Set-Cookie").find("Max-Age=0"), std::string::npos);

    std::string page = c.page;
    std::size_t at = page.find("%s");
    if (at != std::string::npos)
        page.replace(at, 2, live);
    HttpAnswer a = Http(page, c.args(live, ended));
    EXPECT_NE(a.body.find(c.text), std::string::npos) << a.head << a.body;
    EXPECT_EQ(a.body.find("commands_table"), std::string::npos);
    EXPECT_EQ(a.body.find("Logout"), std::string::npos);
    // The way back is a plain link (no script), also from a nested path.
    EXPECT_TRUE(IsLoginForm(FollowLoginLink(page, a.body))) << a.body;
    // The live session is untouched by the refused request.
    EXPECT_EQ(Http("status", WithSession(live)).status, 200);
}

std::vector<std::string> NoArgs(const std::string&, const std::string&)
{
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebPagesRefusedSessionTest,
    testing::Values(RefusedSession{"no cookie", NoArgs, "status", kSessionMissing},
                    // The feeds name commands and folders: they answer the pages that
                    // poll them, which hold a session.
                    RefusedSession{"commands feed without a cookie", NoArgs, "commands", kSessionMissing},
                    RefusedSession{"command feed without a cookie", NoArgs, "command_status?cid=0", kSessionMissing},
                    RefusedSession{"task feed without a cookie", NoArgs, "task_status?tid=0", kSessionMissing},
                    RefusedSession{"jobs feed without a cookie", NoArgs, "get_jobs_status", kSessionMissing},
                    RefusedSession{"feed after logout",
                                   [](const std::string&, const std::string& ended) {
                                       return std::vector<std::string>{"-H", "Cookie: sid=" + ended};
                                   },
                                   "commands", kSessionInvalid},
                    RefusedSession{"random id",
                                   [](const std::string&, const std::string&) {
                                       return std::vector<std::string>{"-H", "Cookie: sid=" + RandomHex(16)};
                                   },
                                   "status", kSessionInvalid},
                    RefusedSession{"md5 of account and date",
                                   [](const std::string&, const std::string&) {
                                       return std::vector<std::string>{"-H", "Cookie: sid=" + DailyMd5Id()};
                                   },
                                   "status", kSessionInvalid},
                    RefusedSession{"id after logout",
                                   [](const std::string&, const std::string& ended) {
                                       return std::vector<std::string>{"-H", "Cookie: sid=" + ended};
                                   },
                                   "command?cid=0", kSessionInvalid},
                    RefusedSession{"live id in upper case",
                                   [](const std::string& live, const std::string&) {
                                       std::string up = live;
                                       for (char& ch : up)
                                           ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                                       return std::vector<std::string>{"-H", "Cookie: sid=" + up + "X"};
                                   },
                                   "status", kSessionInvalid},
                    RefusedSession{"live id in the url", NoArgs, "status?sid=%s", kSessionMissing},
                    RefusedSession{"live id in the url of a generated file", NoArgs,
                                   "resources/pelimor_errors.txt?sid=%s", kSessionMissing}),
    [](const testing::TestParamInfo<RefusedSession>& info) { return CaseName(info.param.name); });

TEST_F(WebPagesTest, RestartOfTheWebServerKeepsTheSession)
{
    StartServer();
    std::string id = Login();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Client()->StopWebServer());
    ASSERT_TRUE(WaitForPort(m_webPort, false));
    ASSERT_TRUE(Client()->StartWebServer());
    // Started again on a port the kernel chooses: the second start's line
    // names it.
    ASSERT_TRUE(m_server->WaitForOutput([](const std::string& out) {
        std::size_t first = out.find("Web server started on port - ");
        return first != std::string::npos && out.find("Web server started on port - ", first + 1) != std::string::npos;
    })) << m_server->Output();
    m_webPort = m_server->WebPort();
    ASSERT_TRUE(WaitForPort(m_webPort, true));
    EXPECT_EQ(Http("status", WithSession(id)).status, 200);
}

// The system logon: PAM must accept the account and the server must list
// it. Runs under pam_wrapper only (see tests/CMakeLists.txt).
TEST_F(WebPagesTest, SystemLogonNeedsPamAndTheUserList)
{
    const char* passdb = std::getenv("PELMR_PAM_PASSDB");
    if (!std::getenv("PAM_WRAPPER") || !passdb)
        GTEST_SKIP() << "runs under pam_wrapper only";
    {
        std::ofstream out(passdb, std::ios::trunc);
        out << "alice:wonderland:pelmrs\n"
            << "bob:builder:pelmrs\n";
    }
    EditUser([](SCA_DupConfigUser& user) {
        user.SetEnableOsLogon(1);
        user.SetServerLogonMode(1);
        SCA_SppUser* added = nullptr;
        ASSERT_TRUE(user.GetUserList()->AddUser("alice", "not-the-system-password", 0xFFFF, &added));
    });
    StartServer();
    EXPECT_EQ(Login("alice", "wonderland").size(), 32u);
    // Each refusal from a host of its own: a failed try makes the next one
    // from its address wait unchecked.
    auto loginFrom = [this](const char* source, const std::string& user, const std::string& password) {
        HttpAnswer a = Http("login", {"--interface", source, "--data-urlencode", "username=" + user, "--data-urlencode",
                                      "password=" + password});
        EXPECT_TRUE(a.Has("The specified user name and/or password is incorrect.")) << source << a.body;
        return Attribute(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    };
    EXPECT_EQ(loginFrom("127.0.0.2", "alice", "not-the-system-password"), "");
    EXPECT_EQ(loginFrom("127.0.0.3", "bob", "builder"), "");
    EXPECT_EQ(loginFrom("127.0.0.4", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD), "");
}

// --- Tokens.

struct GuardedRequest {
    std::string name;
    std::string page; // "%c" stands for the command id
    bool post; // a form, else a link
    std::string formPage; // the page whose form carries the token ("" for a link)
    friend void PrintTo(const GuardedRequest& c, std::ostream* os) { *os << c.name; }
};

class WebPagesTokenTest : public WebPagesTest, public testing::WithParamInterface<GuardedRequest> {};

TEST_P(WebPagesTokenTest, WithoutWrongOrAnotherSessionsTokenNothingHappens)
{
    const GuardedRequest& c = GetParam();
    StartServer();
    SCA_ULONG id = AddCommand("Guarded Search", {SmallTree("tree")});
    std::string page = c.page;
    std::size_t at = page.find("%c");
    if (at != std::string::npos)
        page.replace(at, 2, std::to_string(id));
    std::string mine = Login();
    std::string other = Login();
    ASSERT_FALSE(mine.empty());
    std::string otherToken = PageToken(other, "stop_all_commands");
    ASSERT_EQ(otherToken.size(), 64u);

    struct Variant {
        const char* name;
        std::string token; // "" sends none
        const char* text;
    };
    std::string wrong = RandomHex(32);
    for (const Variant& v : {Variant{"none", "", kTokenMissing}, Variant{"wrong", wrong, kTokenInvalid},
                             Variant{"another session's", otherToken, kTokenInvalid}}) {
        HttpAnswer a;
        if (c.post) {
            std::vector<std::string> args = WithSession(mine, {"--data-urlencode", "cid=" + std::to_string(id)});
            if (!v.token.empty())
                args.insert(args.end(), {"--data-urlencode", "token=" + v.token});
            a = Http(page, args);
        } else {
            a = Http(page + (v.token.empty() ? "" : "&token=" + v.token), WithSession(mine));
        }
        EXPECT_NE(a.body.find(v.text), std::string::npos) << v.name << "\n" << a.head << a.body;
        EXPECT_EQ(a.Header("Location"), "") << v.name;
    }
    // Nothing started, the session still works.
    EXPECT_EQ(Attribute(Feed("command_status?cid=" + std::to_string(id)), "tstatus='([0-9]+)'"), "10");
    EXPECT_EQ(Http("status", WithSession(mine)).status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebPagesTokenTest,
    testing::Values(GuardedRequest{"start command link", "start_command?cid=%c", false, ""},
                    GuardedRequest{"save command errors link", "save_command_errors?cid=%c", false, ""},
                    GuardedRequest{"logout link", "logout?x=1", false, ""},
                    GuardedRequest{"start all form", "start_all_commands", true, "start_all_commands"},
                    GuardedRequest{"stop all form", "stop_all_commands", true, "stop_all_commands"},
                    GuardedRequest{"stop command form", "stop_command?cid=%c", true, ""},
                    GuardedRequest{"stop task form", "stop_task?tid=0", true, ""}),
    [](const testing::TestParamInfo<GuardedRequest>& info) { return CaseName(info.param.name); });

// Every file under the sandbox's home but the logs, with its content: what
// a change through a page would leave behind.
std::map<std::string, std::string> SavedState(const fs::path& home)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = fs::relative(it->path(), home).string();
        if (!it->is_regular_file() || rel.find("log") != std::string::npos || rel.find("Log") != std::string::npos)
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[rel] = content.str();
    }
    return files;
}

// The page table as the dispatcher holds it: a method a page does not
// declare is refused (405) before its handler runs, even with a valid
// token; a page that needs the token refuses the changing request without
// one and nothing changes.
TEST_F(WebPagesTest, EveryPageHoldsToItsDeclaredMethodsAndToken)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Table Search", {SmallTree("tree")});
    std::string id = Login();
    ASSERT_FALSE(id.empty());
    std::string token = PageToken(id, "stop_all_commands");
    ASSERT_EQ(token.size(), 64u);
    std::string query = "?cid=" + std::to_string(cid) + "&jid=1&tid=1&rid=1&rm=0&aid=1&vid=1&id=1";
    std::map<std::string, std::string> before = SavedState(Home());

    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const tagSCA_DUP_WEB_CMD& page = pages[i];
        std::string name = page.name;
        if (!(page.methods & SCA_DUP_WEB_POST)) {
            HttpAnswer a = Http(name + query, WithSession(id, {"--data-urlencode", "token=" + token}));
            EXPECT_EQ(a.status, 405) << name << " post\n" << a.head << a.body;
            EXPECT_TRUE(a.Has("Method Not Allowed")) << name << " post";
        }
        if (!(page.methods & SCA_DUP_WEB_GET)) {
            HttpAnswer a = Http(name + query + "&token=" + token, WithSession(id));
            EXPECT_EQ(a.status, 405) << name << " get\n" << a.head << a.body;
            EXPECT_TRUE(a.Has("Method Not Allowed")) << name << " get";
        }
        if (page.token == SCA_DUP_WEB_TOKEN_NONE)
            continue;
        // The changing request without its token: a post for a page that
        // changes on a post, else the link.
        HttpAnswer a = (page.methods & SCA_DUP_WEB_POST)
                           ? Http(name + query, WithSession(id, {"--data-urlencode", "confirm=1"}))
                           : Http(name + query, WithSession(id));
        EXPECT_TRUE(a.Has(kTokenMissing)) << name << "\n" << a.head << a.body;
        EXPECT_EQ(a.Header("Location"), "") << name;
    }
    EXPECT_EQ(SavedState(Home()), before);
    EXPECT_EQ(Attribute(Feed("command_status?cid=" + std::to_string(cid)), "tstatus='([0-9]+)'"), "10");
    EXPECT_EQ(Http("status", WithSession(id)).status, 200);
}

// Every post of a session is answered with a redirect: to the page that
// follows, or to the message or page the post ended in, which the session
// reads by a get; so Back and Reload never post a form again. Pages that
// show a page for a post (filters, analyses, questions) are among them.
TEST_F(WebPagesTest, EveryPostOfASessionIsAnsweredWithARedirect)
{
    StartServer();
    SCA_ULONG cid = AddCommand("Posted Search", {SmallTree("tree")});
    std::string id = Login();
    ASSERT_FALSE(id.empty());
    std::string token = PageToken(id, "stop_all_commands");
    ASSERT_EQ(token.size(), 64u);
    std::string command = "?cid=" + std::to_string(cid);
    ASSERT_EQ(Http("start_command" + command + "&token=" + token, WithSession(id)).status, 303);
    auto end = std::chrono::steady_clock::now() + 120s;
    while (Attribute(Feed("command_status" + command), "tstatus='([0-9]+)'") != "1" &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(Attribute(Feed("command_status" + command), "tstatus='([0-9]+)'"), "1") << m_server->Output();

    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    std::vector<std::string> posted;
    for (std::size_t i = 0; i < count; ++i)
        if (pages[i].needsSession && (pages[i].methods & SCA_DUP_WEB_POST))
            posted.push_back(pages[i].name);
    // The restart last: the server goes on serving the same sessions after it.
    std::stable_partition(posted.begin(), posted.end(), [](const std::string& n) { return n != "restart_server"; });
    ASSERT_GT(posted.size(), 40u);
    std::string query = command + "&rid=0&rm=0&aid=0&jid=0&tid=0&id=0&pid=0";
    for (const std::string& name : posted) {
        HttpAnswer a = Http(name + query, WithSession(id, {"--data-urlencode", "token=" + token}));
        bool redirected = a.status == 303 || !a.messageRedirect.empty();
        EXPECT_TRUE(redirected || a.status >= 400) << name << "\n" << a.head << a.body;
        if (!a.messageRedirect.empty()) {
            // What the post ended in is read again by a get, by its session only.
            static const std::regex clock("id='stime'>[^<]*<");
            EXPECT_EQ(std::regex_replace(Http(a.messageRedirect, WithSession(id)).body, clock, ""),
                      std::regex_replace(a.body, clock, ""))
                << name;
            EXPECT_TRUE(Http(a.messageRedirect, WithSession(m_feedSession)).Has("This message is no longer available."))
                << name;
        }
    }
}

// Each session keeps the last pages its own posts ended in: however often
// another session posts, they are not pushed out.
TEST_F(WebPagesTest, ASessionKeepsItsPostedPagesWhateverAnotherSessionPosts)
{
    StartServer();
    std::string quiet = Login();
    std::string busy = Login();
    ASSERT_EQ(quiet.size(), 32u);
    ASSERT_EQ(busy.size(), 32u);
    // A form posted without its token ends in a message of its own.
    auto post = [&](const std::string& id) {
        return Http("stop_all_commands", WithSession(id, {"--data", "x=1"})).messageRedirect;
    };
    std::string kept = post(quiet);
    ASSERT_FALSE(kept.empty());
    std::vector<std::string> busyKept;
    for (int i = 0; i < 65; ++i)
        busyKept.push_back(post(busy));
    EXPECT_TRUE(Http(kept, WithSession(quiet)).Has(kTokenMissing));
    // The busy session keeps its own last few, and its first gave way.
    for (std::size_t i = busyKept.size() - 8; i < busyKept.size(); ++i)
        EXPECT_TRUE(Http(busyKept[i], WithSession(busy)).Has(kTokenMissing)) << i;
    EXPECT_TRUE(Http(busyKept.front(), WithSession(busy)).Has("This message is no longer available."));
}

// --- Pages and feeds.

TEST_F(WebPagesTest, HostileCommandNamesAreEscapedOnEveryPageAndFeed)
{
    StartServer();
    SCA_ULONG hostile = AddCommand(kHostileName, {SmallTree("tree")});
    SCA_ULONG quote = AddCommand(kQuoteName, {Path("tree").string()});
    std::string id = Login();
    ASSERT_FALSE(id.empty());

    struct Shown {
        std::string name;
        HttpAnswer answer;
        bool xml;
    };
    std::vector<Shown> shown{
        {"root page", Http(""), false},
        {"status page", Http("status", WithSession(id)), false},
        {"command page", Http("command?cid=" + std::to_string(hostile), WithSession(id)), false},
        {"quote command page", Http("command?cid=" + std::to_string(quote), WithSession(id)), false},
        {"start all page", Http("start_all_commands", WithSession(id)), false},
        {"commands feed", Http("commands", WithSession(id)), true},
        {"command feed", Http("command_status?cid=" + std::to_string(hostile), WithSession(id)), true},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.answer.status, 200) << s.answer.head;
        EXPECT_EQ(s.answer.body.find("<img src=x"), std::string::npos) << s.answer.body;
        EXPECT_EQ(s.answer.body.find("a&b'c"), std::string::npos);
        EXPECT_EQ(s.answer.Header("Cache-Control"), "no-store");
        if (s.xml) {
            EXPECT_NE(s.answer.Header("Content-Type").find("text/xml"), std::string::npos);
            EXPECT_EQ(XmlLint(Path("feed.xml"), s.answer.body), 0) << s.answer.body;
        }
    }
    // The names themselves are there, escaped.
    EXPECT_NE(shown[1].answer.body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(shown[1].answer.body.find("a&amp;b"), std::string::npos);
    EXPECT_NE(shown[5].answer.body.find("a&amp;b&apos;c"), std::string::npos);
    // The public root page shows the commands without links or tools.
    EXPECT_NE(shown[0].answer.body.find("sid='NA'"), std::string::npos);
    EXPECT_EQ(shown[0].answer.body.find("start_command"), std::string::npos);
    EXPECT_NE(shown[0].answer.body.find("value='Login'"), std::string::npos);
    // No inline behaviour anywhere: the pages bind data attributes.
    for (const Shown& s : shown)
        EXPECT_EQ(s.answer.body.find("onClick"), std::string::npos) << s.name;
}

// A name holding a right-to-left override would show reordered ("evil" +
// U+202E + "txt.exe" reads as "evilexe.txt"): pages and the feeds they show
// write the mark as an escape, never as itself.
TEST_F(WebPagesTest, DirectionMarksInNamesAreShownEscaped)
{
    StartServer();
    const std::string name = "evil\xE2\x80\xAEtxt.exe";
    SCA_ULONG id = AddCommand(name, {SmallTree("tree")});
    std::string session = Login();
    ASSERT_FALSE(session.empty());
    for (const auto& [what, answer] : std::vector<std::pair<std::string, HttpAnswer>>{
             {"status page", Http("status", WithSession(session))},
             {"command page", Http("command?cid=" + std::to_string(id), WithSession(session))},
             {"commands feed", Http("commands", WithSession(session))}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answer.status, 200) << answer.head;
        EXPECT_NE(answer.body.find("evil\\u202etxt.exe"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("\xE2\x80\xAE"), std::string::npos);
    }
}

TEST_F(WebPagesTest, PagesOfAnUnknownIdAnswerItsText)
{
    StartServer();
    std::string id = Login();
    ASSERT_EQ(id.size(), 32u);
    std::string token = PageToken(id, "stop_all_commands");
    ASSERT_FALSE(token.empty());
    struct Ask {
        std::string page, text;
    };
    const std::vector<Ask> asks = {
        {"command?cid=4040", "Invalid command ID - 4040"},
        {"start_command?cid=4040&token=" + token, "SCA_DupWebSrv::StartCommand: Invalid command ID - 4040"},
        {"stop_command?cid=4040", "Invalid command ID - 4040"},
        {"command_errors?cid=4040", "Invalid command ID - 4040"},
        {"save_command_errors?cid=4040&token=" + token, "Invalid command ID - 4040"},
        {"task?tid=4040", "SCA_DupWebSrv::ShowTaskStatus: Invalid task ID - 4040"},
        {"stop_task?tid=4040", "Invalid task ID - 4040"},
        {"task_errors?tid=4040", "Invalid task ID - 4040"},
        {"save_task_errors?tid=4040&token=" + token, "Invalid task ID - 4040"},
    };
    for (const Ask& a : asks) {
        HttpAnswer answer = Http(a.page, WithSession(id));
        EXPECT_EQ(answer.status, 200) << a.page;
        EXPECT_NE(answer.body.find("<p>" + a.text + "</p>"), std::string::npos) << a.page << "\n" << answer.body;
    }
}

TEST_F(WebPagesTest, FeedOfAnUnknownIdGetsNoAnswer)
{
    StartServer();
    std::string id = Login();
    for (const char* rest : {"command_status?cid=4711", "command_status", "task_status?tid=4711", "task_status"})
        EXPECT_EQ(Http(rest, WithSession(id)).status, 404) << rest;
}

TEST_F(WebPagesTest, StartedCommandTurnsCompletedAndARunningTaskStops)
{
    StartServer();
    SCA_ULONG quick = AddCommand("Quick Search", {SmallTree("tree")});
    SCA_ULONG slow = AddCommand("Long Search", {LongTree()});
    std::string id = Login();
    ASSERT_FALSE(id.empty());

    // The start link of the status page carries the token.
    HttpAnswer status = Http("status", WithSession(id));
    std::string start =
        Attribute(status.body, "href='(start_command\\?cid=" + std::to_string(quick) + "&token=[0-9a-f]+)'");
    ASSERT_FALSE(start.empty()) << status.body;
    HttpAnswer started = Http(start, WithSession(id));
    EXPECT_EQ(started.status, 303) << started.body;
    EXPECT_EQ(started.Header("Location"), "command?cid=" + std::to_string(quick));
    std::string feed;
    ASSERT_TRUE(WaitForCommandState(quick, "1", &feed));
    EXPECT_NE(feed.find(">Completed<"), std::string::npos) << feed;
    EXPECT_NE(feed.find("dfiles='1'"), std::string::npos) << feed;
    EXPECT_NE(m_server->Output().find("Quick Search - Start Command (TaskId="), std::string::npos);

    // A running task: its page's stop form carries the token and stops it.
    std::string slowStart = Attribute(Http("status", WithSession(id)).body,
                                      "href='(start_command\\?cid=" + std::to_string(slow) + "&token=[0-9a-f]+)'");
    ASSERT_EQ(Http(slowStart, WithSession(id)).status, 303);
    ASSERT_TRUE(WaitForCommandState(slow, "11"));
    std::string tid =
        Attribute(Feed("commands"), "id='" + std::to_string(slow) + "' name='Long Search' tid='([0-9]+)'");
    ASSERT_FALSE(tid.empty());
    HttpAnswer confirm = Http("stop_task?tid=" + tid, WithSession(id));
    EXPECT_NE(confirm.body.find("Are you sure you would like to stop the operation?"), std::string::npos);
    std::string token = Attribute(confirm.body, "name='token' value='([0-9a-f]+)'");
    ASSERT_EQ(token.size(), 64u);
    HttpAnswer stopped = Http("stop_task?tid=" + tid, WithSession(id, {"--data-urlencode", "token=" + token}));
    EXPECT_EQ(stopped.status, 303) << stopped.body;
    EXPECT_EQ(stopped.Header("Location"), "task?tid=" + tid);
    // The stop is answered at once; the task shows Canceled once its finish
    // has run.
    auto end = std::chrono::steady_clock::now() + 120s;
    std::string state;
    while (std::chrono::steady_clock::now() < end &&
           (state = Attribute(Feed("task_status?tid=" + tid), "tstatus='([0-9]+)'")) == "11")
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(state, "17");
}

TEST_F(WebPagesTest, ErrorsOfARunAreListedAndSavedForTheSessionOnly)
{
    StartServer();
    SCA_ULONG id = AddCommand("Erring Search", {LockedTree()});
    std::string session = Login();
    ASSERT_FALSE(session.empty());
    std::string start = Attribute(Http("status", WithSession(session)).body,
                                  "href='(start_command\\?cid=" + std::to_string(id) + "&token=[0-9a-f]+)'");
    HttpAnswer started = Http(start, WithSession(session));
    ASSERT_EQ(started.status, 303) << start << "\n" << started.body;
    auto end = std::chrono::steady_clock::now() + 120s;
    std::string state;
    while (std::chrono::steady_clock::now() < end) {
        state = Attribute(Feed("command_status?cid=" + std::to_string(id)), "tstatus='([0-9]+)'");
        if (state != "10" && state != "11" && state != "14")
            break;
        std::this_thread::sleep_for(100ms);
    }
    HttpAnswer errors = Http("command_errors?cid=" + std::to_string(id), WithSession(session));
    ASSERT_NE(errors.body.find("Duplicate Files Search Errors"), std::string::npos) << state << errors.body;
    EXPECT_NE(errors.body.find("locked-file"), std::string::npos);
    // The attribute holds the link HTML-escaped.
    std::string save = Attribute(errors.body, "data-location='(save_command_errors\\?cid=[0-9]+&amp;token=[0-9a-f]+)'");
    ASSERT_FALSE(save.empty()) << errors.body;
    save.replace(save.find("&amp;"), 5, "&");
    HttpAnswer saved = Http(save, WithSession(session));
    std::string link = Attribute(saved.body, "href='(resources/[a-z]+_errors\\.txt)'");
    ASSERT_FALSE(link.empty()) << saved.body;

    HttpAnswer file = Http(link, WithSession(session));
    EXPECT_EQ(file.status, 200);
    EXPECT_NE(file.body.find("locked-file"), std::string::npos) << file.body;
    EXPECT_NE(file.Header("Content-Disposition").find("attachment"), std::string::npos);
    // Without the session the generated file is not served.
    HttpAnswer anonymous = Http(link);
    EXPECT_EQ(anonymous.body.find("locked-file"), std::string::npos);
    EXPECT_NE(anonymous.body.find(kSessionMissing), std::string::npos) << anonymous.head << anonymous.body;
}

// --- The browser run (tests/web): login, a command started and completed
// through the feeds, a task stopped, errors saved; no dialog and no
// Content-Security-Policy violation. Screenshots go to the sandbox, or to
// PELMR_WEB_SHOTS when set.
TEST_F(WebPagesTest, BrowserRun)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    StartServer();
    SCA_ULONG quick = AddCommand("Quick Search", {SmallTree("tree")});
    SCA_ULONG slow = AddCommand("Long Search", {LongTree()});
    SCA_ULONG erring = AddCommand("Erring Search", {LockedTree()});
    AddCommand(kHostileName, {Path("tree").string()});
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "browser_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--quick", std::to_string(quick), "--slow",
                        std::to_string(slow), "--erring", std::to_string(erring), "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("browser run passed"), std::string::npos) << out;
}

// --- Without a session.

// Nothing a browser is answered without a session names a command or a
// folder: not the root page, not any page of the table, not any feed, not
// after a search made tasks and a report; a browser with a live session goes
// from the root page on to its own status page.
TEST_F(WebPagesTest, NothingAnsweredWithoutASessionNamesACommandOrAFolder)
{
    StartServer();
    std::string folder = SmallTree("private-folder");
    SCA_ULONG cid = AddCommand("Private Command Name", {folder});
    std::string id = Login();
    ASSERT_FALSE(id.empty());
    std::string command = "?cid=" + std::to_string(cid);
    ASSERT_EQ(Http("start_command" + command + "&token=" + PageToken(id, "stop_all_commands"), WithSession(id)).status,
              303);
    auto end = std::chrono::steady_clock::now() + 120s;
    while (Attribute(Feed("command_status" + command), "tstatus='([0-9]+)'") != "1" &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(Attribute(Feed("command_status" + command), "tstatus='([0-9]+)'"), "1") << m_server->Output();
    // The page with a session names both, so the absence below means something.
    ASSERT_TRUE(Http("status", WithSession(id)).Has("Private Command Name"));

    std::vector<std::string> asked{"", "resources/commands.js"};
    std::size_t count = 0;
    const tagSCA_DUP_WEB_CMD* pages = SCA_DupWebSrv::GetPageTable(&count);
    for (std::size_t i = 0; i < count; ++i)
        asked.push_back(std::string(pages[i].name) + command + "&tid=0&rid=0&rm=0&wt=0&jid=0&id=0");
    for (const std::string& rest : asked) {
        HttpAnswer a = Http(rest);
        EXPECT_FALSE(a.Has("Private Command Name")) << rest << "\n" << a.body;
        EXPECT_FALSE(a.Has("private-folder")) << rest << "\n" << a.body;
    }
    HttpAnswer root = Http("", WithSession(id));
    EXPECT_EQ(root.status, 303);
    EXPECT_EQ(root.Header("Location"), "status");
}

// The root page without a session and pages whose session ended in another
// tab, in the browser (tests/web/session_run.mjs).
TEST_F(WebPagesTest, BrowserPublicPageAndPagesWhoseSessionEnded)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    StartServer();
    SCA_ULONG cid = AddCommand("Hidden Command", {SmallTree("hidden-folder")});
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "session_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(cid), "--hidden",
                        "Hidden Command;hidden-folder", "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("session run passed"), std::string::npos) << out;
}

} // namespace
} // namespace pelmr_test
