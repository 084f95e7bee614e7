// The real pelmrs program against hostile clients on the loopback: sockets
// that never finish their handshake must not lock a real user out, and no
// request may make the server hold far more memory than its own bytes.
// Memory is the server process's own, read from /proc.
#include "HostileTrees.h"
#include "SCA_NetFrameReader.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "ServerProcess.h"
#include "SPP_Product.h"
#include "TestSandbox.h"

#include <poll.h>

#include <cstring>
#include <fstream>
#include <functional>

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
    std::unique_ptr<SCA_PelimorInterface> LogIn()
    {
        setenv("PELMR_HOME", m_clientHome.c_str(), 1);
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        bool ok = client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_port), 30000, &error) &&
                  client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) &&
                  status == 1;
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
    wire.resize(wire.size() - 4);  // the empty tree's entry count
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

} // namespace
} // namespace pelmr_test
