// The client against a hostile server: a server of this project's own
// protocol that answers each request with bytes the test chose. A reply the
// operation cannot carry is refused at its header; one within that size
// holds the client to a bounded multiple of its bytes: its entries as dense
// as the server takes in a request, one per sixteen bytes, each some hundred
// bytes in memory (a reply of eight-byte entries took more than fifteen
// times its size when the client took one entry per eight bytes). Memory is
// this process's own, read from /proc.
#include "HostileTrees.h"
#include "SCA_DataRoot.h"
#include "SCA_NetErrors.h"
#include "SCA_NetIdentity.h"
#include "SCA_NetLink.h"
#include "SCA_PelimorInterface.h"
#include "TestSandbox.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using namespace pelmr_test;

constexpr std::size_t kMiB = 1024 * 1024;

long SelfStatusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return -1;
}

// Accepts one connection on the loopback, welcomes the client and answers
// its first request with `tree` as the reply's object, whatever was asked.
class HostileServer {
public:
    explicit HostileServer(std::string tree) : m_tree(std::move(tree))
    {
        SCA_ULONG code = 0;
        m_ctx = SCA_NetMakeServerContext(SCA_GetDataRootPath(), &code);
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(m_listen, 1);
        socklen_t len = sizeof(a);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HostileServer()
    {
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
        SSL_CTX_free(m_ctx);
    }
    SCA_USHORT Port() const { return m_port; }

private:
    void Serve()
    {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 || !m_ctx)
            return;
        SCA_ULONG code = 0;
        std::unique_ptr<SCA_NetLink> link(SCA_NetLink::Accept(fd, m_ctx, 10000, -1, &code));
        SCA_NetFrame hello;
        if (!link || !link->ReadFrame(&hello, 10000, 10000, 4096, &code))
            return;
        SCA_NetReader r(hello.payload.Data(), hello.payload.Size());
        SCA_UINT64 clientStart = 0, clientConnect = 0;
        r.U64(&clientStart);
        r.U64(&clientConnect);
        std::string welcome;
        SCA_NetPutU32(&welcome, 0);
        SCA_NetPutU32(&welcome, 2);
        SCA_NetPutU64(&welcome, 1);
        SCA_NetPutU64(&welcome, 2);
        SCA_NetPutU64(&welcome, clientStart);
        SCA_NetPutU64(&welcome, clientConnect);
        SCA_NetPutText(&welcome, "18.4.12");
        SCA_NetFrame request;
        if (!link->WriteFrame(SCA_NET_WELCOME, 0, welcome.data(), welcome.size(), 10000, &code) ||
            !link->ReadFrame(&request, 30000, 10000, kMiB, &code))
            return;
        std::string head;
        SCA_NetPutText(&head, "OK");
        SCA_NetPutU32(&head, 0);
        SCA_NetPutU32(&head, 0);
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, request.seq, head.size() + m_tree.size());
        // Sent as it stands, without a copy: the client's memory is what is
        // measured, and this process is the client too. The client may close
        // at the header.
        if (link->WriteRaw(header, sizeof(header), 10000, &code) &&
            link->WriteRaw(head.data(), head.size(), 10000, &code))
            link->WriteRaw(m_tree.data(), m_tree.size(), 30000, &code);
        SCA_NetFrame rest;
        link->ReadFrame(&rest, 5000, 5000, kMiB, &code);
    }

    std::string m_tree;
    SSL_CTX* m_ctx = nullptr;
    int m_listen = -1;
    SCA_USHORT m_port = 0;
    std::thread m_thread;
};

struct HostileReply {
    const char* name;
    // The reply's object in its wire form.
    std::string (*tree)();
    // The call the client makes.
    int (*call)(SCA_PelimorInterface& client);
    // Refused at the header: the client never holds the reply's bytes.
    bool atHeader;
};

// 24 MiB of fields of three-byte names: eight bytes an entry, the density a
// client once took; objects two levels down, so that no count is refused
// before the entries are made.
std::string EightByteEntries()
{
    const std::size_t perObject = 4000;
    const std::size_t objects = 24 * kMiB / (perObject * 8);
    std::string out;
    PutWireU32(&out, 1);
    out.push_back(2);
    PutWireU32(&out, 6);
    out += "Status";
    PutWireU32(&out, objects);
    for (std::size_t o = 0; o < objects; ++o) {
        out.push_back(2);
        PutWireU32(&out, 1);
        out += "o";
        PutWireU32(&out, perObject);
        for (std::size_t i = 0; i < perObject; ++i) {
            out.push_back(0);
            PutWireU32(&out, 3);
            out += "abc";
        }
    }
    PutWireU32(&out, 0);
    return out;
}

// 8 MiB of empty fields, for an operation that answers only numbers.
std::string EmptyFields()
{
    return FlatTreeBytes(8 * kMiB / 5);
}

void PrintTo(const HostileReply& c, std::ostream* os)
{
    *os << c.name;
}

class ClientHostileReply : public Sandbox, public testing::WithParamInterface<HostileReply> {};

TEST_P(ClientHostileReply, CostsTheClientAtMostAFewTimesItsBytes)
{
    const HostileReply& c = GetParam();
    std::string tree = c.tree();
    HostileServer server(tree);
    SCA_PelimorInterface client;
    SCA_ULONG error = 0;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), 10000, &error)) << error;
    long before = SelfStatusBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    EXPECT_FALSE(c.call(client));
    long growth = SelfStatusBytes("VmHWM") - before;
    if (c.atHeader) {
        EXPECT_EQ(client.GetStatusCode(), SCA_NET_ERR_TOO_LARGE);
        EXPECT_LT(growth, static_cast<long>(2 * kMiB)) << "the client took bytes of a reply it cannot use";
    } else {
        EXPECT_EQ(client.GetStatusCode(), SCA_NET_ERR_PROTOCOL);
#ifndef PELMR_SANITIZED
        // The address sanitizer's red zones and quarantine cost more than the
        // bound allows; the plain build holds the client to it.
        EXPECT_LT(growth, 10 * static_cast<long>(tree.size())) << "reply of " << tree.size() << " bytes";
#else
        (void)growth;
#endif
    }
    // The connection is closed: the next call fails at once.
    SCA_ULONG count = 0;
    EXPECT_FALSE(client.GetCommandCount(&count));
}

INSTANTIATE_TEST_SUITE_P(Replies, ClientHostileReply,
                         testing::Values(HostileReply{"NumbersAnsweredWithMegabytes", EmptyFields,
                                                      [](SCA_PelimorInterface& client) {
                                                          SCA_ULONG count = 0;
                                                          return client.GetCommandCount(&count);
                                                      },
                                                      true},
                                         HostileReply{"StatusOfEightByteEntries", EightByteEntries,
                                                      [](SCA_PelimorInterface& client) {
                                                          SCA_ConfigObj* status = nullptr;
                                                          int ok = client.GetStatusObj(&status);
                                                          delete status;
                                                          return ok;
                                                      },
                                                      false},
                                         HostileReply{"ReportOfEightByteEntries", EightByteEntries,
                                                      [](SCA_PelimorInterface& client) {
                                                          SCA_ConfigObj* report = nullptr;
                                                          int ok = client.GetReportObj(0, 1, &report);
                                                          delete report;
                                                          return ok;
                                                      },
                                                      false}),
                         [](const testing::TestParamInfo<HostileReply>& i) { return std::string(i.param.name); });

} // namespace
