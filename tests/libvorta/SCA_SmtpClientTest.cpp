/*
 * Runs SCA_SmtpClient against a local sink server that stores what it receives as files, then
 * compares those files with what was sent. A test starts a sink with the options it needs,
 * connects to the port the sink reports, sends, and reads the numbered message folder under the
 * sandbox. Where the server's certificate has to be accepted, PELMR_SMTP_CA_FILE is set before the
 * client is built, and the fixture removes it again. The last cases need no server: they check
 * which arguments Connect refuses and how TakeReply splits raw bytes into replies.
 */
#include "SCA_SmtpClient.h"

#include "SCA_StringList.h"
#include "SmtpSink.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

using Sink = pelmr_test::SmtpSink;

std::string ReadAll(const fs::path& p)
{
    return pelmr_test::SmtpReadAll(p);
}

// Gives each test its own mail folder for the sink to fill. The environment belongs to the whole
// process, so the authority variable is cleared after each test; left set, it would let the cases
// that expect a refused certificate connect.
class SmtpClientTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_out = Path("mail");
        fs::create_directories(m_out);
    }
    void TearDown() override
    {
        unsetenv("PELMR_SMTP_CA_FILE");
        Sandbox::TearDown();
    }
    // The test authority and server certificate, made once per run.
    static std::string Certs() { return pelmr_test::SmtpTestCerts(); }
    // The output folder and certificates go in front of the test's own options, so an empty list
    // gives a plain server without TLS or login. The silent-server tests do not use this and pass
    // their single option directly.
    std::vector<std::string> SinkArgs(std::vector<std::string> extra)
    {
        std::vector<std::string> args{"--out", m_out.string(), "--certs", Certs()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Numbering starts at 1, so a missing msg-1 folder shows that the sink stored no message at
    // all.
    fs::path Message(int n) { return m_out / ("msg-" + std::to_string(n)); }
    std::string Envelope(int n) { return ReadAll(Message(n) / "envelope.txt"); }
    std::string Headers(int n) { return ReadAll(Message(n) / "headers.txt"); }

    fs::path m_out;
};

// The test keeps ownership of the list and lends it to SendMessage through get(), so the pointer
// must stay in scope until the call returns.
std::unique_ptr<SCA_StringList> Lines(std::initializer_list<const char*> lines)
{
    auto l = std::make_unique<SCA_StringList>();
    for (const char* s : lines)
        l->AddString(s);
    return l;
}

// --- Connection modes against servers offering each kind of TLS.

struct ModeCase {
    const char* name;
    std::vector<std::string> sinkArgs;
    // Handed to Connect next to the mode. The cases here that expect TLS all set it to 1;
    // SmtpTlsLogin covers the modes with it at 0.
    int secure;
    // With secure on, 0 uses STARTTLS if the server offers it, 1 refuses a server that does not,
    // and 2 speaks TLS from the first byte.
    SCA_ULONG mode;
    bool withAuthority;
    bool connects;
    // Compared with the envelope's "tls" line, so it counts only in cases that connect.
    bool tls;
};

class SmtpModes : public SmtpClientTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(SmtpModes, ConnectsAndSendsAsTheModeSays)
{
    const ModeCase& c = GetParam();
    Sink sink(SinkArgs(c.sinkArgs));
    // Port 0 must stop the test here: Connect refuses that port by itself, so a case that expects
    // a refusal would pass without having met a server.
    ASSERT_NE(sink.Port(), 0u);
    if (c.withAuthority)
        setenv("PELMR_SMTP_CA_FILE", (Certs() + "/ca.pem").c_str(), 1);
    SCA_SmtpClient client;
    client.SetTimeouts(5000, 5000);
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, c.secure, c.mode), c.connects ? 1 : 0)
        << client.GetErrorText();
    // A refused connection ends the case: it must have left an error text, and there is no message
    // to look at.
    if (!c.connects) {
        EXPECT_STRNE(client.GetErrorText(), "");
        return;
    }
    auto body = Lines({"first line", "second line"});
    ASSERT_EQ(client.SendMessage("pelmr@example.org", "admin@example.org", "Mode test", body.get(), 1, nullptr), 1)
        << client.GetErrorText();
    client.Disconnect();
    // Looks for "tls 1" or "tls 0", the sink's own view of the connection, so a client that
    // silently stayed in clear is caught even though its mail arrived.
    EXPECT_NE(Envelope(1).find(std::string("tls ") + (c.tls ? "1" : "0")), std::string::npos) << Envelope(1);
    // Each body line arrives ended by CR LF, the last one included.
    EXPECT_EQ(ReadAll(Message(1) / "part-1.data"), "first line\r\nsecond line\r\n");
}

