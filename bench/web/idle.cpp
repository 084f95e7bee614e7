// With 200 idle connections open, the time a feed takes to be answered.
#include "WebBench.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace web_bench {

// 200 idle TCP connections (16 per source address, the server's per-peer
// limit), then a feed asked from a new address: how many idle ones the
// server kept, and the feed's time.
void RunIdle(const Daemon& daemon)
{
    const int idle = 200;
    std::vector<int> fds;
    for (int i = 0; i < idle; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, ("127.0.1." + std::to_string(1 + i / 16)).c_str(), &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(daemon.webPort));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) != 0) {
            if (fd >= 0)
                close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int open = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        char c;
        if (poll(&p, 1, 0) == 0 || recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
            ++open;
    }
    Client client(daemon.webPort, "127.0.0.201");
    client.SetTimeout(10);
    auto t0 = Clock::now();
    int status = client.Get("commands");
    double first = Ms(Clock::now() - t0);
    std::printf("%zu idle connections made, %d still open after 0.5 s: feed HTTP %d in %.2f ms", fds.size(), open,
                status, first);
    if (status != 200) {
        // Retry until the server takes the feed (its idle limit closes the
        // held connections).
        auto limit = Clock::now() + std::chrono::seconds(60);
        while (status != 200 && Clock::now() < limit) {
            Client again(daemon.webPort, "127.0.0.202");
            again.SetTimeout(5);
            status = again.Get("commands");
            if (status != 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("; answered (HTTP %d) after %.0f ms of retries", status, Ms(Clock::now() - t0));
    }
    std::printf("; load average %.1f\n", LoadAverage());
    std::fflush(stdout);
    for (int fd : fds)
        close(fd);
}

} // namespace web_bench
