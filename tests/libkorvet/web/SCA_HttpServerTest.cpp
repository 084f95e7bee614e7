// The web server core against real sockets on 127.0.0.1: the limits on what
// a client sends, the headers of every answer, the connection caps, file
// streaming, TLS with the control port's identity and a stop while handlers
// wait; and the escaping page builder and the request decoders it stands on.
#include "HttpClient.h"
#include "RunTool.h"
#include "SourceAddress.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include "SCA_ConfigObj.h"
#include "SCA_HttpDecode.h"
#include "SCA_HttpServer.h"
#include "SCA_NetIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace pelmr_test {
namespace {

// --- The page builder: every "%s" value is escaped, the format is not.

struct EscapeCase {
    std::string name;
    std::string value;
    std::string html; // what "<td title='%s'>%s</td>" gives
};

class PageEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(PageEscapeTest, ValuesCannotAddMarkup)
{
    const EscapeCase& c = GetParam();
    SCA_HttpPage page;
    ASSERT_EQ(page.AddString("<td title='%s'>%s</td>", c.value.c_str(), c.value.c_str()), 1);
    EXPECT_EQ(page.GetText(), "<td title='" + c.html + "'>" + c.html + "</td>");
    // The same value in a feed line is XML-escaped.
    std::string xml = SCA_HttpFormatXml("<command name=\"%s\"/>", c.value.c_str());
    EXPECT_EQ(xml.find('<', 1), std::string::npos) << xml;
}

INSTANTIATE_TEST_SUITE_P(Cases, PageEscapeTest,
                         testing::Values(EscapeCase{"script tag", "<img src=x onerror=alert(1)>",
                                                    "&lt;img src=x onerror=alert(1)&gt;"},
                                         EscapeCase{"quotes and ampersand", "a&b'c\"d", "a&amp;b&#39;c&quot;d"},
                                         EscapeCase{"plain", "Weekly scan", "Weekly scan"},
                                         EscapeCase{"ill-formed UTF-8", std::string("a\xff") + "b",
                                                    "a\xEF\xBF\xBD"
                                                    "b"}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return CaseName(info.param.name); });

TEST(PageBuilderTest, NumbersAsPrintfAndRefusedConversions)
{
    SCA_HttpPage page;
    EXPECT_EQ(page.IsOpen(), 0);
    ASSERT_EQ(
        page.AddString("%u|%lu|%d|%05.1f|%x|%c|%%|%.3s", 7u, 4000000000ul, -3, 2.25, 255u, '<', "\xC3\xA9\xC3\xA9"), 1);
    // "%.3s" cuts before the second two-byte character, not inside it.
    EXPECT_EQ(page.GetText(), "7|4000000000|-3|002.2|ff|&lt;|%|\xC3\xA9");
    EXPECT_EQ(page.IsOpen(), 1);
    int n = 0;
    std::string before = page.GetText();
    // %n would write through an argument: the whole call is refused.
    EXPECT_EQ(page.AddString("x%n", &n), 0);
    EXPECT_EQ(page.GetText(), before);
}

TEST(PageBuilderTest, OwnMarkupPassesOnlyAsHtmlTextAndUrlsAreEncoded)
{
    SCA_HttpPage page;
    SCA_HtmlText row = SCA_HtmlText::Format("<tr class='fr'><td>%s</td></tr>", "<b>");
    page.AddHtml(SCA_HtmlText::Literal("<table>"));
    page.AddHtml(row);
    page.AddString("<a href='command?name=%s'>%s</a>", SCA_UrlEncode("a&b c'<").c_str(), "a&b");
    EXPECT_EQ(page.GetText(), "<table><tr class='fr'><td>&lt;b&gt;</td></tr>"
                              "<a href='command?name=a%26b%20c%27%3C'>a&amp;b</a>");

    ASSERT_EQ(page.RedirectTo("command?cid=%u&name=%s", 5u, "x&sid=y\r\nSet-Cookie: a=b"), 1);
    EXPECT_STREQ(page.GetRedirectUrl(), "command?cid=5&name=x%26sid%3Dy%0D%0ASet-Cookie%3A%20a%3Db");
    EXPECT_EQ(page.RedirectTo("status\r\nX: y"), 0);
    // A title from outside is escaped when the document is written.
    page.SetTitle("</title><script>");
    page.AddCssFile("resources/pelimor.css", "all");
    std::string doc = page.BuildDocument();
    EXPECT_NE(doc.find("<title>&lt;/title&gt;&lt;script&gt;</title>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("href='resources/pelimor.css' media='all'"), std::string::npos) << doc;
}

TEST(HttpRecordTest, CopiesAreDeepAndTextsBounded)
{
    SCA_HttpRequest a;
    a.SetUrl(std::string(300, 'u').c_str());
    EXPECT_EQ(std::strlen(a.GetUrl()), SCA_HTTP_URL_MAX);
    a.SetUserAgent((std::string(259, 'x') + "\xC3\xA9").c_str());
    EXPECT_EQ(std::strlen(a.GetUserAgent()), 259u); // not cut inside the character
    a.GetPostData()->AddField("name", "one", 0);
    auto* part = new SCA_HttpPart;
    part->SetData("abc", 3);
    a.AddPart(part);
    SCA_HttpRequest b(a);
    a.GetPostData()->SetField("name", "two");
    a.GetPart(0)->SetData("zz", 2);
    EXPECT_STREQ(b.GetPostData()->GetFieldText("name"), "one");
    ASSERT_EQ(b.GetPartCount(), 1u);
    EXPECT_EQ(std::string(b.GetPart(0)->GetData(), b.GetPart(0)->GetDataLength()), "abc");
}

// --- Decoders of outside input.

struct QueryCase {
    std::string name;
    std::string query;
    std::vector<std::pair<std::string, std::string>> fields;
};

class QueryDecodeTest : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryDecodeTest, FieldsInOrder)
{
    const QueryCase& c = GetParam();
    SCA_ConfigObj obj("UrlParams");
    SCA_HttpDecodeQuery(c.query, &obj);
    std::vector<std::pair<std::string, std::string>> got;
    SCA_Field* f = nullptr;
    for (SCA_ULONG i = 0; obj.GetFieldByIndex(i, &f); ++i)
        got.emplace_back(f->GetName(), f->GetValue() ? f->GetValue() : "");
    EXPECT_EQ(got, c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryDecodeTest,
    testing::Values(QueryCase{"pairs", "cid=12&tid=3", {{"cid", "12"}, {"tid", "3"}}},
                    QueryCase{"without equals, empty name or value", "a&=1&b=&c=2", {{"c", "2"}}},
                    QueryCase{"two equals signs", "v=1=2", {{"v", "1"}}},
                    QueryCase{"percent and plus decoded", "n=a%26b+c", {{"n", "a&b c"}}},
                    QueryCase{"encoded zero byte and bad escape left out", "a=x%00y&b=%zz&c=ok", {{"c", "ok"}}},
                    QueryCase{"repeated name kept in order", "x=1&x=2", {{"x", "1"}, {"x", "2"}}}),
    [](const testing::TestParamInfo<QueryCase>& info) { return CaseName(info.param.name); });

TEST(FormDecodeTest, RepeatedNamesInOrderAndFaultsRefuseTheForm)
{
    SCA_ConfigObj form("PostData");
    ASSERT_EQ(SCA_HttpDecodeForm("token=t&dir=%2Fa&dir=%2Fb&empty=", &form), 1);
    EXPECT_EQ(form.GetFieldCount(), 4u);
    EXPECT_STREQ(form.GetFieldText("dir"), "/a"); // one way: the first
    SCA_Field* f = nullptr;
    ASSERT_TRUE(form.GetFieldByIndex(2, &f));
    EXPECT_STREQ(f->GetValue(), "/b");
    for (const char* bad : {"a=%00", "a=%4", "=v", "a=%G1"}) {
        SCA_ConfigObj o("PostData");
        EXPECT_EQ(SCA_HttpDecodeForm(bad, &o), 0) << bad;
    }
    std::string many;
    for (int i = 0; i <= static_cast<int>(SCA_HTTP_FIELD_COUNT); ++i)
        many += "f=1&";
    SCA_ConfigObj o("PostData");
    EXPECT_EQ(SCA_HttpDecodeForm(many, &o), 0);
}

std::string Part(const std::string& disposition, const std::string& data, const std::string& type = "")
{
    std::string p = "--XyZ\r\nContent-Disposition: " + disposition + "\r\n";
    if (!type.empty())
        p += "Content-Type: " + type + "\r\n";
    return p + "\r\n" + data + "\r\n";
}

TEST(MultipartDecodeTest, TextPartsJoinThePostDataAndFilesStayParts)
{
    std::string boundary;
    ASSERT_EQ(SCA_HttpMultipartBoundary("multipart/form-data; boundary=\"XyZ\"", &boundary), 1);
    EXPECT_EQ(boundary, "XyZ");
    std::string body = Part("form-data; name=\"token\"", "abc") + Part("form-data; name=\"dir\"", "/a") +
                       Part("form-data; name=\"dir\"", "/b") +
                       Part("form-data; name=\"file\"; filename=\"c.bkx\"", std::string("\0\1\r\n--X", 7),
                            "application/octet-stream") +
                       "--XyZ--\r\n";
    SCA_HttpRequest req;
    ASSERT_EQ(SCA_HttpDecodeMultipart(body, boundary, &req), 1);
    EXPECT_STREQ(req.GetPostData()->GetFieldText("token"), "abc");
    EXPECT_STREQ(req.GetPostData()->GetFieldText("dir"), "/a");
    EXPECT_EQ(req.GetPostData()->GetFieldCount(), 3u);
    ASSERT_EQ(req.GetPartCount(), 4u);
    SCA_HttpPart* file = req.GetPart(3);
    EXPECT_EQ(file->IsFile(), 1);
    EXPECT_STREQ(file->GetContentFileName(), "c.bkx");
    EXPECT_EQ(std::string(file->GetData(), file->GetDataLength()), std::string("\0\1\r\n--X", 7));
}

// The server decodes over a shared body so an upload is held once: the file
// part must stay whole after everyone else let go of the body, and a copy or
// a shortened part must not change what another part reads.
TEST(MultipartDecodeTest, FilePartsOverASharedBodyOutliveItAndStayTheirOwn)
{
    const std::string data = std::string("\0payload\r\n", 10) + std::string(70000, 'z');
    auto body = std::make_shared<const std::string>(
        Part("form-data; name=\"token\"", "abc") + Part("form-data; name=\"f\"; filename=\"x\"", data) + "--XyZ--\r\n");
    SCA_HttpRequest req;
    ASSERT_EQ(SCA_HttpDecodeMultipart(body, "XyZ", &req), 1);
    body.reset();
    ASSERT_EQ(req.GetPartCount(), 2u);
    SCA_HttpPart* file = req.GetPart(1);
    EXPECT_EQ(std::string(file->GetData(), file->GetDataLength()), data);
    SCA_HttpPart copy(*file);
    file->SetDataLength(3);
    EXPECT_EQ(std::string(file->GetData(), file->GetDataLength()), std::string("\0pa", 3));
    EXPECT_EQ(std::string(copy.GetData(), copy.GetDataLength()), data);
    EXPECT_STREQ(req.GetPostData()->GetFieldText("token"), "abc");
    EXPECT_EQ(SCA_HttpDecodeMultipart(std::shared_ptr<const std::string>(), "XyZ", &req), 0);
}

struct BadMultipart {
    std::string name;
    std::string body;
};

class MultipartRefusedTest : public testing::TestWithParam<BadMultipart> {};

TEST_P(MultipartRefusedTest, IsRefusedWhole)
{
    SCA_HttpRequest req;
    EXPECT_EQ(SCA_HttpDecodeMultipart(GetParam().body, "XyZ", &req), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultipartRefusedTest,
    testing::Values(BadMultipart{"cut before the closing delimiter", Part("form-data; name=\"a\"", "x")},
                    BadMultipart{"name given twice", Part("form-data; name=\"a\"; name=\"b\"", "x") + "--XyZ--"},
                    BadMultipart{"no name", Part("form-data", "x") + "--XyZ--"},
                    BadMultipart{"text part with a zero byte",
                                 Part("form-data; name=\"a\"", std::string("x\0y", 3)) + "--XyZ--"},
                    BadMultipart{"oversized part header",
                                 Part("form-data; name=\"" + std::string(9000, 'n') + "\"", "x") + "--XyZ--"},
                    BadMultipart{"no delimiter at all", "just text"}),
    [](const testing::TestParamInfo<BadMultipart>& info) { return CaseName(info.param.name); });

TEST(CookieDecodeTest, OneValueOrNone)
{
    std::string v;
    EXPECT_EQ(SCA_HttpFindCookie("theme=dark; sid=\"abc\"", "sid", &v), 1);
    EXPECT_EQ(v, "abc");
    EXPECT_EQ(SCA_HttpFindCookie("xsid=1; sidx=2", "sid", &v), 0);
    // Two values could be read two ways: neither is taken.
    EXPECT_EQ(SCA_HttpFindCookie("sid=a; sid=b", "sid", &v), -1);
}

// --- The server over real sockets.

// The line of /proc/self/maps whose range holds the address ("" for none).
std::string MappingOf(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    auto at = reinterpret_cast<std::uintptr_t>(address);
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 && at >= from && at < to)
            return line;
    }
    return "";
}

class EchoServer : public SCA_HttpServer {
public:
    EchoServer() : SCA_HttpServer(nullptr) {}
    ~EchoServer() override { StopAll(); }

    // "/upload" with the cookie "pass=1" may carry a large body.
    int MayCarryLargeBody(SCA_HttpRequest* head) override
    {
        ++largeAsked;
        return std::string(head->GetUrl()) == "/upload" && std::string(head->GetCookieHeader()) == "pass=1";
    }
    std::atomic<int> largeAsked{0};
    // The line of /proc/self/maps holding the last upload's file part.
    std::string partMapping;

    std::string filePath;
    SCA_Event never{1, 0};
    std::atomic<int> waiting{0};
    std::atomic<int> waitResult{-1};
    // "/hold" keeps its request in progress until the test sets release.
    SCA_Event release{1, 0};
    std::atomic<int> holding{0};

    int HandleRequest(SCA_HttpRequest* request, tagSCA_HTTP_REPLY* reply) override
    {
        std::string url = request->GetUrl();
        std::string path = url.substr(0, url.find('?'));
        if (path == "/page") {
            reply->page.OpenPage("Echo");
            return reply->page.AddString("<p>%s</p>", url.c_str());
        }
        if (path == "/feed") {
            reply->replyKind = SCA_HTTP_REPLY_DATA;
            reply->feed = 1;
            reply->data.SetContentType("text/xml");
            std::string xml = SCA_HttpFormatXml("<a v=\"%s\"/>", "x");
            return reply->data.SetBytes(xml.data(), static_cast<SCA_ULONG>(xml.size()));
        }
        if (path == "/file") {
            reply->replyKind = SCA_HTTP_REPLY_FILE;
            std::snprintf(reply->filePath, sizeof(reply->filePath), "%s", filePath.c_str());
            return 1;
        }
        if (path == "/redirect")
            return reply->page.RedirectTo("page?n=%s", "a b");
        if (path == "/form") {
            std::string out;
            SCA_Field* f = nullptr;
            for (SCA_ULONG i = 0; request->GetPostData()->GetFieldByIndex(i, &f); ++i)
                out += std::string(f->GetName()) + "=" + std::to_string(std::strlen(f->GetValue())) + ";";
            for (SCA_ULONG i = 0; i < request->GetPartCount(); ++i)
                out += "part:" + std::to_string(request->GetPart(i)->GetDataLength()) + ";";
            reply->replyKind = SCA_HTTP_REPLY_DATA;
            return reply->data.SetBytes(out.data(), static_cast<SCA_ULONG>(out.size()));
        }
        if (path == "/upload") {
            std::string out;
            for (SCA_ULONG i = 0; i < request->GetPartCount(); ++i) {
                SCA_HttpPart* part = request->GetPart(i);
                out += "part:" + std::to_string(part->GetDataLength()) + ";";
                if (part->IsFile()) {
                    partMapping = MappingOf(part->GetData());
                    std::string_view data(part->GetData(), part->GetDataLength());
                    out += data.find_first_not_of('u') == std::string_view::npos ? "same;" : "changed;";
                }
            }
            reply->replyKind = SCA_HTTP_REPLY_DATA;
            return reply->data.SetBytes(out.data(), static_cast<SCA_ULONG>(out.size()));
        }
        if (path == "/hold") {
            ++holding;
            WaitForEvent(&release, 600000);
            return reply->page.AddString("released");
        }
        if (path == "/wait") {
            waiting = 1;
            waitResult = static_cast<int>(WaitForEvent(&never, 600000));
            return reply->page.AddString("late");
        }
        return 0;
    }
    int AddPageHeader(tagSCA_HTTP_WEB_DATA*) override { return 1; }
    int AddPageFooter(tagSCA_HTTP_WEB_DATA*) override { return 1; }
};

// The places of the servers whose tests fill them: as many connections as
// requests, few enough to fill at once.
constexpr SCA_ULONG kPlaces = 64;

class HttpServerTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_server.SetPlaces(kPlaces, kPlaces);
        SCA_ULONG error = 0;
        ASSERT_EQ(m_server.StartProcess(0, &error), 1) << error;
        m_port = m_server.GetPort();
        ASSERT_GT(m_port, 0);
    }

