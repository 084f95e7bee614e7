#pragma once
// A loopback port for a server a test starts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>

namespace pelmr_test {

// A port that was free on 127.0.0.1 a moment ago, chosen below the
// kernel's ephemeral range (32768 and up here): a port the kernel handed
// out as one would be taken again, a moment later, as the local end of
// any client's connection on the machine, and the server the test then
// starts on it fails with "Address already in use". Chosen at random so
// that tests running side by side seldom draw the same one; a drawn port
// that some server holds is passed over. A process is never handed the
// same port twice: a client that pinned one server's certificate there
// would take a later server on it for an impostor.
inline unsigned short FreeLoopbackPort()
{
    static std::mutex lock;
    static std::set<unsigned short> handedOut;
    static std::mt19937 draw(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::lock_guard<std::mutex> held(lock);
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

} // namespace pelmr_test