// Several cases differ in one input only, which pins the result to it. Without STARTTLS on the
// server, mode 0 connects in clear and mode 1 fails; with STARTTLS offered and mode 1, the
// connection stands or falls with the test authority.
INSTANTIATE_TEST_SUITE_P(
    Servers, SmtpModes,
    testing::Values(
        ModeCase{"PlainServerPlainClient", {}, 0, 0, false, true, false},
        ModeCase{"StartTlsOfferedTakenWhenAvailable", {"--tls", "starttls"}, 1, 0, true, true, true},
        ModeCase{"NoStartTlsStaysInClearWhenOnlyAvailable", {}, 1, 0, true, true, false},
        ModeCase{"NoStartTlsRefusedWhenRequired", {}, 1, 1, true, false, false},
        ModeCase{"StartTlsRequiredAndOffered", {"--tls", "starttls"}, 1, 1, true, true, true},
        ModeCase{"StartTlsCertificateRefusedWithoutTheAuthority", {"--tls", "starttls"}, 1, 1, false, false, false},
        ModeCase{"ImplicitTls", {"--tls", "implicit"}, 1, 2, true, true, true},
        ModeCase{"ImplicitTlsCertificateRefusedWithoutTheAuthority", {"--tls", "implicit"}, 1, 2, false, false, false}),
    [](const auto& info) { return pelmr_test::CaseName(info.param.name); });

// A plain client connects to a server that wants STARTTLS first (the
// greeting is fine), but the server refuses the mail: the send fails and
// says so.
TEST_F(SmtpClientTest, MailRefusedBeforeStartTlsFailsTheSend)
{
    Sink sink(SinkArgs({"--tls", "starttls", "--require-starttls"}));
    SCA_SmtpClient client;
    // Secure 0 and mode 0 keep the client in clear, so connecting succeeds and the refusal first
    // shows at the MAIL command.
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 1);
    auto body = Lines({"x"});
    EXPECT_EQ(client.SendMessage("a@example.org", "b@example.org", "s", body.get(), 1, nullptr), 0);
    EXPECT_NE(std::string(client.GetErrorText()).find("refused MAIL"), std::string::npos) << client.GetErrorText();
    EXPECT_FALSE(fs::exists(Message(1)));
}

// --- Login.

TEST_F(SmtpClientTest, LoginWithTheAccountOverStartTls)
{
    // The password holds a space, so it has to reach the server as one piece for the login to
    // succeed.
    Sink sink(SinkArgs({"--tls", "starttls", "--auth", "mailer:s3cret pass"}));
    setenv("PELMR_SMTP_CA_FILE", (Certs() + "/ca.pem").c_str(), 1);
    SCA_SmtpClient client;
    // The 1 after the password asks for the login; the next two require STARTTLS.
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "mailer", "s3cret pass", 1, 1, 1), 1) << client.GetErrorText();
    auto body = Lines({"hello"});
    ASSERT_EQ(client.SendMessage("pelmr@example.org", "admin@example.org", "Login", body.get(), 1, nullptr), 1);
    EXPECT_NE(Envelope(1).find("auth mailer"), std::string::npos) << Envelope(1);
}

