#pragma once
// One LAN host holding many link-local addresses, on a link of the test's own
// making: a veth pair whose near end stays in this machine's network
// namespace, where the server listens (it holds fe80::1), and whose far end
// lives in a namespace of its own with the addresses fe80::1:<n>. A
// connection from there reaches the server as a link-local peer on the near
// end's interface ("fe80::1:<n>%<near>"), each address a group of its own.
// Making it needs root (a namespace, links); Unavailable() says why not.

#include "RunTool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace pelmr_test {

class LinkLocalLink {
public:
    // peers: how many addresses the far end holds (at most 65535).
    explicit LinkLocalLink(unsigned peers) : m_peers(peers)
    {
        if (geteuid() != 0) {
            m_why = "a network namespace and a veth pair need root";
            return;
        }
        // Names of this process's own, at most 15 bytes.
        static std::atomic<unsigned> made{0};
        const std::string base = "ll" + std::to_string(getpid() % 1000000) + "x" + std::to_string(made++ % 100);
        m_near = base + "n";
        const std::string far = base + "f";
        const std::string self = std::to_string(getpid());
        // The far side's namespace is made by a thread of its own (a
        // namespace belongs to a thread); the descriptor keeps it after the
        // thread ends. The tools run from that thread run in it.
        std::thread maker([&] {
            if (unshare(CLONE_NEWNET) != 0) {
                m_why = std::string("no network namespace: ") + std::strerror(errno);
                return;
            }
            m_ns = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            const std::filesystem::path batch =
                std::filesystem::temp_directory_path() / ("linklocal-" + base + ".batch");
            {
                std::ofstream out(batch);
                for (unsigned n = 1; n <= m_peers; ++n)
                    out << "address add " << PeerAddress(n) << "/64 dev " << far << " nodad\n";
            }
            std::string out;
            bool ok = m_ns >= 0 &&
                      RunTool({"ip", "link", "add", far, "type", "veth", "peer", "name", m_near}, &out) == 0 &&
                      RunTool({"ip", "link", "set", m_near, "netns", self}, &out) == 0 &&
                      RunTool({"ip", "-batch", batch.string()}, &out) == 0 &&
                      RunTool({"ip", "link", "set", far, "up"}, &out) == 0;
            std::error_code ec;
            std::filesystem::remove(batch, ec);
            m_farIndex = if_nametoindex(far.c_str());
            if (!ok || m_farIndex == 0)
                m_why = "cannot make the veth pair and its addresses: " + out;
        });
        maker.join();
        if (!m_why.empty())
            return;
        std::string out;
        if (RunTool({"ip", "address", "add", "fe80::1/64", "dev", m_near, "nodad"}, &out) != 0 ||
            RunTool({"ip", "link", "set", m_near, "up"}, &out) != 0) {
            m_why = "cannot bring up the near end of the veth pair: " + out;
            return;
        }
        // The link carries within moments: a port nobody listens on answers
        // with a refusal once it does.
        for (int i = 0; i < 100; ++i) {
            int fd = ConnectFrom(1, 9);
            if (fd >= 0)
                close(fd);
            if (fd < 0 && errno == ECONNREFUSED)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_why = "the veth pair carries nothing";
    }

    ~LinkLocalLink()
    {
        // Deleting one end deletes the pair.
        if (!m_near.empty())
            RunTool({"ip", "link", "del", m_near});
        if (m_ns >= 0)
            close(m_ns);
    }

    LinkLocalLink(const LinkLocalLink&) = delete;
    LinkLocalLink& operator=(const LinkLocalLink&) = delete;

    // Empty when the link is there; else why not, for GTEST_SKIP.
    const std::string& Unavailable() const { return m_why; }
    unsigned Peers() const { return m_peers; }
    // The near end's interface, which the server names the peers with.
    const std::string& NearName() const { return m_near; }

    // The n-th address of the far end, 1 to Peers() ("fe80::1:<n in hex>").
    static std::string PeerAddress(unsigned n)
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "fe80::1:%x", n & 0xffff);
        return buf;
    }

    // A TCP connection from the n-th address (1 to Peers()) to the port on
    // the near end; -1 when it cannot be made (errno says why).
    // beforeConnect as ConnectFrom (SourceAddress.h) takes it: a socket made
    // non-blocking there comes back with its connect under way.
    int ConnectFrom(unsigned n, int port, const std::function<void(int)>& beforeConnect = nullptr) const
    {
        int fd = FarSocket();
        if (fd < 0)
            return -1;
        if (beforeConnect)
            beforeConnect(fd);
        sockaddr_in6 from{}, to{};
        from.sin6_family = to.sin6_family = AF_INET6;
        inet_pton(AF_INET6, PeerAddress(n).c_str(), &from.sin6_addr);
        inet_pton(AF_INET6, "fe80::1", &to.sin6_addr);
        from.sin6_scope_id = to.sin6_scope_id = m_farIndex;
        to.sin6_port = htons(static_cast<uint16_t>(port));
        int rc = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
        if (rc == 0)
            rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        if (rc != 0 && !(errno == EINPROGRESS && (fcntl(fd, F_GETFL) & O_NONBLOCK))) {
            int why = errno;
            close(fd);
            errno = why;
            return -1;
        }
        return fd;
    }

private:
    // A socket of the far end's namespace: the calling thread enters it for
    // the socket's making only (a socket stays in the namespace it was made
    // in).
    int FarSocket() const
    {
        int here = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (here < 0 || setns(m_ns, CLONE_NEWNET) != 0) {
            if (here >= 0)
                close(here);
            return -1;
        }
        int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int why = errno;
        if (setns(here, CLONE_NEWNET) != 0)
            std::abort(); // a thread left in the far namespace would make every later socket there
        close(here);
        errno = why;
        return fd;
    }

    unsigned m_peers;
    std::string m_near;
    std::string m_why;
    int m_ns = -1;
    unsigned m_farIndex = 0;
};

} // namespace pelmr_test
