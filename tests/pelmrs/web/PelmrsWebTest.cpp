// The web interface of a real pelmrs console on 127.0.0.1, over HTTPS with
// the control port's certificate: what a hostile client can ask of the file
// routes and the page table, the limits and the headers of every answer.
// Requests go through curl with --path-as-is, so the path arrives as typed.
#include "RunTool.h"
#include "SPP_Config.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <regex>

namespace pelmr_test {
namespace {

// Starts a console server in a sandbox, sends it single HTTPS requests and checks the status, body
// and headers that come back. The fixture first plants files inside and beside the served
// directories, several holding the marker TOPSECRET, and saves a configuration that names the
// resource directory before the server starts. Its request helper turns curl's output into one
// answer struct, whose status stays 0 when no HTTP reply was read. A table of refused requests and
// one plain test share the fixture, so each test gets its own server process and port.
struct CurlAnswer {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class PelmrsWebTest : public Sandbox {
protected:
    // The order matters: files and configuration are saved before the server process is created,
    // while webfiles is written to only after the start, as nothing here creates that directory. A
    // failed ASSERT ends the set-up, and googletest then skips the test body.
    void SetUp() override
    {
        Sandbox::SetUp();
        // Shipped resources, and what must never be reached through them.
        fs::create_directories(Home() / "httpd");
        WriteFile("outside/secret.css", "TOPSECRET");
        std::ofstream(Home() / "httpd/pelimor.css") << "body{}";
        std::ofstream(Home() / "httpd/favicon.ico") << "ICON";
        std::ofstream(Home() / "httpd/.hidden.css") << "TOPSECRET";
        std::ofstream(Home() / "httpd/noext") << "x";
        // The link has an ordinary .css name inside httpd while its target lies outside, so the
        // refusal has to come from looking at the file and not at the name.
        fs::create_symlink(Path("outside/secret.css"), Home() / "httpd/link.css");
        ASSERT_EQ(mkfifo((Home() / "httpd/fifo.css").c_str(), 0600), 0);
        fs::create_directories(Home() / "reports");
        std::ofstream(Home() / "reports/r1.dat") << "TOPSECRET";
        // The product configuration names the shipped files' directory.
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        config.SetHttpdDir((Home() / "httpd").c_str());
        ASSERT_TRUE(config.SaveConfig(nullptr));

        // Port 0 lets the system choose free ports; the web port is then read from the start-up
        // line below, which must also say HTTPS to match.
        m_server = std::make_unique<ServerProcess>(
            Path("out.txt"), std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0"});
        ASSERT_TRUE(m_server->WaitForText("Initialization Completed")) << m_server->Output();
        std::smatch m;
        std::string out = m_server->Output();
        ASSERT_TRUE(std::regex_search(out, m, std::regex("Web server started on port - ([0-9]+) \\(HTTPS\\)"))) << out;
        m_port = std::stoi(m[1]);
        // Generated downloads live in the private directory.
        std::ofstream(Home() / "webfiles/backup.txt") << "TOPSECRET";
    }

    // Runs one request and splits curl's output at the first empty line into headers and body.
    // Output without that shape returns the default answer, so a failed connection shows as status
    // 0 in the caller.
    CurlAnswer Get(const std::string& target, std::vector<std::string> extra = {})
    {
        // -D - writes the headers to standard output ahead of the body, so both arrive in one
        // string. The 30 second limit turns a hanging server into a failed check.
        std::vector<std::string> args{"curl", "-sk", "--path-as-is", "--max-time", "30", "-D", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("https://127.0.0.1:" + std::to_string(m_port) + target);
        std::string out;
        RunTool(args, &out);
        CurlAnswer a;
        std::size_t end = out.find("\r\n\r\n");
        if (out.compare(0, 5, "HTTP/") != 0 || end == std::string::npos)
            return a;
        a.status = std::atoi(out.c_str() + out.find(' ') + 1);
        std::istringstream head(out.substr(0, end));
        std::string line;
        while (std::getline(head, line)) {
            std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // getline leaves the carriage return in place, which would make an exact comparison
            // such as the one with DENY fail.
            if (!value.empty() && value.back() == '\r')
                value.pop_back();
            a.headers[name] = value;
        }
        a.body = out.substr(end + 4);
        return a;
    }

    std::unique_ptr<ServerProcess> m_server;
    int m_port = 0;
};

void ExpectSecurityHeaders(const CurlAnswer& a, const std::string& what)
{
    ASSERT_NE(a.status, 0) << what;
    // An absent header reads as empty text, which fails each check below, the searches as well as
    // the comparisons.
    auto h = [&](const char* n) {
        auto it = a.headers.find(n);
        return it == a.headers.end() ? std::string() : it->second;
    };
    EXPECT_NE(h("content-security-policy").find("script-src 'self'"), std::string::npos) << what;
    EXPECT_NE(h("content-security-policy").find("frame-ancestors 'none'"), std::string::npos) << what;
    EXPECT_EQ(h("x-frame-options"), "DENY") << what;
    EXPECT_EQ(h("x-content-type-options"), "nosniff") << what;
    EXPECT_EQ(h("referrer-policy"), "no-referrer") << what;
}

struct Refused {
    std::string name;
    std::string target;
    std::vector<std::string> extra; // further curl arguments
    int status;
    std::string text; // in the answer's body ("" for none)
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

class PelmrsWebRefusedTest : public PelmrsWebTest, public testing::WithParamInterface<Refused> {};

TEST_P(PelmrsWebRefusedTest, NothingOutsideItsPlaceIsServed)
{
    const Refused& c = GetParam();
    CurlAnswer a = Get(c.target, c.extra);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(a.body.find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(a.body.find("PELMR-CONFIG"), std::string::npos);
    if (!c.text.empty()) {
        EXPECT_NE(a.body.find(c.text), std::string::npos) << a.body;
    }
    ExpectSecurityHeaders(a, c.name);
    // The server goes on serving (a FIFO did not block it).
    EXPECT_EQ(Get("/resources/pelimor.css").status, 200);
}

// A session id of the right shape, 32 hexadecimal digits, which the server did not issue; it tells
// an invalid session from a missing one in the expected texts.
const std::vector<std::string> kForged{"-H", "Cookie: sid=0123456789abcdef0123456789abcdef"};

// The path with its question mark is 23 bytes, so 238 more make 261, one past the longest URL the
// next test sees served. The 64 KiB header goes with a short URL, so its 431 answers the header
// and not the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelmrsWebRefusedTest,
    testing::Values(
        Refused{"dot dot", "/resources/../pelmr", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"dot encoded dot", "/resources/.%2e/pelmr", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"encoded slash", "/resources/..%2fpelmr", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"all encoded", "/resources/%2e%2e%2fcontrol.key", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"backslash", "/resources/..\\control.key", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"two segments", "/resources/a/b.css", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"hidden name", "/resources/.hidden.css", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"empty name", "/resources/", {}, 404, "Invalid HTTP Resource Name"},
        Refused{"outward link", "/resources/link.css", {}, 404, "Resource does not exist"},
        Refused{"fifo", "/resources/fifo.css", {}, 404, "Resource does not exist"},
        Refused{"no extension", "/resources/noext", {}, 404, ""},
        Refused{"favicon with more path", "/favicon.ico/../pelmr", {}, 404, ""},
        Refused{"report without a session", "/reports/r1.dat", {}, 403, "Session ID is missing."},
        Refused{"report traversal without a session", "/reports/../pelmr", {}, 403, "Session ID is missing."},
        Refused{"report with a forged session", "/reports/r1.dat", kForged, 403, "Session ID is invalid."},
        Refused{"generated file without a session", "/resources/backup.txt", {}, 403, "Session ID is missing."},
        Refused{"generated file with a forged session", "/resources/backup.txt", kForged, 403,
                "Session ID is invalid."},
        Refused{"page without a session", "/status", {}, 403, "Session ID is missing."},
        Refused{"page with sid in the URL",
                "/STATUS?sid=0123456789abcdef0123456789abcdef",
                {},
                403,
                "Session ID is missing."},
        Refused{"page with a forged session", "/command?cid=1", kForged, 403, "Session ID is invalid."},
        Refused{"unknown page", "/no_such_page", {}, 404, ""},
        Refused{"261-byte URL", "/resources/pelimor.css?" + std::string(238, 'a'), {}, 414, ""},
        Refused{"64 KiB header", "/resources/pelimor.css", {"-H", "X-Big: " + std::string(64 << 10, 'h')}, 431, ""}),
    [](const testing::TestParamInfo<Refused>& info) { return CaseName(info.param.name); });

TEST_F(PelmrsWebTest, ShippedResourcesArePublicAndPrivateFilesStayPrivate)
{
    CurlAnswer css = Get("/resources/pelimor.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.body, "body{}");
    EXPECT_EQ(css.headers["content-type"], "text/css");
    ExpectSecurityHeaders(css, "style sheet");
    CurlAnswer icon = Get("/favicon.ico");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body, "ICON");
    // A URL of exactly 260 bytes is still served.
    std::string at = "/resources/pelimor.css?" + std::string(237, 'a');
    // 23 bytes of path and question mark plus 237 fillers give 260; asserting the size keeps a
    // renamed resource from moving the test off the limit unnoticed.
    ASSERT_EQ(at.size(), 260u);
    EXPECT_EQ(Get(at).status, 200);

    struct stat st {};
    ASSERT_EQ(stat((Home() / "webfiles").c_str(), &st), 0);
    // The mask drops the file type bits, so the whole permission set is compared: full access for
    // the owner, none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
} // namespace pelmr_test