// The modes that name TLS with the secure flag off (its default): the login
// goes over TLS or not at all. The sink notes every login it is offered.
struct TlsLoginCase {
    const char* name;
    std::vector<std::string> sinkArgs;
    // 1 names STARTTLS and 2 names TLS from the start; neither may fall back to clear text here.
    SCA_ULONG mode;
    bool connects;
    // GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes
    // of the struct.
    friend void PrintTo(const TlsLoginCase& c, std::ostream* os) { *os << c.name; }
};

class SmtpTlsLogin : public SmtpClientTest, public testing::WithParamInterface<TlsLoginCase> {};

TEST_P(SmtpTlsLogin, ModeNamingTlsLogsInOnlyOverTlsWhateverTheSecureFlag)
{
    const TlsLoginCase& c = GetParam();
    fs::path logins = Path("logins.txt");
    std::vector<std::string> args = c.sinkArgs;
    // The log is a separate file because a login can be offered without any message following, and
    // then there is no envelope to read.
    args.insert(args.end(), {"--auth", "mailer:Tls-Only-Secret", "--auth-log", logins.string()});
    Sink sink(SinkArgs(args));
    ASSERT_NE(sink.Port(), 0u);
    setenv("PELMR_SMTP_CA_FILE", (Certs() + "/ca.pem").c_str(), 1);
    SCA_SmtpClient client;
    client.SetTimeouts(5000, 5000);
    // The secure flag is fixed at 0 for every case. A wrong result does not stop the test, so the
    // login log is still checked afterwards.
    EXPECT_EQ(client.Connect("127.0.0.1", sink.Port(), "mailer", "Tls-Only-Secret", 1, 0, c.mode), c.connects ? 1 : 0)
        << client.GetErrorText();
    client.Disconnect();
    // The whole log is compared: exactly one login, made over TLS, or nothing at all when the
    // connection is refused. A password sent before the refusal would therefore show.
    EXPECT_EQ(ReadAll(logins), c.connects ? "tls 1 mailer Tls-Only-Secret\n" : "");
}

INSTANTIATE_TEST_SUITE_P(SecureFlagOff, SmtpTlsLogin,
                         testing::Values(TlsLoginCase{"TlsModeRefusesAServerWithoutStartTls", {}, 1, false},
                                         TlsLoginCase{"SslModeRefusesAPlainServer", {}, 2, false},
                                         TlsLoginCase{"TlsModeLogsInAfterStartTls", {"--tls", "starttls"}, 1, true},
                                         TlsLoginCase{"SslModeLogsInOverTls", {"--tls", "implicit"}, 2, true}),
                         [](const auto& info) { return pelmr_test::CaseName(info.param.name); });

TEST_F(SmtpClientTest, WrongPasswordFailsTheConnectAndIsNeverInTheErrorText)
{
    Sink sink(SinkArgs({"--auth", "mailer:right"}));
    SCA_SmtpClient client;
    client.SetTimeouts(5000, 5000);
    // The login is part of Connect, so a wrong password makes Connect itself return 0 instead of
    // leaving a connection without a login.
    EXPECT_EQ(client.Connect("127.0.0.1", sink.Port(), "mailer", "Wr0ngPassw0rd", 1, 0, 0), 0);
    std::string error = client.GetErrorText();
    EXPECT_NE(error, "");
    EXPECT_EQ(error.find("Wr0ngPassw0rd"), std::string::npos) << error;
    // Without a login the server refuses the mail.
    SCA_SmtpClient anonymous;
    // The right account is given but the login flag is 0. Connect succeeds without using it, and
    // the refused send below proves that no login took place.
    ASSERT_EQ(anonymous.Connect("127.0.0.1", sink.Port(), "mailer", "right", 0, 0, 0), 1);
    auto body = Lines({"x"});
    EXPECT_EQ(anonymous.SendMessage("a@example.org", "b@example.org", "s", body.get(), 1, nullptr), 0);
}

// --- The message itself.

