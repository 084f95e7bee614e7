// The real pelmrs program against hostile clients on the loopback: sockets
// that never finish their handshake must not lock a real user out, and no
// request may make the server hold far more memory than its own bytes.
// Memory is the server process's own, read from /proc.
#include "HostileTrees.h"
#include "SCA_DupReport.h"
#include "SCA_NetErrors.h"
#include "SCA_NetFrameReader.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "TestSandbox.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace pelmr_test {
namespace {

constexpr long kMiB = 1024 * 1024;

// A field of /proc/PID/status in bytes ("VmRSS", "VmHWM"), -1 when absent.
long StatusBytes(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return -1;
}

// The peak resident size starts again from the present one.
void ResetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// Connections from several loopback addresses standing in for hosts, each
// address holding `perAddress` of them: each connection finishes its TLS
// handshake, greets the server and then stays silent, and one the server
// closes is opened again at once, as long as the flood lives.
class PreLoginFlood {
public:
    PreLoginFlood(int port, const std::vector<std::string>& from, int perAddress)
        : m_port(port), m_perAddress(perAddress)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        for (const std::string& address : from)
            m_threads.emplace_back([this, address] { Run(address); });
    }
    ~PreLoginFlood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    // Connections the flood has greeted the server on so far.
    int Greeted() const { return m_greeted.load(); }

private:
    struct Held {
        int fd;
        SSL* ssl;
    };

    Held Open(const std::string& from)
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &a.sin_addr);
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = nullptr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
            a.sin_port = htons(static_cast<uint16_t>(m_port));
            inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
                ssl = SSL_new(m_ctx);
                SSL_set_fd(ssl, fd);
                unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
                SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
                hello[SCA_NET_HEADER_SIZE] = 1;
                hello[SCA_NET_HEADER_SIZE + 8] = 1;
                if (SSL_connect(ssl) == 1 && SSL_write(ssl, hello, sizeof(hello)) == static_cast<int>(sizeof(hello))) {
                    ++m_greeted;
                    return {fd, ssl};
                }
                SSL_free(ssl);
                ssl = nullptr;
            }
        }
        close(fd);
        return {-1, nullptr};
    }

    void Run(const std::string& from)
    {
        std::vector<Held> held;
        while (!m_stop) {
            while (static_cast<int>(held.size()) < m_perAddress && !m_stop) {
                Held h = Open(from);
                if (h.fd < 0)
                    break;
                held.push_back(h);
            }
            std::vector<pollfd> p;
            for (const Held& h : held)
                p.push_back({h.fd, POLLIN, 0});
            if (poll(p.data(), p.size(), 20) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (std::size_t i = p.size(); i-- > 0;) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // The welcome (and session tickets) are read and dropped; an
                // end of the connection frees its place for a new one.
                char buf[4096];
                int n = SSL_read(held[i].ssl, buf, sizeof(buf));
                if (n <= 0 && SSL_get_error(held[i].ssl, n) != SSL_ERROR_WANT_READ) {
                    SSL_free(held[i].ssl);
                    close(held[i].fd);
                    held.erase(held.begin() + static_cast<long>(i));
                }
            }
        }
        for (const Held& h : held) {
            SSL_free(h.ssl);
            close(h.fd);
        }
    }

    int m_port;
    int m_perAddress;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_greeted{0};
    std::vector<std::thread> m_threads;
};

class PelmrsHostileClientTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_server = std::make_unique<ServerProcess>(Path("out.txt"),
                                                   std::vector<std::string>{"-console", "-control_port", "0"});
        ASSERT_TRUE(m_server->WaitForText("Pelimor Server Initialization Completed")) << m_server->Output();
        m_port = m_server->StartedPort();
        ASSERT_GT(m_port, 0);
        m_clientHome = Path("client");
        fs::create_directories(m_clientHome);
    }

    void TearDown() override
    {
        for (int fd : m_sockets)
            close(fd);
        m_server.reset();
        Sandbox::TearDown();
    }

    // A client of the built-in account, its pinned certificate in a data root
    // of its own; null when it could not connect or log in.
    std::unique_ptr<SCA_PelimorInterface> LogIn(const char* user = SPP_BUILTIN_USER_NAME,
                                                const char* password = SPP_BUILTIN_PASSWORD)
    {
        setenv("PELMR_HOME", m_clientHome.c_str(), 1);
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        bool ok = client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_port), 30000, &error) &&
                  client->Login(user, password, &status, &userId, &permissions) && status == 1;
        setenv("PELMR_HOME", Home().c_str(), 1);
        if (!ok)
            client.reset();
        return client;
    }

    // Opens count TCP connections to the server from the loopback address
    // `from`; every second one, once connected, sends the first bytes of a
    // TLS record and nothing more.
    void OpenSilentSockets(const char* from, int count)
    {
        std::vector<int> fresh;
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            m_sockets.push_back(fd);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, from, &a.sin_addr);
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << std::strerror(errno);
            a.sin_port = htons(static_cast<uint16_t>(m_port));
            inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
            if (i % 2)
                fresh.push_back(fd);
        }
        static const unsigned char kRecordStart[] = {0x16, 0x03, 0x01, 0x02, 0x00};
        for (int fd : fresh) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 5000) == 1 && (p.revents & POLLOUT))
                (void)!send(fd, kRecordStart, sizeof(kRecordStart), MSG_NOSIGNAL);
        }
    }

    // Sends raw bytes on a logged-in client's connection and waits until the
    // server ends it; the server's peak memory over that time, above what
    // it held before.
    long PeakGrowthWhile(SCA_PelimorInterface* client, const std::function<void(SCA_NetLink*)>& send)
    {
        SCA_NetLink* link = client->GetNetTransport()->GetLink();
        long before = StatusBytes(m_server->Pid(), "VmRSS");
        ResetPeak(m_server->Pid());
        send(link);
        SCA_NetFrame reply;
        SCA_ULONG code = 0;
        EXPECT_FALSE(link->ReadFrame(&reply, 60000, 60000, 1024 * kMiB, &code)) << "the server answered";
        return StatusBytes(m_server->Pid(), "VmHWM") - before;
    }

    // The server's resident size now.
    long Resident() const { return StatusBytes(m_server->Pid(), "VmRSS"); }

    std::unique_ptr<ServerProcess> m_server;
    int m_port = 0;
    fs::path m_clientHome;
    std::vector<int> m_sockets;
};