    // Waits (bounded) until the server lists n connections.
    bool WaitForAgents(SCA_ULONG n)
    {
        for (int i = 0; i < 3000; ++i) {
            if (m_server.GetAgentCount() == n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    EchoServer m_server;
    int m_port = 0;
};

void ExpectSecurityHeaders(const HttpAnswer& a, const std::string& what)
{
    EXPECT_NE(a.status, 0) << what;
    std::string csp = a.Header("content-security-policy");
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << what;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << what;
    EXPECT_EQ(a.Header("x-frame-options"), "DENY") << what;
    EXPECT_EQ(a.Header("x-content-type-options"), "nosniff") << what;
    EXPECT_EQ(a.Header("referrer-policy"), "no-referrer") << what;
}

TEST_F(HttpServerTest, EveryAnswerCarriesTheSecurityHeaders)
{
    m_server.filePath = WriteFile("style.css", "body{}").string();
    struct Ask {
        std::string name, method, target, headers;
        int status;
        bool noStore;
    };
    const std::vector<Ask> asks = {
        {"page", "GET", "/page", "", 200, true},
        {"feed", "GET", "/feed", "", 200, true},
        {"redirect", "GET", "/redirect", "", 303, true},
        {"file", "GET", "/file", "", 200, false},
        {"no page", "GET", "/nothing", "", 404, true},
        {"other method", "DELETE", "/page", "", 405, true},
        {"261-byte URL", "GET", "/page?" + std::string(255, 'a'), "", 414, true},
        {"64 KiB header", "GET", "/page", "X-Big: " + std::string(64 << 10, 'h') + "\r\n", 431, true},
    };
    for (const Ask& a : asks) {
        HttpAnswer ans = HttpExchange(m_port, a.method, a.target, a.headers);
        EXPECT_EQ(ans.status, a.status) << a.name;
        ExpectSecurityHeaders(ans, a.name);
        EXPECT_EQ(ans.Header("cache-control") == "no-store", a.noStore) << a.name;
    }
    HttpAnswer redirect = HttpExchange(m_port, "GET", "/redirect");
    EXPECT_EQ(redirect.Header("location"), "page?n=a%20b");
    HttpAnswer file = HttpExchange(m_port, "GET", "/file");
    EXPECT_EQ(file.body, "body{}");
    EXPECT_EQ(file.Header("content-type"), "text/css");
}

TEST_F(HttpServerTest, UrlOfExactlyTheLimitIsServedAndOneMoreIsNot)
{
    std::string at = "/page?" + std::string(SCA_HTTP_URL_MAX - 6, 'a');
    ASSERT_EQ(at.size(), SCA_HTTP_URL_MAX);
    HttpAnswer ok = HttpExchange(m_port, "GET", at);
    EXPECT_EQ(ok.status, 200);
    // The handler saw the URL as sent, whole.
    EXPECT_NE(ok.body.find(at), std::string::npos);
    EXPECT_EQ(HttpExchange(m_port, "GET", at + "a").status, 414);
    // The raw form is what counts: an encoded slash stays as it came.
    HttpAnswer raw = HttpExchange(m_port, "GET", "/page?f=..%2f..%2fx");
    EXPECT_NE(raw.body.find("/page?f=..%2f..%2fx"), std::string::npos) << raw.body;
}

TEST_F(HttpServerTest, FormsAndUploadsAreBoundedAndDecodedInOrder)
{
    HttpAnswer form =
        HttpExchange(m_port, "POST", "/form", "Content-Type: application/x-www-form-urlencoded\r\n", "a=1&b=22&a=333");
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(form.body, "a=1;b=2;a=3;");

    // A form of exactly the limit is taken; one byte more is refused before
    // its body is read.
    std::string big = "a=" + std::string(SCA_HTTP_FORM_MAX - 2, 'x');
    HttpAnswer atLimit =
        HttpExchange(m_port, "POST", "/form", "Content-Type: application/x-www-form-urlencoded\r\n", big);
    EXPECT_EQ(atLimit.body, "a=" + std::to_string(SCA_HTTP_FORM_MAX - 2) + ";");
    auto declared = [this](const std::string& type, unsigned long long length) {
        int fd = HttpConnect(m_port);
        HttpSendAll(fd, "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
        HttpAnswer a = HttpReadAnswer(fd);
        close(fd);
        return a;
    };
    EXPECT_EQ(declared("application/x-www-form-urlencoded", SCA_HTTP_FORM_MAX + 1ull).status, 413);
    EXPECT_EQ(declared("multipart/form-data; boundary=XyZ", SCA_HTTP_UPLOAD_MAX + 1ull).status, 413);

    // A chunked body that outgrows the limit is cut off: no answer at all.
    int fd = HttpConnect(m_port);
    HttpSendAll(fd, "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n");
    std::string chunk(64 << 10, 'x');
    char head[32];
    std::snprintf(head, sizeof(head), "%zx\r\n", chunk.size());
    for (int i = 0; i < 17 && HttpSendAll(fd, head + chunk + "\r\n"); ++i) {}
    HttpSendAll(fd, "0\r\n\r\n");
    EXPECT_NE(HttpReadAnswer(fd).status, 200);
    close(fd);

    // A multipart upload: text parts in the post data, the file as a part.
    std::string body = Part("form-data; name=\"token\"", "abc") +
                       Part("form-data; name=\"file\"; filename=\"r.bkx\"", std::string(1000, 'z')) + "--XyZ--\r\n";
    HttpAnswer up = HttpExchange(m_port, "POST", "/form", "Content-Type: multipart/form-data; boundary=XyZ\r\n", body);
    EXPECT_EQ(up.body, "token=3;part:3;part:1000;");
    // One that cannot be read is answered 400.
    HttpAnswer bad = HttpExchange(m_port, "POST", "/form", "Content-Type: multipart/form-data; boundary=XyZ\r\n",
                                  Part("form-data", "x") + "--XyZ--");
    EXPECT_EQ(bad.status, 400);
    ExpectSecurityHeaders(bad, "bad multipart");
}

TEST_F(HttpServerTest, LargeBodyOnlyWhereTheServerAllowsItAndItGoesToAFile)
{
    m_server.StopAll();
    m_server.SetUploadDirectory(Home().string());
    SCA_ULONG error = 0;
    ASSERT_EQ(m_server.StartProcess(0, &error), 1) << error;
    m_port = m_server.GetPort();
    const std::string type = "Content-Type: multipart/form-data; boundary=XyZ\r\n";
    const std::string body = Part("form-data; name=\"token\"", "abc") +
                             Part("form-data; name=\"f\"; filename=\"r.bkx\"", std::string(3u << 20, 'u')) +
                             "--XyZ--\r\n";
    struct Case {
        const char* name;
        std::string target, headers;
        int status;
    };
    for (const Case& c :
         {Case{"no cookie", "/upload", "", 413}, Case{"another page", "/form", "Cookie: pass=1\r\n", 413},
          Case{"wrong cookie", "/upload", "Cookie: pass=2\r\n", 413}}) {
        // Refused from the head: the answer comes though the body is
        // never sent.
        int fd = HttpConnect(m_port);
        HttpSendAll(fd, "POST " + c.target + " HTTP/1.1\r\nHost: x\r\n" + type + c.headers +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        EXPECT_EQ(HttpReadAnswer(fd).status, c.status) << c.name;
        close(fd);
    }
    // A form-sized upload does not ask.
    int asked = m_server.largeAsked.load();
    std::string small = Part("form-data; name=\"f\"; filename=\"s\"", "uu") + "--XyZ--\r\n";
    EXPECT_EQ(HttpExchange(m_port, "POST", "/upload", type, small).body, "part:2;same;");
    EXPECT_EQ(m_server.largeAsked.load(), asked);

    HttpAnswer up = HttpExchange(m_port, "POST", "/upload", type + "Cookie: pass=1\r\n", body);
    EXPECT_EQ(up.status, 200);
    EXPECT_EQ(up.body, "part:3;part:" + std::to_string(3u << 20) + ";same;");
    // The file part was read from an unnamed file of the upload directory,
    // not from memory.
    EXPECT_NE(m_server.partMapping.find(Home().string()), std::string::npos) << m_server.partMapping;
    EXPECT_NE(m_server.partMapping.find("(deleted)"), std::string::npos) << m_server.partMapping;
    int left = 0;
    for (const auto& entry : fs::directory_iterator(Home()))
        left += entry.path().filename().string().rfind(".upload-", 0) == 0;
    EXPECT_EQ(left, 0);
    // Over the upload limit even where allowed: refused from the head.
    int fd = HttpConnect(m_port);
    HttpSendAll(fd, "POST /upload HTTP/1.1\r\nHost: x\r\n" + type +
                        "Cookie: pass=1\r\nContent-Length: " + std::to_string(SCA_HTTP_UPLOAD_MAX + 1ull) + "\r\n\r\n");
    EXPECT_EQ(HttpReadAnswer(fd).status, 413);
    close(fd);
}

TEST_F(HttpServerTest, BodyThatFallsBehindItsRateIsClosed)
{
    EchoServer slow;
    // 2,000 bytes declared: 1 s plus 2 s at 1,000 bytes a second.
    slow.SetBodyLimits(1, 1000);
    SCA_ULONG error = 0;
    ASSERT_EQ(slow.StartProcess(0, &error), 1) << error;
    int fd = HttpConnect(slow.GetPort());
    ASSERT_TRUE(HttpSendAll(fd, "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nContent-Length: 2000\r\n\r\na="));
    // A byte every 100 ms keeps the library's idle limit from ever ending
    // it; only the body's own time can. The whole body would take 200 s.
    bool closed = false;
    for (int i = 0; i < 1998 && !closed; ++i) {
        closed = !HttpSendAll(fd, "x") || HttpPeerClosed(fd, 100);
    }
    EXPECT_TRUE(closed);
    close(fd);
    // The server goes on serving.
    EXPECT_EQ(HttpExchange(slow.GetPort(), "GET", "/page").status, 200);
}

struct AnswerCase {
    std::string name;
    std::string target; // asked for
    int times; // pipelined on one connection
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerDeadlineTest : public HttpServerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerDeadlineTest, PeerThatFallsBehindItsAnswerIsClosed)
{
    const AnswerCase& c = GetParam();
    // Far more than the kernels on both ends hold for one connection.
    fs::path big = Path("big.bin");
    {
        std::ofstream out(big, std::ios::binary);
        std::string block(1 << 20, 'b');
        for (int i = 0; i < 16; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    EchoServer slow;
    slow.filePath = big.string();
    // 2 s in hand, 20,000 bytes a second; the library's idle limit far
    // beyond.
    slow.SetAnswerLimits(2, 20000);
    slow.SetIdleSeconds(600);
    SCA_ULONG error = 0;
    ASSERT_EQ(slow.StartProcess(0, &error), 1) << error;
    // A reader that keeps up gets the whole file.
    EXPECT_EQ(HttpExchange(slow.GetPort(), "GET", "/file").body.size(), 16u << 20);
    // One that takes 1,000 bytes every 100 ms (small buffers, so the
    // server's writes wait on it) keeps the library's idle limit from ever
    // ending the connection and takes each small answer well within the
    // time in hand, but half the rate.
    int fd = ConnectFrom("127.0.0.2", slow.GetPort(), [](int s) {
        int bytes = 4096, segment = 536;
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
        setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
    });
    ASSERT_GE(fd, 0);
    std::string asks;
    for (int i = 0; i < c.times; ++i)
        asks += "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(HttpSendAll(fd, asks));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buf[1000];
        while (!stop.load() && recv(fd, buf, sizeof(buf), MSG_DONTWAIT) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // The server lets it go: its record of the connection is gone.
    bool closed = false;
    for (int i = 0; i < 600 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closed = slow.GetAgentCount() == 0;
    }
    stop = true;
    reader.join();
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(HttpExchange(slow.GetPort(), "GET", "/page").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerDeadlineTest,
                         testing::Values(AnswerCase{"one large file", "/file", 1},
                                         AnswerCase{"small pages asked again and again", "/page", 2000}),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return CaseName(info.param.name); });

TEST_F(HttpServerTest, AgentsCountOpenConnectionsAndPeersAreCapped)
{
    std::vector<int> open;
    open.push_back(HttpConnect(m_port));
    open.push_back(HttpConnect(m_port));
    EXPECT_TRUE(WaitForAgents(2));
    EXPECT_EQ(m_server.GetAgentCount(), 2u);

    // 16 from one peer: the 17th is closed without an answer, while another
    // peer is still served.
    while (open.size() < SCA_HTTP_MAX_PER_PEER)
        open.push_back(HttpConnect(m_port));
    ASSERT_TRUE(WaitForAgents(SCA_HTTP_MAX_PER_PEER));
    HttpAnswer over = HttpExchange(m_port, "GET", "/page");
    EXPECT_EQ(over.status, 0);
    EXPECT_EQ(HttpExchange(m_port, "GET", "/page", "", "", "127.0.0.2").status, 200);

    for (int fd : open)
        close(fd);
    ASSERT_TRUE(WaitForAgents(0));
    EXPECT_EQ(HttpExchange(m_port, "GET", "/page").status, 200);
}

TEST_F(HttpServerTest, LargeFileIsStreamedWhole)
{
    // Larger than anything the server would load into memory.
    fs::path big = Path("big.bin");
    {
        std::ofstream out(big, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < 40; ++i) {
            for (std::size_t j = 0; j < block.size(); j += 4096)
                block[j] = static_cast<char>(i);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    m_server.filePath = big.string();
    HttpAnswer a = HttpExchange(m_port, "GET", "/file");
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body.size(), 40u << 20);
    EXPECT_EQ(a.body, ReadFile(big));
}

TEST_F(HttpServerTest, FilesThroughALinkOrNotRegularAreNotSent)
{
    fs::path target = WriteFile("secret.txt", "secret");
    fs::create_symlink(target, Path("link.txt"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    for (const char* name : {"link.txt", "fifo"}) {
        m_server.filePath = Path(name).string();
        HttpAnswer a = HttpExchange(m_port, "GET", "/file");
        EXPECT_EQ(a.status, 404) << name;
        EXPECT_EQ(a.body.find("secret"), std::string::npos) << name;
    }
}

TEST_F(HttpServerTest, StopEndsWaitingHandlersAndAllConnections)
{
    int idle = HttpConnect(m_port);
    std::thread client([this] { HttpExchange(m_port, "GET", "/wait"); });
    for (int i = 0; i < 3000 && !m_server.waiting.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_server.waiting.load(), 1);
    EXPECT_EQ(m_server.StopAll(), 1);
    // The handler's ten-minute wait was cut short by the stop, not run out.
    EXPECT_EQ(m_server.waitResult.load(), 0);
    client.join();
    EXPECT_EQ(m_server.GetAgentCount(), 0u);
    EXPECT_EQ(m_server.GetPort(), 0);
    char c;
    EXPECT_LE(recv(idle, &c, 1, 0), 0);
    close(idle);
}

// --- Connections kept between requests, closed after a refusal.

struct KeepCase {
    std::string name;
    std::string request; // the whole request as sent
    int status;
    bool kept; // the connection takes a further request
    friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
};

class KeepAliveTest : public HttpServerTest, public testing::WithParamInterface<KeepCase> {};

TEST_P(KeepAliveTest, ConnectionIsKeptUnlessTheRequestWasRefused)
{
    const KeepCase& c = GetParam();
    m_server.filePath = WriteFile("style.css", "body{}").string();
    int fd = HttpConnect(m_port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(HttpSendAll(fd, c.request));
    HttpAnswer first = HttpReadOneAnswer(fd);
    EXPECT_EQ(first.status, c.status);
    if (c.kept) {
        EXPECT_EQ(first.Header("connection"), "");
        ASSERT_TRUE(HttpSendAll(fd, "GET /page?again HTTP/1.1\r\nHost: x\r\n\r\n"));
        HttpAnswer second = HttpReadOneAnswer(fd);
        EXPECT_EQ(second.status, 200);
        EXPECT_NE(second.body.find("/page?again"), std::string::npos);
    } else {
        EXPECT_EQ(first.Header("connection"), "close");
        EXPECT_TRUE(HttpPeerClosed(fd));
    }
    close(fd);
}

std::string Post(const std::string& type, const std::string& body)
{
    return "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepAliveTest,
    testing::Values(
        KeepCase{"page", "GET /page HTTP/1.1\r\nHost: x\r\n\r\n", 200, true},
        KeepCase{"feed", "GET /feed HTTP/1.1\r\nHost: x\r\n\r\n", 200, true},
        KeepCase{"file", "GET /file HTTP/1.1\r\nHost: x\r\n\r\n", 200, true},
        KeepCase{"redirect", "GET /redirect HTTP/1.1\r\nHost: x\r\n\r\n", 303, true},
        KeepCase{"no such page", "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, true},
        KeepCase{"form", Post("application/x-www-form-urlencoded", "a=1&b=2"), 200, true},
        KeepCase{"GET with a body", "GET /page HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 200, true},
        KeepCase{"other method", "DELETE /page HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
        KeepCase{"261-byte URL", "GET /page?" + std::string(255, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, false},
        KeepCase{"two Cookie headers", "GET /page HTTP/1.1\r\nHost: x\r\nCookie: a=1\r\nCookie: a=2\r\n\r\n", 400,
                 false},
        KeepCase{"declared form over the limit",
                 "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " +
                     std::to_string(SCA_HTTP_FORM_MAX + 1) + "\r\n\r\n",
                 413, false},
        KeepCase{"undecodable form", Post("multipart/form-data; boundary=XyZ", Part("form-data", "x") + "--XyZ--"), 400,
                 false}),
    [](const testing::TestParamInfo<KeepCase>& info) { return CaseName(info.param.name); });

// --- Every place taken: idle connections make room, busy ones do not.

// The four peers that fill the places, SCA_HTTP_MAX_PER_PEER each.
const char* FillPeer(std::size_t i)
{
    static const char* const peers[] = {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    return peers[i / SCA_HTTP_MAX_PER_PEER];
}

TEST_F(HttpServerTest, FullServerClosesTheLongestIdleConnectionForANewOne)
{
    // A: opened first, its request in progress. C: opened before B, but it
    // has made a request since. B is then the connection idle longest.
    int a = HttpConnect(m_port, "127.0.0.2");
    ASSERT_TRUE(HttpSendAll(a, "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    for (int i = 0; i < 3000 && m_server.holding.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_server.holding.load(), 1);
    int c = HttpConnect(m_port, "127.0.0.2");
    ASSERT_TRUE(WaitForAgents(2));
    int b = HttpConnect(m_port, "127.0.0.2");
    ASSERT_TRUE(WaitForAgents(3));
    ASSERT_TRUE(HttpSendAll(c, "GET /page HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(HttpReadOneAnswer(c).status, 200);
    std::vector<int> fill;
    for (std::size_t i = 0; fill.size() + 3 < kPlaces; ++i)
        fill.push_back(HttpConnect(m_port, FillPeer(i)));
    ASSERT_TRUE(WaitForAgents(kPlaces));
    // Every one of them is past its grace when the new one comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(SCA_HTTP_GRACE_MS + 200));

    EXPECT_EQ(HttpExchange(m_port, "GET", "/page", "", "", "127.0.0.7").status, 200);
    EXPECT_TRUE(HttpPeerClosed(b));
    // The others keep their places: C takes another request, A's answer
    // comes when its request ends, the newer idle ones stay open.
    ASSERT_TRUE(HttpSendAll(c, "GET /page HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(HttpReadOneAnswer(c).status, 200);
    m_server.release.Set();
    HttpAnswer held = HttpReadOneAnswer(a);
    EXPECT_EQ(held.status, 200);
    EXPECT_NE(held.body.find("released"), std::string::npos);
    for (int fd : fill)
        EXPECT_FALSE(HttpPeerClosed(fd, 0));
    for (int fd : fill)
        close(fd);
    for (int fd : {a, b, c})
        close(fd);
}

TEST_F(HttpServerTest, NewConnectionIsClosedWhenEveryPlaceIsBusy)
{
    std::vector<int> busy;
    for (std::size_t i = 0; i < kPlaces; ++i) {
        busy.push_back(HttpConnect(m_port, FillPeer(i)));
        ASSERT_TRUE(HttpSendAll(busy.back(), "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (int i = 0; i < 3000 && m_server.holding.load() < int(kPlaces); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_server.holding.load(), int(kPlaces));
    EXPECT_EQ(HttpExchange(m_port, "GET", "/page", "", "", "127.0.0.7").status, 0);
    m_server.release.Set();
    for (int fd : busy) {
        EXPECT_EQ(HttpReadOneAnswer(fd).status, 200);
        close(fd);
    }
}

// Connections waiting for a head take no request place; a head that comes
// while every request place is protected is answered 503, the others keep
// their places.
class RequestPlacesTest : public Sandbox {};

TEST_F(RequestPlacesTest, HeadBeyondTheRequestPlacesIsAnsweredBusyWhileIdleConnectionsTakeNone)
{
    EchoServer server;
    server.SetPlaces(kPlaces, 4);
    SCA_ULONG error = 0;
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    const int port = server.GetPort();
    std::vector<int> idle;
    for (std::size_t i = 0; i < 3 * SCA_HTTP_MAX_PER_PEER; ++i)
        idle.push_back(HttpConnect(port, FillPeer(i)));
    EXPECT_EQ(HttpExchange(port, "GET", "/page", "", "", "127.0.0.7").status, 200);
    std::vector<int> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(HttpConnect(port, "127.0.0.2"));
        ASSERT_TRUE(HttpSendAll(busy.back(), "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (int i = 0; i < 3000 && server.holding.load() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.holding.load(), 4);
    EXPECT_EQ(HttpExchange(port, "GET", "/page", "", "", "127.0.0.7").status, 503);
    server.release.Set();
    for (int fd : busy) {
        EXPECT_EQ(HttpReadOneAnswer(fd).status, 200);
        close(fd);
    }
    for (int fd : idle) {
        EXPECT_FALSE(HttpPeerClosed(fd, 0));
        close(fd);
    }
    EXPECT_EQ(HttpExchange(port, "GET", "/page", "", "", "127.0.0.7").status, 200);
}

// A request whose body is arriving holds a request place of its own: new
// connections that wait for their heads make room among themselves, never
// by closing it, however long it has been arriving.
TEST_F(RequestPlacesTest, ConnectionsWaitingForAHeadDoNotCloseARequestWhoseBodyIsArriving)
{
    EchoServer server;
    server.SetPlaces(8, 4);
    server.SetGraceMs(0, 0);
    server.SetBodyLimits(600, SCA_HTTP_BODY_MIN_RATE);
    SCA_ULONG error = 0;
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    const int port = server.GetPort();
    int upload = HttpConnect(port, "127.0.0.2");
    ASSERT_TRUE(HttpSendAll(upload, "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                    "application/x-www-form-urlencoded\r\nContent-Length: 6\r\n\r\nn="));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Twice the places of connections that have begun a head and wait.
    std::vector<int> waiting;
    for (int i = 0; i < 16; ++i) {
        waiting.push_back(HttpConnect(port, i < 8 ? "127.0.0.3" : "127.0.0.4"));
        ASSERT_TRUE(HttpSendAll(waiting.back(), "GET /page HTTP/1.1\r\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(HttpSendAll(upload, "1234"));
    HttpAnswer answer = HttpReadOneAnswer(upload);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "n=4;");
    close(upload);
    for (int fd : waiting)
        close(fd);
}

// A request whose answer is being made keeps its place however long that
// takes: a newcomer's head that finds every request place taken closes a
// body slow to come instead, though the held request began first.
TEST_F(RequestPlacesTest, RequestBeingAnsweredKeepsItsPlaceWhileASlowBodyGivesWay)
{
    EchoServer server;
    server.SetPlaces(kPlaces, 2);
    server.SetGraceMs(0, 0);
    server.SetBodyLimits(600, SCA_HTTP_BODY_MIN_RATE);
    SCA_ULONG error = 0;
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    const int port = server.GetPort();
    int held = HttpConnect(port, "127.0.0.2");
    ASSERT_TRUE(HttpSendAll(held, "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    for (int i = 0; i < 3000 && server.holding.load() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.holding.load(), 1);
    // A multipart body of no declared length: the server asks whether it may
    // be large once its head holds a request place.
    int slow = HttpConnect(port, "127.0.0.3");
    ASSERT_TRUE(HttpSendAll(slow, "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                                  "boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n"));
    for (int i = 0; i < 3000 && server.largeAsked.load() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.largeAsked.load(), 1);
    // Both are past a grace of 0 when the head comes; the held request began
    // first.
    EXPECT_EQ(HttpExchange(port, "GET", "/page", "", "", "127.0.0.7").status, 200);
    EXPECT_TRUE(HttpPeerClosed(slow, 10000));
    EXPECT_FALSE(HttpPeerClosed(held, 0));
    server.release.Set();
    EXPECT_EQ(HttpReadOneAnswer(held).status, 200);
    close(held);
    close(slow);
}

// Every place the library may hold is a descriptor: a start raises a soft
// limit that leaves too few for the places, as far as the hard limit lets.
TEST_F(RequestPlacesTest, StartRaisesTheOpenFilesLimitThePlacesNeed)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    constexpr rlim_t kLow = 1024;
    constexpr SCA_ULONG kMany = 2000;
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 2 * kMany + kLow)
        GTEST_SKIP() << "the hard limit of open files (" << before.rlim_max << ") is below what the test asks";
    rlimit low = before;
    low.rlim_cur = kLow;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{before};
    rlimit after{};
    {
        EchoServer server;
        server.SetPlaces(kMany, 64);
        SCA_ULONG error = 0;
        EXPECT_EQ(server.StartProcess(0, &error), 1) << error;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
        EXPECT_EQ(HttpExchange(server.GetPort(), "GET", "/page", "", "", "127.0.0.7").status, 200);
    }
    EXPECT_GE(after.rlim_cur, 2 * kMany + kLow);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
}

// Which request whose body has not come gives way when a head finds every
// request place taken: past their grace the one waiting longest, within it
// the newest.
struct BodyRoomCase {
    std::string name;
    SCA_ULONG graceMs;
    bool firstGoes;
    friend void PrintTo(const BodyRoomCase& c, std::ostream* os) { *os << c.name; }
};

class RequestRoomTest : public Sandbox, public testing::WithParamInterface<BodyRoomCase> {};

TEST_P(RequestRoomTest, HeadClosesOneSlowBodyWhenEveryRequestPlaceIsTaken)
{
    const BodyRoomCase& c = GetParam();
    EchoServer server;
    server.SetPlaces(kPlaces, 4);
    server.SetGraceMs(c.graceMs, c.graceMs);
    // No body's own time runs out while the test waits.
    server.SetBodyLimits(600, SCA_HTTP_BODY_MIN_RATE);
    SCA_ULONG error = 0;
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    const int port = server.GetPort();
    // Multipart bodies of no declared length, one after another: the server
    // asks whether each may be large once its head holds a request place.
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(HttpConnect(port, "127.0.0.2"));
        ASSERT_TRUE(HttpSendAll(slow.back(), "POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                                             "boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n"));
        for (int n = 0; n < 3000 && server.largeAsked.load() <= i; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.largeAsked.load(), i + 1);
    }
    EXPECT_EQ(HttpExchange(port, "GET", "/page", "", "", "127.0.0.7").status, 200);
    // Closed at once, long before any limit of its own.
    const int goes = c.firstGoes ? slow.front() : slow.back();
    EXPECT_TRUE(HttpPeerClosed(goes, 10000));
    for (int fd : slow) {
        if (fd != goes) {
            EXPECT_FALSE(HttpPeerClosed(fd, 0));
        }
        close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestRoomTest,
                         testing::Values(BodyRoomCase{"past their grace, the one waiting longest", 0, true},
                                         BodyRoomCase{"within their grace, the newest", 600000, false}),
                         [](const testing::TestParamInfo<BodyRoomCase>& info) { return CaseName(info.param.name); });

TEST_F(HttpServerTest, GroupOverItsRateOfNewConnectionsIsClosedWhileManyAreOpen)
{
    // As many connections open as the rates start from, held by two other
    // peers.
    std::vector<int> held;
    for (std::size_t i = 0; i < SCA_HTTP_METERED_FROM; ++i)
        held.push_back(HttpConnect(m_port, FillPeer(i)));
    ASSERT_TRUE(WaitForAgents(SCA_HTTP_METERED_FROM));
    // One peer opens 64 connections, four at a time, each closed again: far
    // over its rate unless this took six seconds.
    for (int round = 0; round < 16; ++round) {
        std::vector<int> burst;
        for (int i = 0; i < 4; ++i)
            burst.push_back(HttpConnect(m_port, "127.0.0.8"));
        for (int fd : burst)
            close(fd);
        ASSERT_TRUE(WaitForAgents(SCA_HTTP_METERED_FROM));
    }
    // Its next one is closed without an answer; another peer's is served.
    EXPECT_EQ(HttpExchange(m_port, "GET", "/page", "", "", "127.0.0.8").status, 0);
    EXPECT_EQ(HttpExchange(m_port, "GET", "/page", "", "", "127.0.0.7").status, 200);
    for (int fd : held)
        close(fd);
}

// A TLS client connection with its handshake done.
struct TlsConnection {
    SSL* ssl = nullptr;
    int fd = -1;
    ~TlsConnection()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            close(fd);
    }
};

std::unique_ptr<TlsConnection> TlsConnect(SSL_CTX* ctx, int port, const char* source)
{
    auto c = std::make_unique<TlsConnection>();
    c->fd = HttpConnect(port, source);
    if (c->fd < 0)
        return nullptr;
    c->ssl = SSL_new(ctx);
    SSL_set_fd(c->ssl, c->fd);
    if (SSL_connect(c->ssl) != 1)
        return nullptr;
    return c;
}

TEST_F(HttpServerTest, IdleTlsConnectionsCannotLockOthersOut)
{
    std::string cert, key;
    SCA_ULONG error = 0;
    ASSERT_EQ(SCA_NetLoadIdentityPem(Home().string(), &cert, &key, &error), 1);
    EchoServer tls;
    tls.SetTlsIdentity(cert, key);
    // The idle limit is far above the bound of the answer below, so only
    // making room can answer it in time.
    tls.SetIdleSeconds(60);
    tls.SetPlaces(kPlaces, kPlaces);
    ASSERT_EQ(tls.StartProcess(0, &error), 1) << error;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    std::vector<std::unique_ptr<TlsConnection>> idle;
    for (std::size_t i = 0; i < kPlaces; ++i) {
        idle.push_back(TlsConnect(ctx, tls.GetPort(), FillPeer(i)));
        ASSERT_NE(idle.back(), nullptr) << i;
    }
    // Every one of them is past its grace when the client comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(SCA_HTTP_GRACE_MS + 200));
    std::string url = "https://127.0.0.1:" + std::to_string(tls.GetPort()) + "/page";
    std::string out;
    EXPECT_EQ(RunTool({"curl", "-sk", "--interface", "127.0.0.7", "--max-time", "20", url}, &out), 0);
    EXPECT_NE(out.find("<p>/page</p>"), std::string::npos) << out;
    // The one that made room was the first opened: its stream ends (a read
    // that merely waited out its time would leave EAGAIN).
    timeval limit{20, 0};
    setsockopt(idle.front()->fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char c;
    errno = 0;
    EXPECT_LE(SSL_read(idle.front()->ssl, &c, 1), 0);
    EXPECT_NE(errno, EAGAIN);
    idle.clear();
    SSL_CTX_free(ctx);
}

// A request on a TLS connection and the status of its answer (0 when none
// came).
int TlsAsk(TlsConnection& c, const std::string& path)
{
    const std::string ask = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
    if (SSL_write(c.ssl, ask.data(), static_cast<int>(ask.size())) <= 0)
        return 0;
    std::string got;
    char buf[4096];
    for (;;) {
        // Read until the body its head declares is in.
        std::size_t head = got.find("\r\n\r\n");
        std::size_t length = got.find("Content-Length: ");
        if (head != std::string::npos && length < head && got.size() >= head + 4 + std::stoul(got.substr(length + 16)))
            break;
        int n = SSL_read(c.ssl, buf, sizeof(buf));
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got.compare(0, 5, "HTTP/") == 0 ? std::atoi(got.c_str() + 9) : 0;
}

// Whether the server has closed the TLS connection within limitMs: its
// stream ends (what the server sent after its handshake is read on the way).
bool TlsPeerClosed(TlsConnection& c, int limitMs)
{
    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        char byte;
        // The thread's queue of errors would colour what the read tells.
        ERR_clear_error();
        int n = SSL_read(c.ssl, &byte, 1);
        if (n <= 0 && SSL_get_error(c.ssl, n) != SSL_ERROR_WANT_READ)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{c.fd, POLLIN, 0};
        if (n <= 0 && poll(&p, 1, std::max<int>(static_cast<int>(left.count()), 0)) <= 0)
            return false;
    }
}

// Which TLS connection waiting for its request makes room for a new one:
// past their grace the one that has waited longest; while every one is
// within its grace the newest, a known address group's last; a known
// group's grace may be the longer; a stranger's kept connection, answered
// before, has no grace.
struct RoomCase {
    std::string name;
    SCA_ULONG graceMs;
    SCA_ULONG knownGraceMs;
    // The groups a login vouched for: the first connections' (A, B, C), the
    // newest's.
    bool firstsKnown;
    bool newestsKnown;
    enum Goes { WaitedLongest, Answered, Newest, NewestOfAnotherGroup, FirstOfTheFill } goes;
    friend void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }
};

class MakingRoomTest : public Sandbox, public testing::WithParamInterface<RoomCase> {};

TEST_P(MakingRoomTest, FullServerClosesOneConnectionPastItsHandshakeForANewOne)
{
    const RoomCase& c = GetParam();
    std::string cert, key;
    SCA_ULONG error = 0;
    ASSERT_EQ(SCA_NetLoadIdentityPem(Home().string(), &cert, &key, &error), 1);
    EchoServer server;
    server.SetTlsIdentity(cert, key);
    server.SetGraceMs(c.graceMs, c.knownGraceMs);
    server.SetPlaces(kPlaces, kPlaces);
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    const int port = server.GetPort();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    // A: its request in progress. C: its handshake ended before B's, but it
    // has made a request since. B has then waited longest; the fill, whose
    // handshakes ended in turn after it, the least.
    auto a = TlsConnect(ctx, port, "127.0.0.2");
    ASSERT_NE(a, nullptr);
    const std::string hold = "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_GT(SSL_write(a->ssl, hold.data(), static_cast<int>(hold.size())), 0);
    for (int i = 0; i < 3000 && server.holding.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.holding.load(), 1);
    auto cc = TlsConnect(ctx, port, "127.0.0.2");
    auto b = TlsConnect(ctx, port, "127.0.0.2");
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(TlsAsk(*cc, "/page"), 200);
    std::vector<std::unique_ptr<TlsConnection>> fill;
    for (std::size_t i = 0; fill.size() + 3 < kPlaces; ++i) {
        fill.push_back(TlsConnect(ctx, port, FillPeer(i)));
        ASSERT_NE(fill.back(), nullptr) << i;
    }
    if (c.newestsKnown)
        server.MarkPeerKnown(FillPeer(fill.size() - 1));
    if (c.firstsKnown)
        server.MarkPeerKnown("127.0.0.2");
    // The newest of a group other than the newest's.
    std::size_t other = fill.size() - 1;
    while (other > 0 && std::string(FillPeer(other)) == FillPeer(fill.size() - 1))
        --other;
    TlsConnection* goes = c.goes == RoomCase::WaitedLongest          ? b.get()
                          : c.goes == RoomCase::Answered             ? cc.get()
                          : c.goes == RoomCase::Newest               ? fill.back().get()
                          : c.goes == RoomCase::NewestOfAnotherGroup ? fill[other].get()
                                                                     : fill.front().get();

    auto newcomer = TlsConnect(ctx, port, "127.0.0.7");
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(TlsAsk(*newcomer, "/page"), 200);
    EXPECT_TRUE(TlsPeerClosed(*goes, 30000));
    // The others keep their places: C takes another request, A's answer
    // comes when its request ends, the other idle ones stay open.
    if (cc.get() != goes) {
        EXPECT_EQ(TlsAsk(*cc, "/page"), 200);
    }
    server.release.Set();
    std::string held;
    char buf[512];
    for (int n = 1; n > 0 && held.find("released") == std::string::npos;) {
        n = SSL_read(a->ssl, buf, sizeof(buf));
        held.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    }
    EXPECT_NE(held.find("released"), std::string::npos) << held;
    for (auto& f : fill) {
        if (f.get() != goes) {
            EXPECT_FALSE(TlsPeerClosed(*f, 0));
        }
    }
    if (b.get() != goes) {
        EXPECT_FALSE(TlsPeerClosed(*b, 0));
    }
    fill.clear();
    a.reset();
    b.reset();
    cc.reset();
    newcomer.reset();
    SSL_CTX_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakingRoomTest,
                         testing::Values(RoomCase{"past their grace, the one that has waited longest", 0, 0, false,
                                                  false, RoomCase::WaitedLongest},
                                         RoomCase{"within their grace, a stranger's kept connection first", 600000,
                                                  600000, false, false, RoomCase::Answered},
                                         RoomCase{"within their grace, the newest", 600000, 600000, true, false,
                                                  RoomCase::Newest},
                                         RoomCase{"within their grace, a known group's newest last", 600000, 600000,
                                                  true, true, RoomCase::NewestOfAnotherGroup},
                                         RoomCase{"past a stranger's grace, within a known group's", 0, 600000, true,
                                                  false, RoomCase::FirstOfTheFill}),
                         [](const testing::TestParamInfo<RoomCase>& info) { return CaseName(info.param.name); });

// A connection whose TLS hello is still on its way (a client sends it at
// once) is not taken for a silent one: with every place taken, the newest
// of the others gives way for a newcomer, not it. Each round's connection
// is a known group's, so only its taking for a silent one could close it;
// a round whose newcomer the loaded server took more than a tenth of a
// second later proves nothing, so one kept of five rounds is the claim.
class SilentConnectionTest : public Sandbox {};

TEST_F(SilentConnectionTest, OneWhoseHelloIsOnItsWayIsNotTakenForSilent)
{
    std::string cert, key;
    SCA_ULONG error = 0;
    ASSERT_EQ(SCA_NetLoadIdentityPem(Home().string(), &cert, &key, &error), 1);
    EchoServer server;
    server.SetTlsIdentity(cert, key);
    server.SetGraceMs(600000, 600000);
    server.SetPlaces(kPlaces, kPlaces);
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    server.MarkPeerKnown("127.0.0.2");
    const int port = server.GetPort();
    auto listed = [&](SCA_ULONG n) {
        for (int i = 0; i < 3000 && server.GetAgentCount() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server.GetAgentCount() == n;
    };
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    std::vector<std::unique_ptr<TlsConnection>> fill(kPlaces - 1);
    int kept = 0;
    for (int round = 0; round < 5; ++round) {
        // The places of the fill, but one, are taken again (one went for
        // the newcomer of the round before).
        for (std::size_t i = 0; i < fill.size(); ++i) {
            if (!fill[i] || TlsPeerClosed(*fill[i], 0)) {
                fill[i] = TlsConnect(ctx, port, FillPeer(i));
                ASSERT_NE(fill[i], nullptr) << i;
            }
        }
        ASSERT_TRUE(listed(kPlaces - 1));
        int hello = HttpConnect(port, "127.0.0.2");
        int newcomer = HttpConnect(port, "127.0.0.7");
        ASSERT_GE(hello, 0);
        ASSERT_GE(newcomer, 0);
        const bool helloKept = !HttpPeerClosed(hello, 500);
        kept += helloKept;
        close(newcomer);
        close(hello);
        // Gone: the two, and a fill connection unless it was the hello's.
        ASSERT_TRUE(listed(kPlaces - 1 - (helloKept ? 1 : 0)));
    }
    EXPECT_GE(kept, 1);
    fill.clear();
    SSL_CTX_free(ctx);
}

// A known address group's handshake that has gone quiet (on a busy server
// the server's own flight can keep it so) is not closed as a half-begun
// one: it waits out its grace, and the newest of the others gives way.
TEST_F(SilentConnectionTest, KnownAddressQuietHandshakeWaitsOutItsGrace)
{
    std::string cert, key;
    SCA_ULONG error = 0;
    ASSERT_EQ(SCA_NetLoadIdentityPem(Home().string(), &cert, &key, &error), 1);
    EchoServer server;
    server.SetTlsIdentity(cert, key);
    server.SetGraceMs(600000, 600000);
    server.SetPlaces(kPlaces, kPlaces);
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    server.MarkPeerKnown("127.0.0.2");
    const int port = server.GetPort();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    std::vector<std::unique_ptr<TlsConnection>> fill;
    for (std::size_t i = 0; fill.size() + 1 < kPlaces; ++i) {
        fill.push_back(TlsConnect(ctx, port, FillPeer(i)));
        ASSERT_NE(fill.back(), nullptr) << i;
    }
    // The known host's handshake begun (a record's first byte); a
    // newcomer's making room sees the byte come, and the newest fill gives
    // way.
    int begun = HttpConnect(port, "127.0.0.2");
    ASSERT_GE(begun, 0);
    ASSERT_EQ(send(begun, "\x16", 1, MSG_NOSIGNAL), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int first = HttpConnect(port, "127.0.0.7");
    ASSERT_GE(first, 0);
    ASSERT_EQ(send(first, "\x16", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(TlsPeerClosed(*fill.back(), 30000));
    // Quiet past a tenth of a second since, the known handshake outlasts the
    // next newcomer; the newest of the others (the first newcomer) goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int newcomer = HttpConnect(port, "127.0.0.7");
    ASSERT_GE(newcomer, 0);
    EXPECT_TRUE(HttpPeerClosed(first));
    EXPECT_FALSE(HttpPeerClosed(begun, 0));
    close(first);
    close(newcomer);
    close(begun);
    fill.clear();
    SSL_CTX_free(ctx);
}

TEST_F(HttpServerTest, BusyPortIsReported)
{
    EchoServer second;
    SCA_ULONG error = 0;
    EXPECT_EQ(second.StartProcess(static_cast<SCA_USHORT>(m_port), &error), 0);
    EXPECT_EQ(error, SCA_HTTP_ERR_START);
    EXPECT_EQ(m_server.StartProcess(0, &error), 0);
    EXPECT_EQ(error, SCA_HTTP_ERR_RUNNING);
}

TEST_F(HttpServerTest, HttpsWithTheControlIdentityTls12AndUp)
{
    std::string cert, key;
    SCA_ULONG error = 0;
    ASSERT_EQ(SCA_NetLoadIdentityPem(Home().string(), &cert, &key, &error), 1);
    EXPECT_NE(key.find("BEGIN PRIVATE KEY"), std::string::npos);
    EchoServer tls;
    tls.SetTlsIdentity(cert, key);
    ASSERT_EQ(tls.StartProcess(0, &error), 1) << error;
    std::string url = "https://127.0.0.1:" + std::to_string(tls.GetPort()) + "/page";
    std::string out;
    EXPECT_EQ(RunTool({"curl", "-sk", "--max-time", "30", "-D", "-", url}, &out), 0);
    EXPECT_NE(out.find("X-Frame-Options: DENY"), std::string::npos) << out;
    EXPECT_NE(out.find("<p>/page</p>"), std::string::npos) << out;
    // Two requests in a row share one connection (one handshake).
    EXPECT_EQ(RunTool({"curl", "-sk", "--max-time", "30", "-o", "/dev/null", "-o", "/dev/null", "-w",
                       "%{num_connects};", url, url},
                      &out),
              0);
    EXPECT_EQ(out, "1;0;");
    EXPECT_NE(RunTool({"curl", "-sk", "--max-time", "30", "--tlsv1.0", "--tls-max", "1.1", url}), 0);
    // Plain HTTP on the TLS port gets no page.
    EXPECT_NE(HttpExchange(tls.GetPort(), "GET", "/page").status, 200);
}

// libmicrohttpd (with GnuTLS) is not in a process until its first web server
// starts, and that server then serves. The check runs in a fresh copy of
// this program: the tests before it in this process have started servers.
constexpr const char* kLazyChild = "PELMR_LAZY_WEB_CHILD";

bool WebLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libmicrohttpd.so") != std::string::npos;
}

TEST(LazyWebLibrary, ChildStartsItsFirstServer)
{
    if (!std::getenv(kLazyChild))
        GTEST_SKIP() << "runs in the child of LoadedByTheFirstServer";
    EXPECT_FALSE(WebLibraryMapped()) << "loaded before the first server";
    EchoServer server;
    SCA_ULONG error = 0;
    ASSERT_EQ(server.StartProcess(0, &error), 1) << error;
    EXPECT_TRUE(WebLibraryMapped()) << "not loaded by the first server";
    HttpAnswer answer = HttpExchange(server.GetPort(), "GET", "/page?first");
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("<p>/page?first</p>"), std::string::npos) << answer.body;
    ExpectSecurityHeaders(answer, "first page");
}

TEST(LazyWebLibrary, LoadedByTheFirstServer)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv(kLazyChild, "1", 1);
        execl("/proc/self/exe", "lazy-web-child", "--gtest_filter=LazyWebLibrary.ChildStartsItsFirstServer", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

} // namespace
} // namespace pelmr_test