TEST_F(SmtpClientTest, HeaderTextsCannotInjectHeadersAndNonAsciiSurvives)
{
    Sink sink(SinkArgs({}));
    SCA_SmtpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 1);
    // In SMTP a line with a single dot ends the message, and a leading dot is doubled on the way
    // and removed by the receiver. These lines arrive unchanged only if the client does that
    // doubling.
    auto body = Lines({"<p>Отчёт</p>", ".", "..leading dots stay"});
    // Each CR and each LF must become one space: the first break gives two spaces before "Bcc:",
    // the double break four before "body?". The bytes at the end are the UTF-8 form of the
    // Cyrillic word expected below.
    const char* subject =
        "Pelimor Notification: run\r\nBcc: victim@example.org\r\n\r\nbody? - \xD0\x9F\xD1\x80\xD0\xB8";
    // The recipient text holds two addresses separated by a semicolon and must give two rcpt
    // lines. The 0 after the body makes the part text/html.
    ASSERT_EQ(
        client.SendMessage("pelmr@example.org", "one@example.org; two@example.org", subject, body.get(), 0, nullptr), 1)
        << client.GetErrorText();
    std::string headers = Headers(1);
    // Only a "Bcc:" at the start of a line would be a header; the same word inside the subject is
    // plain text and is expected there.
    EXPECT_EQ(headers.find("\nBcc:"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Subject: Pelimor Notification: run  Bcc: victim@example.org    body? - При\n"),
              std::string::npos)
        << headers;
    EXPECT_NE(Envelope(1).find("rcpt one@example.org\nrcpt two@example.org\n"), std::string::npos);
    EXPECT_EQ(Envelope(1).find("victim"), std::string::npos);
    EXPECT_EQ(ReadAll(Message(1) / "part-1.type"), "text/html");
    EXPECT_EQ(ReadAll(Message(1) / "part-1.data"), "<p>Отчёт</p>\r\n.\r\n..leading dots stay\r\n");
}

TEST_F(SmtpClientTest, AttachmentArrivesByteForByteWithItsTypeAndName)
{
    Sink sink(SinkArgs({}));
    std::string bytes;
    // Since 7 is odd, i * 7 modulo 256 runs through every byte value before it repeats: 0, 7, 14,
    // and at i = 37 it wraps to 3. The file thus holds zero bytes, CR and LF, which any text
    // handling on the way would damage.
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>((i * 7) & 0xFF);
    fs::path file = WriteFile("pelimor_report_20261212_181500.pdf", bytes);
    SCA_SmtpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 1);
    auto body = Lines({"<html><body>summary</body></html>"});
    ASSERT_EQ(client.SendMessage("pelmr@example.org", "admin@example.org", "Report", body.get(), 0, file.c_str(),
                                 "application/pdf", nullptr),
              1)
        << client.GetErrorText();
    EXPECT_EQ(ReadAll(Message(1) / "part-1.type"), "text/html");
    EXPECT_EQ(ReadAll(Message(1) / "part-2.type"), "application/pdf");
    // The receiver sees the last part of the path only, not the sandbox folder.
    EXPECT_EQ(ReadAll(Message(1) / "part-2.name"), "pelimor_report_20261212_181500.pdf");
    EXPECT_EQ(ReadAll(Message(1) / "part-2.data"), bytes);
}