// 500 sockets from one address that never finish (or never start) their TLS
// handshake: that address gets a few slots, and a user elsewhere logs in.
TEST_F(PelmrsHostileClientTest, SilentSocketsOfOneAddressLeaveRoomForALogin)
{
    ASSERT_NO_FATAL_FAILURE(OpenSilentSockets("127.0.0.2", 500));
    // Once a connection was turned away, the attack holds every slot it can.
    ASSERT_TRUE(m_server->WaitForText("refused: too many connections")) << m_server->Output();
    auto client = LogIn();
    ASSERT_TRUE(client) << m_server->Output();
    SCA_ULONG count = 0;
    EXPECT_TRUE(client->GetCommandCount(&count));
    EXPECT_TRUE(m_server->Output().find("from 127.0.0.1 refused") == std::string::npos) << m_server->Output();
}

// A header that announces a 1 GiB request, then its bytes: refused at the
// header, before the server holds any of them.
TEST_F(PelmrsHostileClientTest, AnnouncedHugeRequestIsRefusedBeforeItsBytesAreHeld)
{
    auto client = LogIn();
    ASSERT_TRUE(client);
    long growth = PeakGrowthWhile(client.get(), [](SCA_NetLink* link) {
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, 1024ull * kMiB);
        SCA_ULONG code = 0;
        if (!link->WriteRaw(header, sizeof(header), 10000, &code))
            return;
        std::string chunk(kMiB, 'x');
        for (int i = 0; i < 64; ++i)
            if (!link->WriteRaw(chunk.data(), chunk.size(), 10000, &code))
                return;
    });
    EXPECT_LT(growth, 16 * kMiB) << "the server held the bytes of a request it cannot take";
    EXPECT_TRUE(m_server->WaitForText("frame over the limit")) << m_server->Output();
    EXPECT_TRUE(LogIn()) << "the server lives on";
}

// A request of 8 MiB made of entries of five bytes each: built as a tree it
// would take some hundred times its size. The server refuses it while it
// holds little more than the request's own bytes.
TEST_F(PelmrsHostileClientTest, DenseRequestCostsAtMostAFewTimesItsSize)
{
    auto client = LogIn();
    ASSERT_TRUE(client);
    std::string wire;
    SCA_NetMessage message;
    message.Init("GetCommandCount");
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += FlatTreeBytes(8 * kMiB / 5);
    long growth = PeakGrowthWhile(client.get(), [&](SCA_NetLink* link) {
        SCA_ULONG code = 0;
        EXPECT_TRUE(link->WriteFrame(SCA_NET_MESSAGE, 1, wire.data(), wire.size(), 30000, &code)) << code;
    });
    EXPECT_LT(growth, 4 * static_cast<long>(wire.size()))
        << "request of " << wire.size() << " bytes, peak growth " << growth;
    EXPECT_TRUE(m_server->WaitForText("invalid request")) << m_server->Output();
    EXPECT_TRUE(LogIn()) << "the server lives on";
}

