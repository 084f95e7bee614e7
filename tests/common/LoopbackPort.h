#pragma once
// A loopback port for a server a test starts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>

namespace pelmr_test {

namespace loopback_detail {

// The ports this process handed to its servers, drawn or kernel-given.
inline std::mutex& PortsLock()
{
    static std::mutex lock;
    return lock;
}
inline std::set<unsigned short>& PortsHandedOut()
{
    static std::set<unsigned short> ports;
    return ports;
}

} // namespace loopback_detail

// A port that was free on 127.0.0.1 a moment ago, chosen below the
// kernel's ephemeral range (32768 and up here): a port the kernel handed
// out as one would be taken again, a moment later, as the local end of
// any client's connection on the machine, and the server the test then
// starts on it fails with "Address already in use". Chosen at random so
// that tests running side by side seldom draw the same one; a drawn port
// that some server holds is passed over. A process is never handed the
// same port twice: a client that pinned one server's certificate there
// would take a later server on it for an impostor.
//
// A server that may listen on a port the kernel chooses is started so
// (StartOnKernelPort); only a test that must name the port before the
// start draws one here, and starts its server with StartOnDrawnPort.
inline unsigned short FreeLoopbackPort()
{
    static std::mt19937 draw(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::lock_guard<std::mutex> held(loopback_detail::PortsLock());
    std::set<unsigned short>& handedOut = loopback_detail::PortsHandedOut();
    std::uniform_int_distribution<int> range(20000, 32700);
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto port = static_cast<unsigned short>(range(draw));
        if (handedOut.count(port))
            continue;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (free) {
            handedOut.insert(port);
            return port;
        }
    }
    return 0;
}

// A loopback port that refuses every connection for as long as the object
// lives: a socket bound there (the kernel chooses the port) that never
// listens. While it is held no other socket on the machine can take the
// port, so a test that needs "nothing listens here" does not lean on a port
// being free, as a port that was free a moment ago or a well-known one
// (port 1) does.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~RefusingLoopbackPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    // 0 when no port could be bound.
    int Port() const { return m_port; }
    std::string Text() const { return std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Whether a server's output says it could not listen on the port because
// another socket holds it.
inline bool SaysPortTaken(const std::string& output, int port)
{
    return output.find("listen on port " + std::to_string(port) + " (Address already in use)") != std::string::npos;
}

// Starts a server on a drawn port: start(port) starts it there, waits until
// it listens or has failed, and tells whether it failed because the port
// was taken (SaysPortTaken). A test beside this one may draw the same port
// and bind it between the draw and the server's start: the server is then
// started again on a fresh draw. first: a port drawn already (0: none).
// The port of the last start.
inline int StartOnDrawnPort(const std::function<bool(int port)>& start, int first = 0)
{
    int port = first ? first : FreeLoopbackPort();
    for (int attempt = 1; start(port) && attempt < 5; ++attempt)
        port = FreeLoopbackPort();
    return port;
}

// Starts a server on a port the kernel chooses: start() starts it on port 0,
// waits until it listens or has failed, and gives the port it announced (0:
// none). A port this process handed to an earlier server is not kept: the
// server is started again (start() replaces the last one), as a client that
// pinned the earlier server's certificate there would take this one for an
// impostor. The port of the last start.
inline int StartOnKernelPort(const std::function<int()>& start)
{
    int port = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = start();
        if (port <= 0 || port > 65535)
            return port;
        std::lock_guard<std::mutex> held(loopback_detail::PortsLock());
        if (loopback_detail::PortsHandedOut().insert(static_cast<unsigned short>(port)).second)
            return port;
    }
    return port;
}

} // namespace pelmr_test