TEST_F(SmtpClientTest, RefusalsSendNothing)
{
    Sink sink(SinkArgs({}));
    WriteFile("real.txt", "x");
    // The link leads to an ordinary readable file, so its refusal below is due to its being a
    // link.
    fs::create_symlink(Path("real.txt"), Path("link.txt"));
    SCA_SmtpClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 1);
    auto body = Lines({"x"});
    struct Refusal {
        const char* from;
        const char* to;
        // Empty selects the SendMessage call without a file.
        std::string attachment;
        // Cases that leave this out get a valid type, so only the last case tests a type with a
        // line break in it.
        const char* type = "text/plain";
    } cases[] = {
        {"bad sender", "b@example.org", ""},
        {"a@example.org>\r\nRCPT TO:<c@example.org", "b@example.org", ""},
        {"a@example.org", "", ""},
        {"a@example.org", "b@example.org, not an address", ""},
        {"a@example.org", "b@example.org\r\nDATA", ""},
        {"a@example.org", "b@example.org", Path("missing.pdf").string()},
        {"a@example.org", "b@example.org", Path("link.txt").string()},
        {"a@example.org", "b@example.org", Path("").string()},
        {"a@example.org", "b@example.org", Path("real.txt").string(), "text/plain\r\nBcc: c@example.org"},
    };
    // All cases share one client and one connection, so a refusal that left the SMTP dialogue half
    // done would spoil the final send.
    for (const Refusal& r : cases) {
        int ok = r.attachment.empty()
                     ? client.SendMessage(r.from, r.to, "s", body.get(), 1, nullptr)
                     : client.SendMessage(r.from, r.to, "s", body.get(), 1, r.attachment.c_str(), r.type, nullptr);
        EXPECT_EQ(ok, 0) << r.from << " / " << r.to << " / " << r.attachment;
        EXPECT_STRNE(client.GetErrorText(), "");
    }
    EXPECT_FALSE(fs::exists(Message(1)));
    // The connection is still good for a proper message.
    EXPECT_EQ(client.SendMessage("a@example.org", "b@example.org", "s", body.get(), 1, nullptr), 1);
}

// --- Servers that are not there or never answer.

TEST_F(SmtpClientTest, ClosedPortFailsAtOnce)
{
    // The address is zeroed, so the port is 0 and bind lets the system choose a free one;
    // getsockname then tells which. That avoids a fixed number that some other program might be
    // using.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s); // bound, never listening: nobody answers on that port
    SCA_SmtpClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", ntohs(a.sin_port), "", "", 0, 0, 0), 0);
    EXPECT_NE(std::string(client.GetErrorText()).find("cannot connect to 127.0.0.1"), std::string::npos)
        << client.GetErrorText();
    auto body = Lines({"x"});
    // After a failed Connect, sending must fail too instead of using a connection that does not
    // exist.
    EXPECT_EQ(client.SendMessage("a@example.org", "b@example.org", "s", body.get(), 1, nullptr), 0);
}

