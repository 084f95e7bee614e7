#pragma once
// A client that can only connect to a host and port (the control-port client
// transport, curl) reaching a server from a source address of the test's
// choosing: the client connects to 127.0.0.1:Port(), and the relay makes the
// connection on to the server's port from the source set for it (ConnectFrom
// in SourceAddress.h: 127.0.0.x, or an address of the test /64), then passes
// the bytes both ways unchanged, TLS and all, until either end closes. The
// server sees the source as its peer. Each connection is passed on its own
// thread, so clients may hold several at once; a thread whose connection has
// ended is joined when the next connection comes, so a test making thousands
// of connections holds only the threads of those still open. A relay may
// stand for a client far away (SetFarAway).

#include "SourceAddress.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

class SourceRelay {
public:
    explicit SourceRelay(int targetPort) : SourceRelay("127.0.0.1", targetPort) {}
    SourceRelay(std::string source, int targetPort) : m_target(targetPort), m_source(std::move(source))
    {
        m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (m_stop < 0 || m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            listen(m_listen, 64) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_accepting = std::thread([this] { Accept(); });
    }
    ~SourceRelay()
    {
        std::uint64_t one = 1;
        if (m_stop >= 0)
            (void)!write(m_stop, &one, sizeof(one));
        if (m_accepting.joinable())
            m_accepting.join();
        std::vector<Pumping> pumps;
        {
            std::lock_guard<std::mutex> lk(m_lock);
            pumps.swap(m_pumps);
        }
        for (Pumping& p : pumps)
            p.thread.join();
        for (int fd : {m_listen, m_stop})
            if (fd >= 0)
                close(fd);
    }
    SourceRelay(const SourceRelay&) = delete;
    SourceRelay& operator=(const SourceRelay&) = delete;

    // The loopback port a client connects to; 0 when the relay could not be
    // set up.
    int Port() const { return m_port; }
    std::string Source()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_source;
    }
    // The source of the connections made from now on.
    void SetSource(const std::string& source)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_source = source;
    }
    // Connections that could not be made on from their source.
    int Failed() const { return m_failed.load(); }
    // From now on the relay stands for a client far away: what the server
    // sends reaches the client ms later, and the connection on is made
    // once the client's first bytes (its TLS hello) are in, which go with
    // it at once, as a far client's hello follows its connect.
    void SetFarAway(int ms) { m_farMs = ms; }
    // For a relay one client uses: the connection is lost at the client's
    // n-th request from now on (the first client bytes after bytes of the
    // server start a request; the first after this call starts the first):
    // that request is not passed on and both ends are closed, so every
    // earlier reply has reached the client whole and this one gets none.
    // 0 cuts nothing. Cuts() counts the connections so cut.
    int Cuts() const { return m_cuts.load(); }
    void CutAtRequest(int n)
    {
        m_requests = 0;
        m_serverSpoke = true;
        m_cutAt = n;
    }

private:
    void Accept()
    {
        for (;;) {
            pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
                return;
            int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int farMs = m_farMs.load();
            const std::string source = Source();
            int server = farMs ? -1 : ConnectFrom(source, m_target);
            if (!farMs && server < 0) {
                ++m_failed;
                close(client);
                continue;
            }
            std::lock_guard<std::mutex> lk(m_lock);
            JoinEndedLocked();
            auto ended = std::make_shared<std::atomic<bool>>(false);
            m_pumps.push_back({std::thread([this, client, server, source, farMs, ended] {
                                   int to = farMs ? ConnectOnWithHello(client, source) : server;
                                   if (to >= 0)
                                       Pump(client, to, farMs);
                                   else
                                       close(client);
                                   ended->store(true);
                               }),
                               ended});
        }
    }

    // Joins the threads whose connections have ended.
    void JoinEndedLocked()
    {
        for (auto it = m_pumps.begin(); it != m_pumps.end();) {
            if (!it->ended->load()) {
                ++it;
                continue;
            }
            it->thread.join();
            it = m_pumps.erase(it);
        }
    }

    // Waits for the client's first bytes, then connects on from source and
    // sends them; the connection on, or -1.
    int ConnectOnWithHello(int client, const std::string& source)
    {
        pollfd p[2] = {{client, POLLIN, 0}, {m_stop, POLLIN, 0}};
        char buf[65536];
        if (poll(p, 2, 30000) <= 0 || (p[1].revents & POLLIN))
            return -1;
        ssize_t n = recv(client, buf, sizeof(buf), 0);
        if (n <= 0)
            return -1;
        int server = ConnectFrom(source, m_target);
        if (server < 0) {
            ++m_failed;
            return -1;
        }
        if (send(server, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
            close(server);
            return -1;
        }
        return server;
    }

    // Passes bytes both ways until either end closes or the relay stops,
    // then closes both; what b sends reaches a delayMs later.
    void Pump(int a, int b, int delayMs = 0)
    {
        char buf[65536];
        bool open = true;
        while (open) {
            pollfd p[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (poll(p, 3, -1) <= 0 || (p[2].revents & POLLIN))
                break;
            for (int i = 0; i < 2 && open; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = recv(p[i].fd, buf, sizeof(buf), 0);
                open = n > 0 && !CutHere(i == 0);
                int to = i == 0 ? b : a;
                if (open && i == 1 && delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                for (ssize_t done = 0; open && done < n;) {
                    ssize_t w = send(to, buf + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
                    open = w > 0;
                    done += w > 0 ? w : 0;
                }
            }
        }
        close(a);
        close(b);
    }

    // Whether bytes just read (from the client when fromClient) start the
    // request CutAtRequest named.
    bool CutHere(bool fromClient)
    {
        if (!fromClient) {
            m_serverSpoke = true;
            return false;
        }
        if (m_cutAt.load() == 0 || !m_serverSpoke.exchange(false))
            return false;
        if (++m_requests != m_cutAt.load())
            return false;
        ++m_cuts;
        return true;
    }

    int m_target;
    int m_port = 0;
    int m_listen = -1;
    int m_stop = -1;
    std::mutex m_lock;
    std::string m_source;
    std::atomic<int> m_failed{0};
    std::atomic<int> m_farMs{0};
    std::atomic<int> m_cutAt{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_cuts{0};
    std::atomic<bool> m_serverSpoke{true};
    struct Pumping {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    std::thread m_accepting;
    std::vector<Pumping> m_pumps;
};

} // namespace pelmr_test