// Six addresses each keep eight greeted, silent connections, all the places
// of connections not logged in, and open a new one whenever one is closed.
// A client that logs in at once still gets in: each newcomer pushes out the
// oldest connection not logged in, so the flood pushes out only itself.
TEST_F(PelmrsHostileClientTest, AFloodFromManyAddressesLeavesRoomForALogin)
{
    std::vector<std::string> from;
    for (int i = 2; i <= 7; ++i)
        from.push_back("127.0.0." + std::to_string(i));
    PreLoginFlood flood(m_port, from, 8);
    // Every place is taken once all 48 were greeted; the clients come well
    // before the login time-out frees any of them.
    for (int i = 0; i < 600 && flood.Greeted() < 48; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(flood.Greeted(), 48) << m_server->Output();
    int served = 0;
    for (int attempt = 0; attempt < 10 && served < 3; ++attempt) {
        auto client = LogIn();
        SCA_ULONG count = 0;
        if (client && client->GetCommandCount(&count))
            ++served;
    }
    EXPECT_EQ(served, 3) << m_server->Output();
    EXPECT_TRUE(m_server->WaitForText("its place taken by a new connection")) << m_server->Output();
}

// A user without the right to add reports may not send a request of the
// report's size: refused at its header, before the server holds its bytes.
// A user with the right sends a large request, and once it is answered the
// server gives the memory of its tree back to the system.
TEST_F(PelmrsHostileClientTest, LargeRequestsFollowTheRightToAddReports)
{
    auto admin = LogIn();
    ASSERT_TRUE(admin);
    SCA_ULONG id = 0;
    ASSERT_TRUE(admin->AddUser("viewer", "Viewer-Pw-1", SCA_PERM_VIEW_REPORTS, &id));
    auto viewer = LogIn("viewer", "Viewer-Pw-1");
    ASSERT_TRUE(viewer) << m_server->Output();
    long growth = PeakGrowthWhile(viewer.get(), [](SCA_NetLink* link) {
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, 200 * kMiB);
        SCA_ULONG code = 0;
        if (!link->WriteRaw(header, sizeof(header), 10000, &code))
            return;
        std::string chunk(kMiB, 'x');
        for (int i = 0; i < 32; ++i)
            if (!link->WriteRaw(chunk.data(), chunk.size(), 10000, &code))
                return;
    });
    EXPECT_LT(growth, 16 * kMiB) << "the server held the bytes of a request it cannot take";
    EXPECT_TRUE(m_server->WaitForText("frame over the limit of 16777216 bytes")) << m_server->Output();

    // 24 MiB of the densest entries: over what the viewer may send, within
    // what the administrator may.
    std::string wire;
    SCA_NetMessage message;
    message.Init("GetCommandCount");
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += DenseTreeBytes(24 * kMiB / 16);
    long before = Resident();
    ResetPeak(m_server->Pid());
    SCA_NetLink* link = admin->GetNetTransport()->GetLink();
    SCA_ULONG code = 0;
    ASSERT_TRUE(link->WriteFrame(SCA_NET_MESSAGE, 7, wire.data(), wire.size(), 30000, &code)) << code;
    SCA_NetFrame reply;
    ASSERT_TRUE(link->ReadFrame(&reply, 60000, 60000, kMiB, &code)) << code << m_server->Output();
    EXPECT_EQ(reply.seq, 7u);
    long peak = StatusBytes(m_server->Pid(), "VmHWM") - before;
    long kept = Resident() - before;
    EXPECT_GT(peak, static_cast<long>(wire.size())) << "the request was not decoded";
#ifndef PELMR_SANITIZED
    // Memory given back: the address sanitizer's quarantine keeps freed
    // blocks whatever the server does, so only the plain build can tell.
    EXPECT_LT(kept, 16 * kMiB) << "peak growth " << peak << ", still held after the answer " << kept;
#else
    (void)kept;
#endif
}

// A file that is no report, uploaded to a name handed out, is refused when
// its upload ends and leaves nothing; a report uploaded and not yet imported
// keeps its name from everyone else, whose own upload and import work.
TEST_F(PelmrsHostileClientTest, AnUploadPinsNoNameOfAnotherClient)
{
    auto first = LogIn();
    auto second = LogIn();
    ASSERT_TRUE(first && second);
    fs::path junk = WriteFile("junk.bkr", std::string(4096, 'j'));
    fs::path report = Path("report.bkr");
    {
        SCA_DupReport r(nullptr, nullptr, nullptr);
        ASSERT_TRUE(r.Save(report.c_str(), nullptr, nullptr));
    }
    char name[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(first->GetNextReportFileName(name));
    SCA_ULONG error = 0;
    EXPECT_FALSE(first->GetNetTransport()->UploadFile(junk.c_str(), name, 1, &error, nullptr));
    EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_TRUE(m_server->WaitForText("refused: not a file of the kind asked for")) << m_server->Output();

    ASSERT_TRUE(first->GetNextReportFileName(name));
    ASSERT_TRUE(first->GetNetTransport()->UploadFile(report.c_str(), name, 1, &error, nullptr)) << error;
    ASSERT_TRUE(fs::exists(name));
    char other[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(second->GetNextReportFileName(other));
    EXPECT_STRNE(other, name);
    ASSERT_TRUE(second->GetNetTransport()->UploadFile(report.c_str(), other, 1, &error, nullptr)) << error;
    SCA_ULONG status = 0, reportId = SCA_NONE;
    EXPECT_TRUE(second->ImportReport(0, other, &status, &reportId)) << m_server->Output();
    EXPECT_EQ(status, 0u);
}

} // namespace
} // namespace pelmr_test