TEST_F(SmtpClientTest, SilentServerIsGivenUpAfterTheTimeLimit)
{
    Sink sink({"--silent"});
    ASSERT_NE(sink.Port(), 0u);
    SCA_SmtpClient client;
    // Both limits are 300 ms, while the check below allows ten seconds, which leaves room for a
    // slow machine and still catches an endless wait.
    client.SetTimeouts(300, 300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The owner's cancel flag ends a wait on a server that never answers long
// before the time limit.
TEST_F(SmtpClientTest, CancelFlagEndsTheWaitOnASilentServer)
{
    Sink sink({"--silent"});
    ASSERT_NE(sink.Port(), 0u);
    // Declared before the client, so it is destroyed after it and the pointer the client was given
    // stays valid for the client's whole life.
    std::atomic<int> cancel{0};
    SCA_SmtpClient client;
    // The limits are ten minutes, so only the flag can end the wait within the 60 seconds checked
    // below.
    client.SetTimeouts(600000, 600000);
    client.SetCancelFlag(&cancel);
    // The delay gives Connect time to be waiting already, so the flag has to interrupt a wait in
    // progress.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = 1;
    });
    auto start = std::chrono::steady_clock::now();
    // This must not be a fatal check: returning before join would destroy a running std::thread,
    // which terminates the program.
    EXPECT_EQ(client.Connect("127.0.0.1", sink.Port(), "", "", 0, 0, 0), 0);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(SmtpClientArguments, BadServerNamesAndPortsAreRefusedBeforeConnecting)
{
    SCA_SmtpClient client;
    EXPECT_EQ(client.Connect("", 25, "", "", 0, 0, 0), 0);
    EXPECT_EQ(client.Connect(nullptr, 25, "", "", 0, 0, 0), 0);
    EXPECT_EQ(client.Connect("host/../x", 25, "", "", 0, 0, 0), 0);
    EXPECT_EQ(client.Connect("user@host", 25, "", "", 0, 0, 0), 0);
    EXPECT_EQ(client.Connect("127.0.0.1", 0, "", "", 0, 0, 0), 0);
    // 70000 does not fit in 16 bits; cut down it would become port 4464, so it has to be refused
    // and not shortened.
    EXPECT_EQ(client.Connect("127.0.0.1", 70000, "", "", 0, 0, 0), 0);
    // 3 lies just past the known modes 0 to 2.
    EXPECT_EQ(client.Connect("127.0.0.1", 25, "", "", 0, 1, 3), 0);
    EXPECT_EQ(client.IsConnected(), 0);
}

// Replies as the server's bytes come in: what is taken, what is left for the
// next reply, and what breaks the protocol.
struct ReplyCase {
    const char* name;
    std::string bytes;
    // 1 is a whole reply taken, 0 means more bytes are needed, and -1 is a breach of the protocol.
    int result;
    int code;
    std::string text;
    // What must remain in the buffer after a whole reply, ready for the next call.
    std::string left;
};

class SmtpReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(SmtpReplies, TakeReplyReadsOneWholeReply)
{
    const ReplyCase& c = GetParam();
    std::string pending = c.bytes;
    // Start values that no good reply gives. BareCode expects an empty text, so it passes only if
    // TakeReply clears the old one.
    int code = -1;
    std::string text = "stale";
    EXPECT_EQ(SCA_SmtpClient::TakeReply(&pending, &code, &text), c.result);
    // Code, text and remaining bytes are compared for a whole reply only; after -1 nothing but the
    // result is checked.
    if (c.result == 1) {
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pending, c.left);
    } else if (c.result == 0) {
        EXPECT_EQ(pending, c.bytes); // kept whole for the next bytes
    }
}

// A dash after the code means that more lines follow and a space marks the last one. LinesJoined
// therefore ends at "250 AUTH PLAIN", its three texts joined by single spaces. EndlessReply has no
// line end, yet gives -1 and not 0, so a server cannot make the buffer grow for ever.
INSTANTIATE_TEST_SUITE_P(
    Replies, SmtpReplies,
    testing::Values(ReplyCase{"OneLine", "250 OK\r\n", 1, 250, "OK", ""},
                    ReplyCase{"BareCode", "354\r\n", 1, 354, "", ""},
                    ReplyCase{"LinesJoined", "250-host\r\n250-SIZE 100\r\n250 AUTH PLAIN\r\n", 1, 250,
                              "host SIZE 100 AUTH PLAIN", ""},
                    ReplyCase{"NextReplyLeft", "221 bye\r\n250 more\r\n", 1, 221, "bye", "250 more\r\n"},
                    ReplyCase{"LineNotEnded", "250 OK", 0, 0, "", ""},
                    ReplyCase{"LastLineMissing", "250-host\r\n250-SIZE", 0, 0, "", ""},
                    ReplyCase{"Empty", "", 0, 0, "", ""}, ReplyCase{"ShortCode", "25\r\n", -1, 0, "", ""},
                    ReplyCase{"LetterInCode", "2x0 OK\r\n", -1, 0, "", ""},
                    ReplyCase{"NoSeparator", "250OK\r\n", -1, 0, "", ""},
                    ReplyCase{"BadContinuation", "250-a\r\nhello\r\n", -1, 0, "", ""},
                    ReplyCase{"EndlessReply", std::string(70000, 'x'), -1, 0, "", ""},
                    ReplyCase{"EndlessLines",
                              [] {
                                  std::string s;
                                  // Each line has 22 bytes, so 3182 lines make 70004. All are
                                  // valid continuations and none is the last, so only the total
                                  // size can cause the refusal.
                                  while (s.size() < 70000)
                                      s += "250-more of the same\r\n";
                                  return s;
                              }(),
                              -1, 0, "", ""}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

} // namespace
